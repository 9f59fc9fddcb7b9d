// The message snatcher, the drop-target core with its format items, and the file drop target.
#include "OleDnD.h"

#include "oledrop/DataObjects.h"

#include <algorithm>

// ---- OLE for the program ----------------------------------------------------------------------

namespace {
// Each flag only ever goes from false to true, so OleInitialize runs at most once per process and
// OleUninitialize at most once, and only after a start.
bool OleStarted = false;
bool OleEnded = false;
} // namespace

// Calls after the first do nothing. The flag is set before OleInitialize, so a start that fails is
// not tried again.
void OleDnDInitialize() {
    if (OleStarted)
        return;
    OleStarted = true;
    // The result is not looked at: without OLE the registrations fail and nothing is dropped.
    OleInitialize(nullptr);
}

// Does nothing unless OleDnDInitialize ran, and ends OLE at most once to match its single start.
void OleDnDFinalize() {
    if (!OleStarted || OleEnded)
        return;
    OleEnded = true;
    OleUninitialize();
}

// ---- Message snatcher -----------------------------------------------------------------------

TCustomMessageSnatcher::TCustomMessageSnatcher(TComponent *AOwner) : TComponent(AOwner) {}

// Letting go of a hooked control here gives it back its saved window handler, so it no longer
// calls into this snatcher once the snatcher is freed.
TCustomMessageSnatcher::~TCustomMessageSnatcher() {
    SetControl(nullptr);
}

void TCustomMessageSnatcher::HookControl(TControl *control) {
    // Hooking twice would save our own handler and make the control call itself for ever.
    if (FHooked)
        UnhookControl(FControl);
    // The control's current handler is kept for two uses: SnatcherWindowProc passes unclaimed
    // messages on to it, and UnhookControl puts it back.
    FSavedWindowProc = control->WindowProc;
    // The handler captures this, so the snatcher must be unhooked, as the destructor does through
    // SetControl(nullptr), before it goes away.
    control->WindowProc = [this](TMessage &m) { SnatcherWindowProc(m); };
    FHooked = true;
}

void TCustomMessageSnatcher::UnhookControl(TControl *control) {
    // A control that was only stored (while loading or in design) keeps its handler.
    if (!FHooked)
        return;
    control->WindowProc = FSavedWindowProc;
    FSavedWindowProc = nullptr;
    FHooked = false;
}

void TCustomMessageSnatcher::SetControl(TControl *value) {
    // While the component is loading or in design, the control is only remembered. Loaded hooks it
    // later, and only outside design.
    if (ComponentState() & (csLoading | csDesigning)) {
        FControl = value;
        return;
    }
    // The old control gets its handler back before the new one is hooked, so at most one control
    // points at this snatcher.
    if (FControl)
        UnhookControl(FControl);
    FControl = value;
    if (value)
        HookControl(value);
}

// Completes what SetControl put off during loading: FControl was set by the stream, and the hook
// is installed now.
void TCustomMessageSnatcher::Loaded() {
    TComponent::Loaded();
    if (ComponentState() & csDesigning)
        return;
    if (FControl)
        HookControl(FControl);
}

void TCustomMessageSnatcher::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (AComponent == FControl && Operation == opRemove) {
        // The notice comes from the control's destructor, when its handler member is already
        // gone: the hook is dropped without writing the saved handler back.
        if (AComponent->ComponentState() & csDestroying) {
            FSavedWindowProc = nullptr;
            FHooked = false;
        }
        // With FHooked already cleared in the destroying case, UnhookControl returns at once and
        // only FControl is reset.
        SetControl(nullptr);
    }
}

// The base class claims no message, so every message goes on to OnMessage and then to the control.
void TCustomMessageSnatcher::SnatchMessage(TMessage &, bool &) {}

// The message goes first to SnatchMessage, then to OnMessage only if nothing claimed it, then to
// the saved handler only if it is still unclaimed. A claimed message never reaches the control.
void TCustomMessageSnatcher::SnatcherWindowProc(TMessage &aMessage) {
    bool handled = false;
    SnatchMessage(aMessage, handled);
    if (!handled && OnMessage)
        OnMessage(this, aMessage, handled);
    // A copy: letting go of the control at WM_DESTROY clears the saved handler, and the
    // control's own handler must still get that message.
    TWndMethod saved = FSavedWindowProc;
    // Unhooking at WM_DESTROY puts the control's own handler back before the window is gone.
    if (aMessage.Msg == WM_DESTROY)
        SetControl(nullptr);
    if (!handled && saved)
        saved(aMessage);
}

// ---- Format items ---------------------------------------------------------------------------

TDFItem::TDFItem(TDFItems *collection) {
    // InsertItem sets FCollection. An item made without a collection has Index -1 and sends no
    // change notices.
    if (collection)
        collection->InsertItem(this);
    // Copy is added to the item's allowed effects at construction.
    FDropEffects.Include(ekCopy);
}

