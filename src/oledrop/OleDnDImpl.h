// The COM object that OLE calls during a drag over a registered control. It keeps the dragged
// data object for the length of the drag and hands every call to four replaceable handlers.
#pragma once

#include "forms/Controls.h"
#include "oledrop/OleDnDUtils.h"
#include "oledrop/com/ComObject.h"
#include "oledrop/com/ComTypes.h"

#include <functional>

// The handlers of a TDropTargetImpl. Effect and result are passed by reference: what a
// handler leaves there is what OLE gets.
class TIDropTargetEvents : public TObject {
public:
    std::function<void(IDataObject *dataObject, DWORD keyState, TPoint point, DWORD &effect,
                       HRESULT &result)>
        OnDragEnter;
    std::function<void(DWORD keyState, TPoint point, DWORD &effect, HRESULT &result)> OnDragOver;
    std::function<void(HRESULT &result)> OnDragLeave;
    std::function<void(IDataObject *dataObject, DWORD keyState, TPoint point, DWORD &effect,
                       HRESULT &result)>
        OnDrop;
};

// An IDropTarget that also gives its handlers and its drag state to the component using it.
// It has no interface id of its own: QueryInterface for IID_IDropTarget gives this interface.
struct IDropTargetBroker : IDropTarget {
    virtual TIDropTargetEvents *STDMETHODCALLTYPE GetEvents() = 0;
    // A new counted reference to the data object of the drag, or null; the caller releases it.
    virtual IDataObject *STDMETHODCALLTYPE GetDataObject() = 0;
    virtual DWORD STDMETHODCALLTYPE GetLastEffect() = 0;

protected:
    ~IDropTargetBroker() = default;
};

// Counted as COM counts: it starts at 0, the first holder takes the first reference, and the
// object frees itself when the last reference goes. An exception raised by a handler never
// reaches OLE: it goes to ReportComException and the method answers E_UNEXPECTED with the
// effect DROPEFFECT_NONE.
class TDropTargetImpl final
    : public TObject,
      public TComObject<IDropTargetBroker, TComLifetime::Owned, IID_IDropTarget> {
public:
    TDropTargetImpl();

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt,
                                        DWORD *pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD *pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *pDataObj, DWORD grfKeyState, POINTL pt,
                                   DWORD *pdwEffect) override;

    TIDropTargetEvents *STDMETHODCALLTYPE GetEvents() override;
    IDataObject *STDMETHODCALLTYPE GetDataObject() override;
    DWORD STDMETHODCALLTYPE GetLastEffect() override;

private:
    // Only Release frees the object.
    ~TDropTargetImpl() override;

    std::unique_ptr<TIDropTargetEvents> FEvents;
    DWORD FLastEffect = DROPEFFECT_NONE;
    ComPtr<IDataObject> FDataObject;
};
