// The IUnknown part of the program's COM objects, written once: the reference count, and
// QueryInterface answering for IUnknown and the interface ids the object names.
#pragma once

#include "oledrop/com/ComTypes.h"

#include <atomic>

// What an object does when its last reference goes: an owned one frees itself (it was made
// with new and only Release ends it); a borrowed one lives in a scope of its owner, and its
// count only shows who holds it.
enum class TComLifetime { Owned, Borrowed };

// Implements IUnknown for `Interface`, which it answers for under IID_IUnknown and each of
// `Ids`. The count starts at `initial`: 0 where the first holder takes the first reference
// (a ComPtr made from the new object), 1 where the maker holds one itself. It is atomic, since
// OLE may hold and let go of an object on another thread.
template <class Interface, TComLifetime Lifetime, const IID &...Ids>
class TComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) override {
        if (!ppvObject)
            return E_POINTER;
        if (riid == IID_IUnknown || ((riid == Ids) || ...)) {
            *ppvObject = static_cast<Interface *>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefCount; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = --FRefCount;
        if constexpr (Lifetime == TComLifetime::Owned)
            if (count == 0)
                delete this;
        return count;
    }
    // The references held now.
    ULONG References() const { return FRefCount; }

protected:
    explicit TComObject(ULONG initial = 0) : FRefCount(initial) {}
    TComObject(const TComObject &) = delete;
    TComObject &operator=(const TComObject &) = delete;
    virtual ~TComObject() = default;

private:
    std::atomic<ULONG> FRefCount;
};