TDFItem::~TDFItem() {
    // Leaving the collection also tells the owner target, which forgets the item if it is the
    // active one.
    if (FCollection)
        FCollection->RemoveItem(this);
}

int TDFItem::Index() const {
    if (!FCollection)
        return -1;
    const auto &items = FCollection->FItems;
    // This is a linear search of the collection, so each call costs time in proportion to the item
    // count.
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TDFItem::SetFormatName(const AnsiString &value) {
    FFormatName = value;
    SetDisplayName(value);
}

// The class name is used when no format name has been set.
AnsiString TDFItem::DisplayName() const {
    return FFormatName.empty() ? "TDFItem" : FFormatName;
}

// Nothing is stored here, because the display name is always derived from FFormatName. The method
// only raises the collection's change notice.
void TDFItem::SetDisplayName(const AnsiString &) {
    if (FCollection)
        FCollection->Changed(this);
}

// An empty format name leaves FClipFormat as it was.
void TDFItem::ResolveFormat() {
    if (!FFormatName.empty())
        FClipFormat = ClipFormatFromName(FFormatName);
}

void TDFItem::FireDragEnter(TDragContext &aContext) {
    if (OnDragEnter)
        OnDragEnter(this, aContext);
}

void TDFItem::FireDragOver(TDragContext &aContext) {
    if (OnDragOver)
        OnDragOver(this, aContext);
}

void TDFItem::FireDrop(TDragContext &aContext) {
    if (OnDrop)
        OnDrop(this, aContext);
}

TDFItems::TDFItems(TCustomOleDropTarget *ownerTarget) : FOwnerTarget(ownerTarget) {}

TDFItems::~TDFItems() {
    Clear();
}

TDFItem *TDFItems::Add() {
    return new TDFItem(this);
}

// Deleting an item runs its destructor, which erases it from FItems through RemoveItem. Each pass
// therefore shrinks the vector, and the loop ends when it is empty.
void TDFItems::Clear() {
    while (!FItems.empty())
        delete FItems.back();
}

void TDFItems::ResolveFormats() {
    for (TDFItem *item : FItems)
        item->ResolveFormat();
}

void TDFItems::InsertItem(TDFItem *item) {
    FItems.push_back(item);
    item->FCollection = this;
}

void TDFItems::RemoveItem(TDFItem *item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end())
        FItems.erase(it);
    // FCollection is cleared even when the item was not in the list, so its destructor does not
    // call back into this collection.
    item->FCollection = nullptr;
    if (FOwnerTarget)
        FOwnerTarget->ItemRemoved(item);
}

void TDFItems::Changed(TDFItem *item) {
    if (OnItemChanged)
        OnItemChanged(item);
}

// ---- Drop target core -----------------------------------------------------------------------

TCustomOleDropTarget::TCustomOleDropTarget(TComponent *AOwner)
    : TComponent(AOwner), FFormatItems(std::make_unique<TDFItems>(this)) {
    // Owned through TComponent, and also deleted explicitly in the destructor before the format
    // items are freed.
    FSnatcher = new TMessageSnatcher(this);
    // The snatcher is made here, not read from a form: it is never in the loading state, so
    // it hooks a control as soon as it is given one (design mode it does share with us).
    FSnatcher->SetLoading(false);
    // Every message to the hooked control reaches HandleControlMessage, which acts only on
    // WM_DESTROY.
    FSnatcher->OnMessage = [this](TObject *sender, TMessage &message, bool &handled) {
        HandleControlMessage(sender, message, handled);
    };

    // The COM drop target is held by counted reference. Its four events forward the IDropTarget
    // calls to the Handle methods below.
    FBroker = ComPtr<IDropTargetBroker>(new TDropTargetImpl);
    TIDropTargetEvents *events = FBroker->GetEvents();
    events->OnDragEnter = [this](IDataObject *data, DWORD keys, TPoint pt, DWORD &effect,
                                 HRESULT &result) {
        HandleDragEnter(data, keys, pt, effect, result);
    };
    events->OnDragOver = [this](DWORD keys, TPoint pt, DWORD &effect, HRESULT &result) {
        HandleDragOver(keys, pt, effect, result);
    };
    events->OnDragLeave = [this](HRESULT &result) { HandleDragLeave(result); };
    events->OnDrop = [this](IDataObject *data, DWORD keys, TPoint pt, DWORD &effect,
                            HRESULT &result) { HandleDrop(data, keys, pt, effect, result); };
}

