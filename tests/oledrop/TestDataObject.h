// A data object for the tests, standing for a drag source: it offers chosen formats on global
// memory, hands out real CF_HDROP blocks and counts what is asked of it.
#pragma once

#include "oledrop/com/ComObject.h"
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
class TMediumOwner final : public TComObject<IUnknown, TComLifetime::Owned> {
public:
    // The maker's reference goes with the medium.
    explicit TMediumOwner(HGLOBAL block, int &releases)
        : TComObject(1), FBlock(block), FReleases(releases) {}

private:
    // Freed by the last Release.
    ~TMediumOwner() override {
        ++FReleases;
        GlobalFree(FBlock);
    }
    HGLOBAL FBlock;
    int &FReleases;
};

// Lives on the test's stack; the count (starting with the test's own reference) only shows who
// holds it.
class TTestDataObject final
    : public TComObject<IDataObject, TComLifetime::Borrowed, IID_IDataObject> {
public:
    TTestDataObject(std::vector<CLIPFORMAT> formats, std::vector<std::string> files = {})
        : TComObject(1), Formats(std::move(formats)), Files(std::move(files)) {}
    ~TTestDataObject() override = default;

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

private:
    bool Offers(const FORMATETC &f) const {
        return (f.tymed & TYMED_HGLOBAL) && f.dwAspect == DVASPECT_CONTENT &&
               std::find(Formats.begin(), Formats.end(), f.cfFormat) != Formats.end();
    }
};
