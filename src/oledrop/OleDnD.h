// Drop-target components: a message snatcher that watches another control's messages, the
// drop-target core that registers a control with OLE and picks format and effect by its format
// items, and the file drop target that reads dropped file lists.
#pragma once

#include "forms/Controls.h"
#include "oledrop/OleDnDImpl.h"
#include "oledrop/OleDnDUtils.h"
#include "oledrop/com/ComTypes.h"
#include "rtl/Classes.h"

#include <functional>
#include <memory>
#include <vector>

// OLE is initialised once for the program's thread before any drop target registers a control,
// and uninitialised once at the end. The program's main holds one TOleDnDScope for its whole
// run; the two functions do their work only the first time each is called.
void OleDnDInitialize();
void OleDnDFinalize();

class TOleDnDScope {
public:
    TOleDnDScope() { OleDnDInitialize(); }
    ~TOleDnDScope() { OleDnDFinalize(); }
    TOleDnDScope(const TOleDnDScope &) = delete;
    TOleDnDScope &operator=(const TOleDnDScope &) = delete;
};

// ---- Message snatcher -----------------------------------------------------------------------

using TMessageHandleEvent =
    std::function<void(TObject *aSender, TMessage &aMessage, bool &aHandled)>;

// Takes over a control's message handler, so that it sees each message first: SnatchMessage,
// then OnMessage; a message neither marked handled goes on to the handler the control had.
// Lets go by itself at the control's WM_DESTROY, at its removal and at its own destruction.
class TCustomMessageSnatcher : public TComponent {
public:
    explicit TCustomMessageSnatcher(TComponent *AOwner);
    ~TCustomMessageSnatcher() override;

    TControl *Control() const { return FControl; }
    // Outside loading and design mode, unhooks the stored control and hooks the new one.
    virtual void SetControl(TControl *value);

    // The handler installed on the watched control.
    void SnatcherWindowProc(TMessage &aMessage);

    void Loaded() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    // True while the stored control's handler is this snatcher's.
    bool Hooked() const { return FHooked; }

    TMessageHandleEvent OnMessage;

protected:
    // A first look at each message, before OnMessage; does nothing here.
    virtual void SnatchMessage(TMessage &aMessage, bool &aHandled);

private:
    void HookControl(TControl *control);
    void UnhookControl(TControl *control);

    TControl *FControl = nullptr;
    TWndMethod FSavedWindowProc;
    bool FHooked = false;
};

class TMessageSnatcher : public TCustomMessageSnatcher {
public:
    using TCustomMessageSnatcher::TCustomMessageSnatcher;
};

// ---- Drop target core -----------------------------------------------------------------------

// What every drag event gets. Effect is on entry the proposed effect and on return the one
// OLE gets; Result likewise for the OLE method's result.
struct TDragContext {
    ComPtr<IDataObject> DataObject;
    DWORD KeyState = 0;
    TPoint ClientPoint;
    DWORD Effect = DROPEFFECT_NONE;
    HRESULT Result = S_OK;
};

using TOleDragEvent = std::function<void(TObject *aSender, TDragContext &aContext)>;
using TOleDragLeaveEvent = std::function<void(TObject *aSender, HRESULT &aResult)>;

class TDFItems;
class TCustomOleDropTarget;

// One clipboard format a drop target accepts, the effects allowed for it and its own events.
// Created as an item of a TDFItems, which owns it; deleting it takes it out of the collection.
class TDFItem : public TObject {
public:
    explicit TDFItem(TDFItems *collection);
    ~TDFItem() override;
    TDFItem(const TDFItem &) = delete;
    TDFItem &operator=(const TDFItem &) = delete;

    TDFItems *Collection() const { return FCollection; }
    int Index() const;

    TDropEffects DropEffects() const { return FDropEffects; }
    void SetDropEffects(TDropEffects value) { FDropEffects = value; }
    const AnsiString &FormatName() const { return FFormatName; }
    // Stores the name and makes it the display name; the format id is resolved only by
    // ResolveFormat, which the drop target runs once after loading.
    void SetFormatName(const AnsiString &value);
    CLIPFORMAT ClipFormat() const { return FClipFormat; }
    int Tag() const { return FTag; }
    void SetTag(int value) { FTag = value; }

    // FormatName when it is set, else the class name.
    AnsiString DisplayName() const;
    // Signals the collection that the item changed.
    void SetDisplayName(const AnsiString &value);

    void ResolveFormat();
    void FireDragEnter(TDragContext &aContext);
    void FireDragOver(TDragContext &aContext);
    void FireDrop(TDragContext &aContext);

    TOleDragEvent OnDragEnter;
    TOleDragEvent OnDragOver;
    TOleDragEvent OnDrop;

private:
    friend class TDFItems;
    TDFItems *FCollection = nullptr;
    TDropEffects FDropEffects;
    AnsiString FFormatName;
    CLIPFORMAT FClipFormat = 0;
    int FTag = 0;
};