// Order matters. The window is unregistered and unhooked while the snatcher still exists. Then the
// snatcher and items are freed, and last the broker's callbacks are cut.
TCustomOleDropTarget::~TCustomOleDropTarget() {
    SetControl(nullptr);
    delete FSnatcher;
    FSnatcher = nullptr;
    FFormatItems.reset();
    // OLE may still hold the COM object; it must not call back into a target that is gone.
    if (TIDropTargetEvents *events = FBroker->GetEvents()) {
        events->OnDragEnter = nullptr;
        events->OnDragOver = nullptr;
        events->OnDragLeave = nullptr;
        events->OnDrop = nullptr;
    }
}

void TCustomOleDropTarget::SetControl(TWinControl *value) {
    // The snatcher follows the same control in every state, so it can report WM_DESTROY for the
    // registered window.
    FSnatcher->SetControl(value);
    if (ComponentState() & (csLoading | csDesigning)) {
        FControl = value;
        return;
    }
    // A window that does not exist cannot be registered, so there is nothing to revoke.
    if (FControl && FControl->HandleAllocated())
        RevokeDragDrop(FControl->Handle());
    FControl = value;
    if (value)
        RegisterDragDrop(value->Handle(), FBroker.Get());
}

void TCustomOleDropTarget::Loaded() {
    TComponent::Loaded();
    if (ComponentState() & csDesigning)
        return;
    if (FControl)
        RegisterDragDrop(FControl->Handle(), FBroker.Get());
    FFormatItems->ResolveFormats();
}

void TCustomOleDropTarget::Notification(TComponent *AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (FControl && AComponent == FControl && Operation == opRemove) {
        // A control in its destructor can no longer be asked for its window; that window goes
        // with it, which ends the registration by itself.
        if (AComponent->ComponentState() & csDestroying) {
            FSnatcher->SetControl(nullptr);
            FControl = nullptr;
            return;
        }
        SetControl(nullptr);
    }
}

void TCustomOleDropTarget::HandleControlMessage(TObject *, TMessage &aMessage, bool &) {
    // The registration is revoked while the window handle is still valid. FControl is then
    // cleared, so a later SetControl does not revoke it again. Comparing with the snatcher's
    // control keeps messages from any other control from acting.
    if (aMessage.Msg == WM_DESTROY && FControl && FSnatcher->Control() == FControl) {
        RevokeDragDrop(FControl->Handle());
        FControl = nullptr;
    }
}

void TCustomOleDropTarget::ItemRemoved(TDFItem *item) {
    if (FActiveItem == item)
        FActiveItem = nullptr;
}

// The screen point from OLE becomes relative to the control's client area. With no control, it is
// returned unchanged.
TPoint TCustomOleDropTarget::ToClientPoint(TPoint screenPoint) {
    POINT p{screenPoint.X, screenPoint.Y};
    if (FControl)
        ScreenToClient(FControl->Handle(), &p);
    return TPoint{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)};
}

// Items are tried in collection order. The first one whose format is offered on global memory and
// whose effects overlap the source's becomes FActiveItem. With no such item, the result is ekNone.
TDropEffect TCustomOleDropTarget::NegotiateFormat(IDataObject *dataObject, DWORD keyState,
                                                  DWORD allowed) {
    const TDropEffects allowedSet = EffectToDropEffects(allowed);
    // Only HasFormat is used on this reader, so no medium is read or held.
    TDataObjectReader reader(dataObject);
    TDropEffect result = ekNone;
    for (int i = 0; i < FFormatItems->Count(); ++i) {
        TDFItem *item = FFormatItems->Items(i);
        if (!reader.HasFormat(item->ClipFormat()))
            continue;
        const TDropEffects common = item->DropEffects() * allowedSet;
        if (common.Empty())
            continue;
        // The key state's low byte picks the wished effect. If the item does not allow it, the
        // first allowed of copy, move and link is used. For example, if the keys ask for move, the
        // item allows copy and link, and the source allows link and move, the common set is only
        // link, so the result is link.
        result = KeyStateToDropEffect(static_cast<std::uint8_t>(keyState & 0xFF));
        if (!common.Contains(result)) {
            for (TDropEffect e : {ekCopy, ekMove, ekLink}) {
                if (common.Contains(e)) {
                    result = e;
                    break;
                }
            }
        }
        FActiveItem = item;
        break;
    }
    return result;
}

void TCustomOleDropTarget::RunDragEvents(ComPtr<IDataObject> dataObject, DWORD keyState,
                                         TPoint point, DWORD &effect, HRESULT &result,
                                         bool entering) {
    // Cleared first so that each enter and over negotiates afresh. With no match, no item event
    // runs and the effect becomes the one for ekNone.
    FActiveItem = nullptr;
    const TDropEffect chosen = NegotiateFormat(dataObject.Get(), keyState, effect);
    // Handlers see an effect already narrowed to the chosen one, and they may change it through
    // the context.
    effect = DropEffectsToEffect({chosen});

    TDragContext context;
    context.DataObject = std::move(dataObject);
    context.KeyState = keyState;
    context.ClientPoint = ToClientPoint(point);
    context.Effect = effect;
    context.Result = result;
    if (FActiveItem) {
        if (entering)
            FActiveItem->FireDragEnter(context);
        else
            FActiveItem->FireDragOver(context);
    }
    // The target's own event runs after the item's, so it sees what the item set and may override
    // it.
    const TOleDragEvent &event = entering ? OnDragEnter : OnDragOver;
    if (event)
        event(this, context);
    effect = context.Effect;
    result = context.Result;
}

