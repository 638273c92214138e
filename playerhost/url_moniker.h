// The moniker the bind host hands the control for a URL: it only carries the URL text back to
// the host (GetDisplayName), which resolves it through the form's resource request handler.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <string>

namespace vz {

// A new moniker holding `url`, with one reference owned by the caller; null when out of memory.
IMoniker* createUrlMoniker(const std::wstring& url) noexcept;

// The URL of a moniker: ours, or any other through its display name. Empty on failure.
std::wstring monikerUrl(IMoniker* moniker) noexcept;

} // namespace vz