// The format items of one drop target, in the order they are tried.
class TDFItems : public TObject {
public:
    explicit TDFItems(TCustomOleDropTarget *ownerTarget);
    ~TDFItems() override;
    TDFItems(const TDFItems &) = delete;
    TDFItems &operator=(const TDFItems &) = delete;

    // A new item at the end.
    TDFItem *Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TDFItem *Items(int index) const { return FItems.at(index); }
    void Delete(int index) { delete Items(index); }
    void Clear();

    // The persistent owner: the drop target.
    TCustomOleDropTarget *OwnerTarget() const { return FOwnerTarget; }
    TCustomOleDropTarget *GetOwner() const { return FOwnerTarget; }

    void ResolveFormats();

    // Raised when an item signals a change of its display name.
    std::function<void(TDFItem *item)> OnItemChanged;

private:
    friend class TDFItem;
    void InsertItem(TDFItem *item);
    void RemoveItem(TDFItem *item);
    void Changed(TDFItem *item);

    TCustomOleDropTarget *FOwnerTarget;
    std::vector<TDFItem *> FItems; // owned
};

// Makes a window control an OLE drop target: registers its window, and for each drag-enter and
// drag-over chooses the first format item whose format the data offers with an effect both
// sides allow, picks the effect from the modifier keys and raises the item's and its own events.
class TCustomOleDropTarget : public TComponent {
public:
    explicit TCustomOleDropTarget(TComponent *AOwner);
    ~TCustomOleDropTarget() override;

    TWinControl *Control() const { return FControl; }
    // Revokes the registration of the stored control and registers the new one's window
    // (created now if needed); while loading or in design mode it only stores the control.
    void SetControl(TWinControl *value);

    TDFItems *FormatItems() const { return FFormatItems.get(); }
    // The item chosen by the last negotiation, or null.
    TDFItem *ActiveItem() const { return FActiveItem; }
    TMessageSnatcher *Snatcher() const { return FSnatcher; }
    // The COM object that OLE calls (no new reference).
    IDropTargetBroker *Broker() const { return FBroker.Get(); }

    void Loaded() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

    TOleDragEvent OnDragEnter;
    TOleDragEvent OnDragOver;
    TOleDragLeaveEvent OnDragLeave;
    TOleDragEvent OnDrop;

protected:
    TDropEffect NegotiateFormat(IDataObject *dataObject, DWORD keyState, DWORD allowed);
    TPoint ToClientPoint(TPoint screenPoint);
    void HandleDragEnter(IDataObject *dataObject, DWORD keyState, TPoint point, DWORD &effect,
                         HRESULT &result);
    void HandleDragOver(DWORD keyState, TPoint point, DWORD &effect, HRESULT &result);
    void HandleDragLeave(HRESULT &result);
    void HandleDrop(IDataObject *dataObject, DWORD keyState, TPoint point, DWORD &effect,
                    HRESULT &result);
    void HandleControlMessage(TObject *aSender, TMessage &aMessage, bool &aHandled);

private:
    friend class TDFItems;
    void ItemRemoved(TDFItem *item);
    void RunDragEvents(ComPtr<IDataObject> dataObject, DWORD keyState, TPoint point, DWORD &effect,
                       HRESULT &result, bool entering);

    std::unique_ptr<TDFItems> FFormatItems;
    TWinControl *FControl = nullptr;
    TDFItem *FActiveItem = nullptr;
    ComPtr<IDropTargetBroker> FBroker;
    TMessageSnatcher *FSnatcher = nullptr; // owned as a component of this target
};

// ---- File drop target -----------------------------------------------------------------------

// Accepts lists of files (CF_HDROP) dropped on one control and reads them into DroppedFiles.
class TFileDropTarget : public TCustomOleDropTarget {
public:
    explicit TFileDropTarget(TComponent *AOwner);
    ~TFileDropTarget() override;

    TDropEffects DropEffects() const { return FDropEffects; }
    void SetDropEffects(TDropEffects value);
    // The paths of the last drop, in the source's order; the list belongs to the component.
    TStringList *DroppedFiles() const { return FDroppedFiles.get(); }
    // True from a drag-enter that chose the file item until that drag leaves or drops.
    bool Dragging() const { return FDragging; }
    TDFItem *FileItem() const { return FFileItem; }

    TOleDragEvent OnFileDragEnter;
    TOleDragEvent OnFileDragOver;
    TOleDragLeaveEvent OnFileDragLeave;
    TOleDragEvent OnFileDrop;

protected:
    void ItemDragEnter(TObject *aSender, TDragContext &aContext);
    void ItemDragOver(TObject *aSender, TDragContext &aContext);
    void ItemDrop(TObject *aSender, TDragContext &aContext);
    void TargetDragLeave(TObject *aSender, HRESULT &aResult);

private:
    bool FDragging = false;
    TDFItem *FFileItem = nullptr; // owned by FormatItems
    TDropEffects FDropEffects{ekCopy};
    std::unique_ptr<TStringList> FDroppedFiles;
};
