// IUnknown for a COM object of one interface chain (IStream over ISequentialStream, IMoniker over
// IPersistStream...): the reference count, and QueryInterface answering for IUnknown and the IIDs
// the object names in `answersFor`. The object deletes itself when its last reference goes, so it
// is made with `new` and handed out with the one reference it starts with.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <atomic>

namespace vz {

template <typename Interface> class ComObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || answersFor(iid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ComObject() noexcept = default;
    virtual ~ComObject() = default;
    // True for every IID of the chain besides IUnknown.
    virtual bool answersFor(REFIID iid) const noexcept = 0;

private:
    std::atomic<ULONG> refs_{1};
};

} // namespace vz
