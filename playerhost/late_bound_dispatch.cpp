/*
 * Reaches a COM object's members by name through IDispatch. An operation first turns the name into
 * a DISPID, from the kept ids or by asking the object, then takes its own reference to the
 * interface and ends in one helper that performs Invoke. The interface and the kept ids form a
 * pair that reset() replaces together, since an id means nothing to another object. Until reset()
 * supplies an interface, name lookup fails with E_UNEXPECTED.
 */
#include "playerhost/late_bound_dispatch.h"

namespace vz {

namespace {

constexpr unsigned kMostArguments = 4;

// Invoke, with the exception texts the control may fill in freed again.
HRESULT invokeChecked(IDispatch& dispatch, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
    EXCEPINFO exception{};
    UINT badArgument = 0;
    const HRESULT hr =
        dispatch.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &badArgument);
    // The caller of Invoke owns these strings. The structure starts zeroed, so fields the object
    // left alone attach as null.
    const Bstr source = Bstr::attach(exception.bstrSource);
    const Bstr description = Bstr::attach(exception.bstrDescription);
    const Bstr helpFile = Bstr::attach(exception.bstrHelpFile);
    return hr;
}

} // namespace

void LateBoundDispatch::reset(ComPtr<IDispatch> dispatch) noexcept {
    dispatch_ = std::move(dispatch);
    dispids_.clear();
}

HRESULT LateBoundDispatch::dispid(const wchar_t* name, DISPID& id) noexcept {
    if (!dispatch_) {
        return E_UNEXPECTED;
    }
    try {
        auto found = dispids_.find(std::wstring_view(name));
        if (found != dispids_.end()) {
            id = found->second;
            return S_OK;
        }
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (SUCCEEDED(hr)) {
            // Only successful lookups are kept, so a name the object did not know is asked for
            // again next time.
            dispids_.emplace(name, id);
        }
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT LateBoundDispatch::putProperty(const wchar_t* name, const Variant& value) noexcept {
    DISPID id = 0;
    const HRESULT hr = dispid(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IDispatch> dispatch = dispatch_;
    Variant argument = value;
    // A property put must pass its new value as a named argument with this id; the two counts of 1
    // below say one argument, and that one named.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{argument.get(), &named, 1, 1};
    return invokeChecked(*dispatch, id, DISPATCH_PROPERTYPUT, params, nullptr);
}

HRESULT LateBoundDispatch::getProperty(const wchar_t* name, Variant& result) noexcept {
    DISPID id = 0;
    const HRESULT hr = dispid(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IDispatch> dispatch = dispatch_;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    return invokeChecked(*dispatch, id, DISPATCH_PROPERTYGET, params, result.put());
}

HRESULT LateBoundDispatch::call(const wchar_t* name, Variant* args, unsigned count,
                                Variant* result) noexcept {
    // Keeps the copy loop below inside the fixed array.
    if (count > kMostArguments) {
        return E_INVALIDARG;
    }
    DISPID id = 0;
    const HRESULT hr = dispid(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IDispatch> dispatch = dispatch_;
    // IDispatch takes the arguments last first. The copies are shallow: the Variants own them.
    VARIANT reversed[kMostArguments];
    // With three arguments, reversed[0] takes args[2], reversed[1] takes args[1] and reversed[2]
    // takes args[0].
    for (unsigned i = 0; i < count; ++i) {
        reversed[i] = *args[count - 1 - i].get();
    }
    DISPPARAMS params{count ? reversed : nullptr, nullptr, count, 0};
    return invokeChecked(*dispatch, id, DISPATCH_METHOD, params, result ? result->put() : nullptr);
}

} // namespace vz
