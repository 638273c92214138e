// COM ownership types: an interface pointer, a BSTR and a VARIANT, each owning exactly one
// reference or allocation. Copying a ComPtr adds a reference; Bstr and Variant copy deeply.
// Out-parameters go through put(), which releases what is held first, so a reused wrapper
// never leaks.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>

#include <string>
#include <string_view>
#include <utility>

namespace vz {

template <typename T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Adds a reference to `p` (use attach() to adopt one that is already owned).
    explicit ComPtr(T* p) noexcept : p_(p) {
        if (p_) {
            p_->AddRef();
        }
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Releases the held reference (if any).
    void reset() noexcept {
        if (T* old = std::exchange(p_, nullptr)) {
            old->Release();
        }
    }
    // Takes ownership of a reference the caller already holds.
    void attach(T* p) noexcept {
        reset();
        p_ = p;
    }
    // Gives up the reference without releasing it.
    [[nodiscard]] T* detach() noexcept { return std::exchange(p_, nullptr); }
    // Slot for functions that return an owned reference.
    T** put() noexcept {
        reset();
        return &p_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }
    void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    // QueryInterface into another ComPtr; an empty pointer gives E_POINTER.
    template <typename U> HRESULT as(ComPtr<U>& out) const noexcept {
        if (!p_) {
            out.reset();
            return E_POINTER;
        }
        return p_->QueryInterface(__uuidof(U), out.putVoid());
    }
    template <typename U> ComPtr<U> query() const noexcept {
        ComPtr<U> out;
        as(out);
        return out;
    }

private:
    T* p_ = nullptr;
};

// COM initialised on the calling thread (single-threaded apartment) for the guard's life;
// uninitialised again only when this guard's initialisation succeeded.
class ComApartment {
public:
    ComApartment() noexcept : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const noexcept { return result_; }

private:
    HRESULT result_;
};

// An owned BSTR (SysAllocString / SysFreeString).
class Bstr {
public:
    Bstr() noexcept = default;
    explicit Bstr(std::wstring_view text) noexcept
        : b_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr& other) noexcept
        : b_(other.b_ ? ::SysAllocStringLen(other.b_, ::SysStringLen(other.b_)) : nullptr) {}
    Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    ~Bstr() { reset(); }
    Bstr& operator=(Bstr other) noexcept {
        std::swap(b_, other.b_);
        return *this;
    }

    // Adopts a BSTR the caller owns.
    static Bstr attach(BSTR b) noexcept {
        Bstr out;
        out.b_ = b;
        return out;
    }
    BSTR get() const noexcept { return b_; }
    [[nodiscard]] BSTR detach() noexcept { return std::exchange(b_, nullptr); }
    BSTR* put() noexcept {
        reset();
        return &b_;
    }
    void reset() noexcept {
        if (BSTR old = std::exchange(b_, nullptr)) {
            ::SysFreeString(old);
        }
    }
    std::size_t length() const noexcept { return b_ ? ::SysStringLen(b_) : 0; }
    // A null BSTR is the empty string by COM convention.
    std::wstring str() const { return b_ ? std::wstring(b_, ::SysStringLen(b_)) : std::wstring(); }
    std::wstring_view view() const noexcept {
        return b_ ? std::wstring_view(b_, ::SysStringLen(b_)) : std::wstring_view();
    }
    // True when `text` could not be allocated (a non-empty source gave a null BSTR).
    bool allocationFailed(std::wstring_view text) const noexcept { return !b_ && !text.empty(); }

private:
    BSTR b_ = nullptr;
};

// An owned VARIANT (VariantInit / VariantClear).
class Variant {
public:
    Variant() noexcept { ::VariantInit(&v_); }
    ~Variant() { ::VariantClear(&v_); }
    Variant(const Variant& other) noexcept {
        ::VariantInit(&v_);
        ::VariantCopy(&v_, src(other.v_));
    }
    Variant(Variant&& other) noexcept {
        v_ = other.v_;
        ::VariantInit(&other.v_);
    }
    Variant& operator=(const Variant& other) noexcept {
        if (this != &other) {
            ::VariantCopy(&v_, src(other.v_));
        }
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            ::VariantClear(&v_);
            v_ = other.v_;
            ::VariantInit(&other.v_);
        }
        return *this;
    }

    static Variant fromString(std::wstring_view text) noexcept {
        Variant out;
        out.v_.vt = VT_BSTR;
        out.v_.bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!out.v_.bstrVal && !text.empty()) {
            out.v_.vt = VT_EMPTY;
        }
        return out;
    }
    static Variant fromLong(long value) noexcept {
        Variant out;
        out.v_.vt = VT_I4;
        out.v_.lVal = value;
        return out;
    }
    static Variant fromBool(bool value) noexcept {
        Variant out;
        out.v_.vt = VT_BOOL;
        out.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return out;
    }

    const VARIANT* get() const noexcept { return &v_; }
    VARIANT* get() noexcept { return &v_; }
    // Clears the held value and exposes the slot for an out-parameter.
    VARIANT* put() noexcept {
        ::VariantClear(&v_);
        return &v_;
    }
    VARTYPE type() const noexcept { return v_.vt; }
    void clear() noexcept { ::VariantClear(&v_); }

    // Converted reads; false when the value cannot be converted.
    bool toString(std::wstring& out) const {
        VARIANT tmp;
        ::VariantInit(&tmp);
        if (FAILED(::VariantChangeType(&tmp, src(v_), 0, VT_BSTR))) {
            return false;
        }
        out.assign(tmp.bstrVal ? std::wstring(tmp.bstrVal, ::SysStringLen(tmp.bstrVal)) : std::wstring());
        ::VariantClear(&tmp);
        return true;
    }
    bool toLong(long& out) const noexcept {
        VARIANT tmp;
        ::VariantInit(&tmp);
        if (FAILED(::VariantChangeType(&tmp, src(v_), 0, VT_I4))) {
            return false;
        }
        out = tmp.lVal;
        return true;
    }
    bool toBool(bool& out) const noexcept {
        VARIANT tmp;
        ::VariantInit(&tmp);
        if (FAILED(::VariantChangeType(&tmp, src(v_), 0, VT_BOOL))) {
            return false;
        }
        out = tmp.boolVal != VARIANT_FALSE;
        return true;
    }

private:
    // Some SDK headers declare the source arguments of VariantCopy/VariantChangeType non-const;
    // the functions never modify them.
    static VARIANT* src(const VARIANT& v) noexcept { return const_cast<VARIANT*>(&v); }

    VARIANT v_;
};

} // namespace vz
