/*
 * Wraps a URL's text in a COM moniker and reads such text back. createUrlMoniker stores a copy of
 * the URL, and monikerUrl asks a moniker for its display name, so the same path serves the
 * monikers made here and foreign ones. The class answers naming, comparing and hashing from that
 * text, while binding, composing and parsing are refused.
 */
#include "playerhost/url_moniker.h"

#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/win_handles.h"

#include <cstring>
#include <new>

namespace vz {
namespace {

class UrlMoniker final : public ComObject<IMoniker> {
public:
    explicit UrlMoniker(std::wstring url) : url_(std::move(url)) {}

    STDMETHODIMP GetClassID(CLSID* out) override {
        if (!out) {
            return E_POINTER;
        }
        *out = CLSID_NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // Binding goes through the bind host, never through the moniker itself.
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void** out) override { return refuse(out); }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void** out) override { return refuse(out); }
    // There is no simpler form, so the moniker returns itself, with a reference added for the
    // caller to release.
    STDMETHODIMP Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        if (reduced) {
            *reduced = this;
            AddRef();
        }
        return MK_S_REDUCED_TO_SELF;
    }
    STDMETHODIMP ComposeWith(IMoniker*, BOOL, IMoniker** out) override { return refuse(out); }
    // Success with a null enumerator says that the moniker has no parts to list.
    STDMETHODIMP Enum(BOOL, IEnumMoniker** out) override {
        if (out) {
            *out = nullptr;
        }
        return S_OK;
    }
    // Compares the exact text, so URLs that differ only in letter case are not equal.
    STDMETHODIMP IsEqual(IMoniker* other) override {
        return other && monikerUrl(other) == url_ ? S_OK : S_FALSE;
    }
    STDMETHODIMP Hash(DWORD* out) override {
        if (!out) {
            return E_POINTER;
        }
        // FNV-1a, fed one wchar_t at a time instead of one byte; the product wraps at 32 bits by
        // design. Equal texts give equal hashes, which keeps Hash in step with IsEqual.
        DWORD h = 2166136261u;
        for (wchar_t c : url_) {
            h = (h ^ static_cast<DWORD>(c)) * 16777619u;
        }
        *out = h;
        return S_OK;
    }
    STDMETHODIMP IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    STDMETHODIMP GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return E_NOTIMPL; }
    STDMETHODIMP Inverse(IMoniker** out) override { return refuse(out); }
    STDMETHODIMP CommonPrefixWith(IMoniker*, IMoniker** out) override { return refuse(out); }
    STDMETHODIMP RelativePathTo(IMoniker*, IMoniker** out) override { return refuse(out); }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* out) override {
        if (!out) {
            return E_POINTER;
        }
        // Includes the terminator: with 2-byte characters, a URL of 5 takes 12 bytes. The block
        // comes from the COM task allocator because the caller has to free it, as monikerUrl does.
        const std::size_t bytes = (url_.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
        if (!*out) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(*out, url_.c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker** out) override {
        return refuse(out);
    }
    STDMETHODIMP IsSystemMoniker(DWORD* kind) override {
        if (kind) {
            *kind = MKSYS_NONE;
        }
        return S_FALSE;
    }

private:
    // Private, so outside code can neither delete a moniker directly nor put one on the stack.
    ~UrlMoniker() = default;
    // Clears the result before failing, so a caller that ignores the code finds null and not a
    // stale pointer. It is a template because the refused methods return different pointer types.
    template <typename T> static HRESULT refuse(T** out) {
        if (out) {
            *out = nullptr;
        }
        return E_NOTIMPL;
    }

    bool answersFor(REFIID iid) const noexcept override {
        return iid == IID_IPersist || iid == IID_IPersistStream || iid == IID_IMoniker;
    }

    std::wstring url_;
};

} // namespace

IMoniker* createUrlMoniker(const std::wstring& url) noexcept {
    try {
        return new (std::nothrow) UrlMoniker(url);
    } catch (...) {
        return nullptr; // the URL copy could not be allocated
    }
}

std::wstring monikerUrl(IMoniker* moniker) noexcept {
    if (!moniker) {
        return {};
    }
    // Foreign monikers need a bind context to name themselves.
    ComPtr<IBindCtx> context;
    ::CreateBindCtx(0, context.put());
    LPOLESTR name = nullptr;
    const HRESULT hr = moniker->GetDisplayName(context.get(), nullptr, &name);
    // Takes ownership before the checks, so the text is freed on each way out, including when
    // copying it below throws.
    const UniqueCoTaskMemory<LPOLESTR> owned(name);
    if (FAILED(hr) || !name) {
        return {};
    }
    try {
        return std::wstring(name);
    } catch (...) {
        return {};
    }
}

} // namespace vz
