// The toolkit-independent part of the component framework: ownership, notices, states and
// the message path of a control. The native windows are the backend's (qt/, win32/).
#include "Controls.h"
#include "Forms.h"

#include <algorithm>
#include <exception>
#include <utility>

TComponent::TComponent(TComponent *AOwner) {
    if (AOwner) {
        if (AOwner->FComponentState & csLoading)
            FComponentState |= csLoading;
        if (AOwner->FComponentState & csDesigning)
            FComponentState |= csDesigning;
        AOwner->InsertComponent(this);
    }
}

TComponent::~TComponent() {
    FComponentState |= csDestroying;
    if (FOwner)
        FOwner->RemoveComponent(this);
    // The newest first, so that a component never outlives one created before it by the same
    // owner. Each one removes itself from the list as it goes.
    DestroyComponents();
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent *c = FComponents.back();
        delete c;
    }
}

void TComponent::SetLoading(bool value) {
    if (value)
        FComponentState |= csLoading;
    else
        FComponentState &= ~csLoading;
}

void TComponent::SetDesigning(bool value) {
    if (value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~csDesigning;
}

void TComponent::Loaded() {
    FComponentState &= ~csLoading;
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation) {
    // A copy: a component may remove others while it hears of a removal.
    std::vector<TComponent *> owned = FComponents;
    for (TComponent *c : owned) {
        if (std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(AComponent, Operation);
    }
}

void TComponent::InsertComponent(TComponent *c) {
    FComponents.push_back(c);
    c->FOwner = this;
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent *c) {
    Notification(c, opRemove);
    auto it = std::find(FComponents.begin(), FComponents.end(), c);
    if (it != FComponents.end())
        FComponents.erase(it);
    c->FOwner = nullptr;
}

TControl::TControl(TComponent *AOwner) : TComponent(AOwner) {
    WindowProc = [this](TMessage &m) { WndProc(m); };
}

TControl::~TControl() {
    if (FParent)
        FParent->RemoveControl(this);
}

void TControl::WndProc(TMessage &) {}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    if (WindowProc)
        WindowProc(m);
    return m.Result;
}

void TControl::SetParent(TWinControl *parent) {
    if (parent == FParent)
        return;
    if (FParent)
        FParent->RemoveControl(this);
    FParent = parent;
    if (FParent)
        FParent->InsertControl(this);
}

int TControl::Left() const {
    return FLeft;
}
int TControl::Top() const {
    return FTop;
}
int TControl::Width() const {
    return FWidth;
}
int TControl::Height() const {
    return FHeight;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    FWidth = width < 0 ? 0 : width;
    FHeight = height < 0 ? 0 : height;
    // Anchored edges keep the distances they have now.
    if (FParent && !FParent->FAligning) {
        const int cw = FParent->ClientWidth(), ch = FParent->ClientHeight();
        FRightGap = cw > 0 ? cw - (FLeft + FWidth) : -1;
        FBottomGap = ch > 0 ? ch - (FTop + FHeight) : -1;
    }
}

void TControl::SetAlign(TAlign align) {
    FAlign = align;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetAnchors(TAnchors anchors) {
    FAnchors = anchors;
    if (FParent) {
        const int cw = FParent->ClientWidth(), ch = FParent->ClientHeight();
        FRightGap = cw > 0 ? cw - (FLeft + FWidth) : -1;
        FBottomGap = ch > 0 ? ch - (FTop + FHeight) : -1;
    }
}

void TControl::SetVisible(bool value) {
    FVisible = value;
    if (FParent)
        FParent->AlignControls();
}

// TWinControl: the parts that do not depend on the toolkit.

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner), FNative(NewNative()) {}

TWinControl::~TWinControl() {
    // The form must not keep this control as its active control. (TControl's destructor, which
    // takes the control out of its parent, no longer sees a TWinControl.)
    if (TForm *form = GetParentForm(this); form && form != this)
        form->ControlGone(this);
    DestroyHandle();
    for (TControl *c : FControls)
        c->FParent = nullptr;
    FControls.clear();
}

HWND TWinControl::Handle() {
    if (!HandleAllocated())
        CreateHandle();
    return NativeHandle();
}

void TWinControl::DestroyHandle() {
    if (!HandleAllocated())
        return;
    // The children's windows live inside this one: they go first, each with its notice.
    for (TControl *c : std::vector<TControl *>(FControls))
        if (auto *child = dynamic_cast<TWinControl *>(c))
            child->DestroyHandle();
    // What lives only in the window is kept for the next one, while the window still exists.
    SaveNativeState();
    // WM_DESTROY passes through WindowProc once, while the window can still be asked about.
    Perform(WM_DESTROY);
    NativeDestroy();
}

void TWinControl::AttachNative() {
    NativeBind();
    PlaceNative();
    NativeApplyFont();
    NativeApplyAccessibleName();
    // The children's windows live inside this one.
    for (TControl *c : std::vector<TControl *>(FControls))
        if (auto *child = dynamic_cast<TWinControl *>(c))
            child->Handle();
    NativeTabOrderChanged();
    NativeSetCursor();
    RestoreNativeState();
}

void TWinControl::SetAccessibleName(const AnsiString &name) {
    FAccessibleName = name;
    if (HandleAllocated())
        NativeApplyAccessibleName();
}

void TWinControl::SetFocus() {
    NativeSetFocus(false);
    if (!Focused()) {
        // A window that is not shown takes the focus only when it is activated; the form's
        // active control changes now all the same, as it does on a shown one.
        if (TForm *form = GetParentForm(this))
            form->FocusEntered(this);
    }
}

void TWinControl::PlaceNative() {
    // A form's window stays a top-level one.
    if (!HandleAllocated() || dynamic_cast<TForm *>(this))
        return;
    NativeSetParent();
    NativeSetBounds();
    NativeSetVisible();
    NativeTabOrderChanged();
}

bool TWinControl::DeliverKeyDown(WORD &Key, TShiftState Shift) {
    if (TForm *form = GetParentForm(this); form && form != this && form->KeyPreview()) {
        form->DoKeyDown(Key, Shift);
        if (Key == 0)
            return false;
    }
    TMessage m{CN_KEYDOWN, Key, static_cast<LPARAM>(Shift), 0};
    if (WindowProc)
        WindowProc(m);
    Key = static_cast<WORD>(m.WParam);
    return m.Result == 1 && Key != 0;
}

bool TWinControl::DeliverChar(const AnsiString &ch) {
    if (ch.empty())
        return true;
    TMessage m{CN_CHAR, static_cast<unsigned char>(ch[0]), reinterpret_cast<LPARAM>(&ch), 0};
    if (WindowProc)
        WindowProc(m);
    return m.Result == 1;
}

bool TWinControl::KeyStroke(WORD &Key, TShiftState Shift, const AnsiString &Character) {
    if (!CanFocus())
        return true;
    // The system brings the character of a key down apart, after it: a key whose key down
    // failed has ended, and its character goes nowhere. Any other key down starts a new key.
    if (Key != 0)
        FKeyEnded = false;
    else if (std::exchange(FKeyEnded, false))
        return false;
    const std::weak_ptr<int> alive = FAlive;
    try {
        return RouteKeyStroke(Key, Shift, Character);
    } catch (...) {
        // A handler failed: the key has ended, the rest of it (a character to come) included.
        // Marked before the error is shown: the error box's own loop may bring that character.
        if (!alive.expired() && Key != 0 && Character.empty())
            FKeyEnded = true;
        CallGuarded([error = std::current_exception()] { std::rethrow_exception(error); });
        return false;
    }
}

bool TWinControl::RouteKeyStroke(WORD &Key, TShiftState Shift, const AnsiString &Character) {
    const std::weak_ptr<int> alive = FAlive;
    const HWND window = NativeHandle();
    // A handler may have destroyed the control, or its window (a new one is not the one the
    // key came to).
    const auto stillHere = [&] {
        return !alive.expired() && HandleAllocated() && NativeHandle() == window;
    };
    bool goOn = true;
    if (Key != 0) {
        if (!DeliverKeyDown(Key, Shift))
            goOn = false;
        if (!stillHere())
            return false;
    }
    if (!Character.empty() && Character != "\x7f") {
        if (!DeliverChar(Character))
            goOn = false;
        if (!stillHere())
            return false;
    }
    if (goOn && Character == "\t" && !(Shift & ssCtrl)) {
        if (TForm *form = GetParentForm(this))
            form->SelectNextControl(this, !(Shift & ssShift));
        return false;
    }
    return goOn;
}

void TWinControl::FocusChanged(bool Entered) {
    CallGuarded([&] {
        if (!Entered) {
            Perform(WM_KILLFOCUS);
            return;
        }
        Perform(WM_SETFOCUS);
        if (TForm *form = GetParentForm(this))
            form->FocusEntered(this);
    });
}

bool TWinControl::CanTabTo() const {
    if (!CanFocus() || !HandleAllocated())
        return false;
    for (const TControl *c = this; c && !dynamic_cast<const TForm *>(c); c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

AnsiString KeyCharacter(WORD Key, TShiftState Shift, const AnsiString &Text) {
    switch (Key) {
    case VK_RETURN:
        return "\r";
    case VK_BACK:
        // Ctrl+Backspace types DEL, which only the native control uses (a word back).
        return (Shift & ssCtrl) && !(Shift & ssAlt) ? "\x7f" : "\b";
    case VK_TAB:
        return "\t";
    case VK_ESCAPE:
        return "\x1b";
    case VK_DELETE:
        return "";
    default:
        break;
    }
    if ((Shift & ssCtrl) && !(Shift & ssAlt)) {
        if (Key >= 'A' && Key <= 'Z')
            return AnsiString(1, static_cast<char>(Key - 'A' + 1));
        return "";
    }
    return Text;
}

void TWinControl::InsertControl(TControl *c) {
    FControls.push_back(c);
    if (auto *w = dynamic_cast<TWinControl *>(c)) {
        int siblings = 0;
        for (TControl *o : FControls)
            if (o != c && dynamic_cast<TWinControl *>(o))
                ++siblings;
        w->FTabOrder = siblings;
    }
}

void TWinControl::RemoveControl(TControl *c) {
    auto it = std::find(FControls.begin(), FControls.end(), c);
    if (it != FControls.end())
        FControls.erase(it);
    if (auto *w = dynamic_cast<TWinControl *>(c))
        if (TForm *form = GetParentForm(this))
            form->ControlGone(w);
}

void TWinControl::SetParent(TWinControl *parent) {
    if (parent == FParent)
        return;
    // Leaving the form: it must not keep this control as its active control.
    if (TForm *form = GetParentForm(this))
        form->ControlGone(this);
    TControl::SetParent(parent);
    PlaceNative();
    if (FParent)
        FParent->AlignControls();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    NativeSetBounds();
    AlignControls();
}

void TWinControl::SetAlign(TAlign align) {
    TControl::SetAlign(align);
}

void TWinControl::SetVisible(bool value) {
    FVisible = value;
    NativeSetVisible();
    if (FParent)
        FParent->AlignControls();
}

void TWinControl::SetCursor(TCursor cursor) {
    FCursor = cursor;
    NativeSetCursor();
}

void TWinControl::SetTabOrder(int order) {
    FTabOrder = order;
    NativeTabOrderChanged();
}

void TWinControl::GetTabOrderList(std::vector<TWinControl *> &list) const {
    std::vector<TWinControl *> children;
    for (TControl *c : FControls)
        if (auto *w = dynamic_cast<TWinControl *>(c))
            children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](TWinControl *a, TWinControl *b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl *c : children) {
        if (c->CanFocus())
            list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TFont TWinControl::Font() const {
    if (FParentFont && FParent)
        return FParent->Font();
    return FFont;
}

void TWinControl::SetFont(const TFont &font) {
    FFont = font;
    FParentFont = false;
    NativeApplyFont();
}

int MulDivRounded(int value, int multiplier, int divider) {
    if (divider == 0)
        return value;
    // In 64 bits, so that no product overflows; halves away from zero.
    long long wide = static_cast<long long>(value) * multiplier;
    long long by = divider;
    if (by < 0) {
        wide = -wide;
        by = -by;
    }
    return static_cast<int>((wide >= 0 ? wide + by / 2 : wide - by / 2) / by);
}

namespace {
int Scaled(int value, int multiplier, int divider) {
    return MulDivRounded(value, multiplier, divider);
}
} // namespace

void TWinControl::ScaleBy(int multiplier, int divider) {
    if (multiplier == divider || divider == 0)
        return;
    if (!FParentFont) {
        TFont font = FFont;
        font.Height = Scaled(font.Height, multiplier, divider);
        SetFont(font);
    }
    for (TControl *c : std::vector<TControl *>(FControls)) {
        // The distances of anchored edges scale with the rest: they are kept as they were, scaled,
        // not measured again against a parent that has not grown yet.
        const int rightGap = c->FRightGap, bottomGap = c->FBottomGap;
        c->SetBounds(Scaled(c->FLeft, multiplier, divider), Scaled(c->FTop, multiplier, divider),
                     Scaled(c->FWidth, multiplier, divider),
                     Scaled(c->FHeight, multiplier, divider));
        c->FRightGap = rightGap >= 0 ? Scaled(rightGap, multiplier, divider) : -1;
        c->FBottomGap = bottomGap >= 0 ? Scaled(bottomGap, multiplier, divider) : -1;
        if (auto *w = dynamic_cast<TWinControl *>(c))
            w->ScaleBy(multiplier, divider);
    }
    // Aligned and anchored children follow this control's new size.
    AlignControls();
}

void TWinControl::AlignControls() {
    if (FAligning)
        return;
    FAligning = true;
    int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
    // The edges first, in the order top, bottom, left, right; the client area takes the rest.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl *c : std::vector<TControl *>(FControls)) {
            if (c->FAlign != pass || !c->FVisible)
                continue;
            const int w = c->FWidth, h = c->FHeight;
            switch (pass) {
            case alTop:
                c->SetBounds(l, t, r - l, h);
                t += h;
                break;
            case alBottom:
                c->SetBounds(l, b - h, r - l, h);
                b -= h;
                break;
            case alLeft:
                c->SetBounds(l, t, w, b - t);
                l += w;
                break;
            case alRight:
                c->SetBounds(r - w, t, w, b - t);
                r -= w;
                break;
            default:
                c->SetBounds(l, t, r - l, b - t);
                break;
            }
        }
    }
    // Controls anchored to the right or bottom edge keep their distance to it.
    const int cw = ClientWidth(), ch = ClientHeight();
    for (TControl *c : std::vector<TControl *>(FControls)) {
        if (c->FAlign != alNone)
            continue;
        int left = c->FLeft, top = c->FTop, width = c->FWidth, height = c->FHeight;
        bool moved = false;
        if ((c->FAnchors & akRight) && c->FRightGap >= 0 && cw > 0) {
            if (c->FAnchors & akLeft)
                width = cw - c->FRightGap - left;
            else
                left = cw - c->FRightGap - width;
            moved = true;
        }
        if ((c->FAnchors & akBottom) && c->FBottomGap >= 0 && ch > 0) {
            if (c->FAnchors & akTop)
                height = ch - c->FBottomGap - top;
            else
                top = ch - c->FBottomGap - height;
            moved = true;
        }
        if (moved &&
            (left != c->FLeft || top != c->FTop || width != c->FWidth || height != c->FHeight))
            c->SetBounds(left, top, width, height);
    }
    FAligning = false;
}

void TWinControl::WndProc(TMessage &Message) {
    switch (Message.Msg) {
    case CM_ENTER:
        DoEnter();
        break;
    case CM_EXIT:
        DoExit();
        break;
    case CN_KEYDOWN: {
        WORD key = static_cast<WORD>(Message.WParam);
        DoKeyDown(key, static_cast<TShiftState>(Message.LParam));
        Message.WParam = key;
        Message.Result = 1;
        break;
    }
    case CN_CHAR: {
        const AnsiString single(1, static_cast<char>(Message.WParam));
        const AnsiString &ch =
            Message.LParam ? *reinterpret_cast<const AnsiString *>(Message.LParam) : single;
        Message.Result = DoKeyPress(ch) ? 0 : 1;
        break;
    }
    default:
        TControl::WndProc(Message);
        break;
    }
}

void TWinControl::DoKeyDown(WORD &Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

bool TWinControl::DoKeyPress(const AnsiString &ch) {
    if (ch.empty())
        return true;
    if (OnKeyPress) {
        char key = ch[0];
        OnKeyPress(this, key);
        if (key == 0)
            return true;
    }
    return false;
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}
