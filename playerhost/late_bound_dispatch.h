// Late-bound access to the control's properties and methods through its IDispatch: names are
// looked up once and their ids kept. Every call holds its own reference to the interface, so a
// control that deactivates itself inside a call (and drops ours) is not released under it.
#pragma once

#include "platform/com_ptr.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vz {

class LateBoundDispatch {
public:
    // Starts over with another interface (or none); the kept ids go with the old one.
    void reset(ComPtr<IDispatch> dispatch = {}) noexcept;
    explicit operator bool() const noexcept { return static_cast<bool>(dispatch_); }

    HRESULT putProperty(const wchar_t* name, const Variant& value) noexcept;
    HRESULT getProperty(const wchar_t* name, Variant& result) noexcept;
    // At most four arguments, in call order; `result` may be null.
    HRESULT call(const wchar_t* name, Variant* args, unsigned count, Variant* result) noexcept;

private:
    HRESULT dispid(const wchar_t* name, DISPID& id) noexcept;

    ComPtr<IDispatch> dispatch_;
    // Looked up by view: a call names its member without building a string.
    std::map<std::wstring, DISPID, std::less<>> dispids_;
};

} // namespace vz