void TCustomOleDropTarget::HandleDragEnter(IDataObject *dataObject, DWORD keyState, TPoint point,
                                           DWORD &effect, HRESULT &result) {
    RunDragEvents(ComPtr<IDataObject>(dataObject), keyState, point, effect, result, true);
}

void TCustomOleDropTarget::HandleDragOver(DWORD keyState, TPoint point, DWORD &effect,
                                          HRESULT &result) {
    // Over brings no data object with it, so the one the broker kept is used.
    RunDragEvents(ComPtr<IDataObject>::Adopt(FBroker->GetDataObject()), keyState, point, effect,
                  result, false);
}

void TCustomOleDropTarget::HandleDragLeave(HRESULT &result) {
    if (OnDragLeave)
        OnDragLeave(this, result);
}

void TCustomOleDropTarget::HandleDrop(IDataObject *, DWORD keyState, TPoint point, DWORD &effect,
                                      HRESULT &result) {
    // The data object parameter is not used; the broker's is. FActiveItem is the item chosen by
    // the last enter or over, and no new negotiation takes place.
    effect = FBroker->GetLastEffect();
    TDragContext context;
    context.DataObject = ComPtr<IDataObject>::Adopt(FBroker->GetDataObject());
    context.KeyState = keyState;
    context.ClientPoint = ToClientPoint(point);
    context.Effect = effect;
    context.Result = result;
    if (FActiveItem)
        FActiveItem->FireDrop(context);
    if (OnDrop)
        OnDrop(this, context);
    effect = context.Effect;
    result = context.Result;
}

// ---- File drop target -----------------------------------------------------------------------

TFileDropTarget::TFileDropTarget(TComponent *AOwner)
    : TCustomOleDropTarget(AOwner), FDroppedFiles(std::make_unique<TStringList>()) {
    // The clipboard format for this single item is looked up from its name only when
    // ResolveFormats runs, which happens in Loaded.
    FFileItem = FormatItems()->Add();
    FFileItem->SetDropEffects(FDropEffects);
    FFileItem->SetFormatName("CF_HDROP");
    FFileItem->OnDragEnter = [this](TObject *s, TDragContext &c) { ItemDragEnter(s, c); };
    FFileItem->OnDragOver = [this](TObject *s, TDragContext &c) { ItemDragOver(s, c); };
    FFileItem->OnDrop = [this](TObject *s, TDragContext &c) { ItemDrop(s, c); };
    // Leave is handled on the target rather than on the item, because no item event exists for it.
    OnDragLeave = [this](TObject *s, HRESULT &r) { TargetDragLeave(s, r); };
}

TFileDropTarget::~TFileDropTarget() {
    FDroppedFiles.reset();
}

// The value is kept on the target and copied to the item, whose effects are what NegotiateFormat
// reads.
void TFileDropTarget::SetDropEffects(TDropEffects value) {
    FDropEffects = value;
    FFileItem->SetDropEffects(value);
}

void TFileDropTarget::ItemDragEnter(TObject *, TDragContext &aContext) {
    if (OnFileDragEnter)
        OnFileDragEnter(this, aContext);
    // Records that a file drag entered, so a leave is reported only for drags that offered files.
    FDragging = true;
}

void TFileDropTarget::ItemDragOver(TObject *, TDragContext &aContext) {
    if (OnFileDragOver)
        OnFileDragOver(this, aContext);
}

void TFileDropTarget::TargetDragLeave(TObject *, HRESULT &aResult) {
    if (FDragging && OnFileDragLeave)
        OnFileDragLeave(this, aResult);
    // Cleared on every leave, whether or not files were being dragged.
    FDragging = false;
}

void TFileDropTarget::ItemDrop(TObject *, TDragContext &aContext) {
    // A drop ends the drag without raising the leave event.
    FDragging = false;
    {
        // The scoped reader is gone before OnFileDrop runs. The list is cleared first so it holds
        // only this drop's names. If ReadFileNames throws on a name the code page cannot hold,
        // OnFileDrop is not raised.
        TDataObjectReader reader(aContext.DataObject.Get());
        FDroppedFiles->Clear();
        reader.ReadFileNames(*FDroppedFiles);
    }
    if (OnFileDrop)
        OnFileDrop(this, aContext);
}
