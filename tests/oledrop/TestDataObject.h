// A data object for the tests, standing for a drag source: it offers chosen formats on global
// memory, hands out real CF_HDROP blocks and counts what is asked of it.
#pragma once

#include "oledrop/com/ComStandIn.h"

#include <algorithm>
#include <string>
#include <vector>

// The current reference count of a COM object, read without changing it.
inline ULONG RefCount(IUnknown *p) {
    p->AddRef();
    return p->Release();
}

// A release object for a medium: frees the medium's block when released, and counts that.
class TMediumOwner final : public IUnknown {
public:
    explicit TMediumOwner(HGLOBAL block, int &releases) : FBlock(block), FReleases(releases) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FCount; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = --FCount;
        if (n == 0) {
            ++FReleases;
            GlobalFree(FBlock);
            delete this;
        }
        return n;
    }

private:
    ~TMediumOwner() = default;
    HGLOBAL FBlock;
    int &FReleases;
    ULONG FCount = 1;
};

class TTestDataObject final : public IDataObject {
public:
    TTestDataObject(std::vector<CLIPFORMAT> formats, std::vector<std::string> files = {})
        : Formats(std::move(formats)), Files(std::move(files)) {}
    ~TTestDataObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *ppv = static_cast<IDataObject *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack; the count only shows who holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --Refs; }

    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *f) override {
        ++QueryGetDataCalls;
        LastQuery = *f;
        return Offers(*f) ? S_OK : DV_E_FORMATETC;
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *f, STGMEDIUM *m) override {
        ++GetDataCalls;
        if (!Offers(*f))
            return DV_E_FORMATETC;
        m->tymed = TYMED_HGLOBAL;
        if (f->cfFormat == CF_HDROP) {
            m->hGlobal = CreateDropFilesGlobal(Files);
        } else {
            m->hGlobal = GlobalAlloc(GHND, 16);
        }
        m->pUnkForRelease = nullptr;
        if (UseReleaseObject)
            m->pUnkForRelease = new TMediumOwner(m->hGlobal, ReleaseObjectReleases);
        return S_OK;
    }

    std::vector<CLIPFORMAT> Formats;
    std::vector<std::string> Files;
    bool UseReleaseObject = false;
    int ReleaseObjectReleases = 0;
    int QueryGetDataCalls = 0;
    int GetDataCalls = 0;
    FORMATETC LastQuery{};
    ULONG Refs = 1;

private:
    bool Offers(const FORMATETC &f) const {
        return (f.tymed & TYMED_HGLOBAL) && f.dwAspect == DVASPECT_CONTENT &&
               std::find(Formats.begin(), Formats.end(), f.cfFormat) != Formats.end();
    }
};
