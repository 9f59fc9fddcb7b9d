// The drop-target COM object.
#include "OleDnDImpl.h"

namespace {

// Coordinates stay in screen pixels as OLE sends them; the drop target turns them into client
// coordinates itself.
TPoint ToPoint(POINTL pt) {
    return TPoint{static_cast<std::int32_t>(pt.x), static_cast<std::int32_t>(pt.y)};
}

// The answer of a method whose handler failed: the failure is reported, OLE sees no effect.
HRESULT Failed(DWORD *pdwEffect) {
    // ReportComException rethrows the exception in flight, so Failed may only be called from
    // inside a catch block.
    ReportComException();
    // DragLeave has no effect word and passes null here.
    if (pdwEffect)
        *pdwEffect = DROPEFFECT_NONE;
    return E_UNEXPECTED;
}

} // namespace

TDropTargetImpl::TDropTargetImpl() : FEvents(std::make_unique<TIDropTargetEvents>()) {}

TDropTargetImpl::~TDropTargetImpl() = default;

HRESULT STDMETHODCALLTYPE TDropTargetImpl::DragEnter(IDataObject *pDataObj, DWORD grfKeyState,
                                                     POINTL pt, DWORD *pdwEffect) {
    // Checked before the try, so a null pointer leaves the stored data object and last effect
    // untouched.
    if (!pdwEffect)
        return E_INVALIDARG;
    try {
        // Kept for the whole drag, because DragOver gets no data object from OLE and the component
        // reads it through GetDataObject.
        FDataObject = ComPtr<IDataObject>(pDataObj);
        // Recorded before the handler can change *pdwEffect, so GetLastEffect reports what OLE
        // proposed.
        FLastEffect = *pdwEffect;
        HRESULT result = S_OK;
        // With no handler the result stays S_OK and OLE gets its own proposed effect back.
        if (FEvents->OnDragEnter)
            FEvents->OnDragEnter(pDataObj, grfKeyState, ToPoint(pt), *pdwEffect, result);
        return result;
    } catch (...) {
        return Failed(pdwEffect);
    }
}

HRESULT STDMETHODCALLTYPE TDropTargetImpl::DragOver(DWORD grfKeyState, POINTL pt,
                                                    DWORD *pdwEffect) {
    if (!pdwEffect)
        return E_INVALIDARG;
    try {
        FLastEffect = *pdwEffect;
        HRESULT result = S_OK;
        if (FEvents->OnDragOver)
            FEvents->OnDragOver(grfKeyState, ToPoint(pt), *pdwEffect, result);
        return result;
    } catch (...) {
        return Failed(pdwEffect);
    }
}

HRESULT STDMETHODCALLTYPE TDropTargetImpl::DragLeave() {
    // The drag is over whatever the handler does.
    struct TEnd {
        // Its destructor runs on every exit, after the return value is formed, including the
        // return from the catch block.
        ComPtr<IDataObject> &Data;
        ~TEnd() { Data = nullptr; }
    } end{FDataObject};
    try {
        FLastEffect = DROPEFFECT_NONE;
        HRESULT result = S_OK;
        if (FEvents->OnDragLeave)
            FEvents->OnDragLeave(result);
        return result;
    } catch (...) {
        return Failed(nullptr);
    }
}

HRESULT STDMETHODCALLTYPE TDropTargetImpl::Drop(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt,
                                                DWORD *pdwEffect) {
    if (!pdwEffect)
        return E_INVALIDARG;
    struct TEnd {
        ComPtr<IDataObject> &Data;
        ~TEnd() { Data = nullptr; }
    } end{FDataObject};
    try {
        // Stored again so the drop handler can read it through GetDataObject until the guard
        // clears it.
        FDataObject = ComPtr<IDataObject>(pDataObj);
        HRESULT result = S_OK;
        *pdwEffect = DROPEFFECT_NONE;
        FLastEffect = DROPEFFECT_NONE;
        if (FEvents->OnDrop)
            FEvents->OnDrop(pDataObj, grfKeyState, ToPoint(pt), *pdwEffect, result);
        return result;
    } catch (...) {
        return Failed(pdwEffect);
    }
}

TIDropTargetEvents *STDMETHODCALLTYPE TDropTargetImpl::GetEvents() {
    return FEvents.get();
}

IDataObject *STDMETHODCALLTYPE TDropTargetImpl::GetDataObject() {
    // Detaching a temporary copy gives the caller its own reference while FDataObject keeps its
    // own.
    return ComPtr<IDataObject>(FDataObject).Detach();
}

DWORD STDMETHODCALLTYPE TDropTargetImpl::GetLastEffect() {
    return FLastEffect;
}
