// The control's own loading of an http or https URL: one GET through WinHTTP, every step of it
// bounded in time, the body bounded in size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::player {

// How long each step (name lookup, connection, sending, each wait for data) may take.
inline constexpr int kHttpStepTimeoutMs = 10000;

// The body of a successful (2xx) answer, at most `maxBytes` long; empty with `error` set otherwise.
std::optional<std::vector<uint8_t>> httpGet(const std::wstring& url, std::size_t maxBytes,
                                            std::wstring& error);

} // namespace vz::player
