// The component framework the program is designed on: ownership with removal notices,
// loading and design states, and controls whose messages pass through a replaceable handler.
// The native windows behind TWinControl are the backend's (qt/ now, win32/ later).
#pragma once

#include "Graphics.h"
#include "PlatformTypes.h"
#include "rtl/AnsiStrings.h"

#include <functional>
#include <memory>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;

enum TComponentStateFlag : unsigned {
    csLoading = 1,
    csDesigning = 2,
    csDestroying = 4,
};
using TComponentState = unsigned;

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
    // A component created with an owner is destroyed by it. It starts in the loading state
    // when its owner is loading.
    explicit TComponent(TComponent *AOwner);
    // Tells the owner (which passes the notice to its other components) that this component goes
    // away, then destroys the owned components, the newest first.
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    TComponent *Owner() const { return FOwner; }
    const AnsiString &Name() const { return FName; }
    void SetName(const AnsiString &name) { FName = name; }

    TComponentState ComponentState() const { return FComponentState; }
    // The loading state is set while a form builds its designed layout and cleared by Loaded().
    void SetLoading(bool value);
    // Design mode never happens at run time; tests may set it.
    void SetDesigning(bool value);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent *Components(int index) const { return FComponents[index]; }
    // Destroys the owned components now, the newest first.
    void DestroyComponents();

    // The after-load hook: clears the loading state.
    virtual void Loaded();
    // Called when a component is inserted into or removed from this component's owner chain;
    // the default passes the notice on to every owned component.
    virtual void Notification(TComponent *AComponent, TOperation Operation);

protected:
    // Lets go of the owned components without destroying them: at the end of the process, where
    // destroying them could reach into a toolkit that is already gone, they are left to the end.
    void AbandonComponents() { FComponents.clear(); }

private:
    void InsertComponent(TComponent *c);
    void RemoveComponent(TComponent *c);

    TComponent *FOwner = nullptr;
    AnsiString FName;
    TComponentState FComponentState = 0;
    std::vector<TComponent *> FComponents;
};

// One window message: its number, two parameters and the result a handler gives.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// The framework's own notices, delivered through WindowProc like window messages. CM_ENTER and
// CM_EXIT follow the form's active control: a window that loses and regains the activation
// keeps its active control, so they are not sent then.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ENTER = CM_BASE + 1;
constexpr UINT CM_EXIT = CM_BASE + 2;

// The layer's own key messages. They have numbers of their own, never a system's, because their
// parameters are not the system's: a native WM_KEYDOWN or WM_CHAR that reached WindowProc must
// not be taken for one of them (its LParam would be read as an address). Every key stroke reaches
// the focused control through TWinControl::KeyStroke, which delivers it as:
// - CN_KEYDOWN: WParam = virtual key, LParam = TShiftState. The control's WndProc runs
//   OnKeyDown and writes the key, possibly 0, back to WParam.
// - CN_CHAR: WParam = the character's first byte, LParam = address of a const AnsiString that
//   holds the whole character (all bytes of a multi-byte one). The control's WndProc runs the
//   character path (DoKeyPress).
// For both, the native control's own handling of the key follows only when the message reaches
// the control's WndProc and that sets Result to 1; a WindowProc that swallows the message
// therefore swallows the key.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_KEYDOWN = CN_BASE + 0x0100;
constexpr UINT CN_CHAR = CN_BASE + 0x0102;

// A control's message handler: a replaceable function object.
using TWndMethod = std::function<void(TMessage &Message)>;

class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
    // Leaves the parent.
    ~TControl() override;

    // Every message the backend delivers to this control passes through WindowProc, which
    // starts out as this control's own WndProc.
    TWndMethod WindowProc;
    // The control's own message handling.
    virtual void WndProc(TMessage &Message);
    // Sends a message through WindowProc and gives its result.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    TWinControl *Parent() const { return FParent; }
    virtual void SetParent(TWinControl *parent);

    // Position and size, relative to the parent's client area (a form's are screen coordinates
    // of its outer frame).
    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

    TAlign Align() const { return FAlign; }
    virtual void SetAlign(TAlign align);
    // Which edges of the parent the control keeps its distance to when the parent is resized
    // (default top and left).
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors anchors);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);

protected:
    TWinControl *FParent = nullptr;
    TAlign FAlign = alNone;
    TAnchors FAnchors = akLeft | akTop;
    bool FVisible = true;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    // Distances to the parent's right and bottom client edges, kept for akRight/akBottom.
    int FRightGap = -1, FBottomGap = -1;

    friend class TWinControl;
};

// Shift, Alt, Ctrl and the mouse buttons held during a key stroke.
enum TShiftStateFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = unsigned;

using TKeyEvent = std::function<void(TObject *Sender, WORD &Key, TShiftState Shift)>;

// The mouse pointer over a control: its own (crDefault: an arrow, an I-beam over text), or the
// arrow with an hourglass (crAppStart: the program is working and still takes the user's input,
// unlike the hourglass alone).
enum TCursor { crDefault, crAppStart };
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

// A control with a native window of its own, which can take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *AOwner);
    // Destroys the native window (WM_DESTROY through WindowProc first, the child windows'
    // before this one's) and lets go of the child controls.
    ~TWinControl() override;

    // The native window, created now when it does not exist yet (Qt: the QWidget*).
    HWND Handle();
    bool HandleAllocated() const;
    // Destroys the native window: the children's first, then WM_DESTROY passes through this
    // control's WindowProc and the window goes. A later Handle() creates a new one in the same
    // place, with the control's state carried over.
    void DestroyHandle();

    void SetParent(TWinControl *parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetAlign(TAlign align) override;
    void SetVisible(bool value) override;

    // The child controls, in the order they joined.
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl *Controls(int index) const { return FControls[index]; }

    // Scales the bounds of the child controls (and of theirs) and every font set of its own, this
    // control's included, by multiplier / divider: the designed layout on a screen of another
    // density.
    virtual void ScaleBy(int multiplier, int divider);

    // Size of the area the children are laid out in.
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    // Lays out the aligned and anchored children in the client area.
    virtual void AlignControls();

    // Paints the control now, not at the next turn of the event loop: for a change that must be
    // seen before work that keeps the program from returning there (a run's typed line).
    void Repaint();

    // Gives this control the keyboard focus, activating its window.
    void SetFocus();
    bool Focused() const;
    // Whether the control takes the focus now, as the Tab key looks for the next one: it can take
    // it, has a window, and it and every parent below the form are visible.
    bool CanTabTo() const;
    // Whether the control can take the focus at all (enabled, visible, not a container).
    virtual bool CanFocus() const { return true; }

    // The mouse pointer while it is over the control (its child windows included).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);

    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int order);
    // The controls inside this one that take the focus, in the order the Tab key visits them:
    // the children by tab order, each followed by what lies inside it.
    void GetTabOrderList(std::vector<TWinControl *> &list) const;

    // The font: the parent's until one is set.
    TFont Font() const;
    virtual void SetFont(const TFont &font);
    bool ParentFont() const { return FParentFont; }

    // What assistive technologies (screen readers) call the control.
    const AnsiString &AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const AnsiString &name);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // Default handling: CM_ENTER/CM_EXIT run OnEnter/OnExit, CN_KEYDOWN and CN_CHAR the key
    // paths below (see the delivery rules above).
    void WndProc(TMessage &Message) override;
    // The key-down path: OnKeyDown.
    virtual void DoKeyDown(WORD &Key, TShiftState Shift);
    // The character path for one whole character `ch` (1 to 4 bytes; "\r" for Enter, "\b" for
    // Backspace): OnKeyPress with its first byte, consumed when set to 0. Returns true when
    // the character is consumed, so that the native editing never sees it. A handler that
    // changes the byte to another non-zero value does not change what is inserted.
    virtual bool DoKeyPress(const AnsiString &ch);
    void DoEnter();
    void DoExit();

    // The backend's entry for one key stroke meant for this control, which has the keyboard
    // focus: `Key` the virtual key (0 when the system brings the character alone, after its own
    // key-down), `Shift` the modifiers held, `Character` the whole character the stroke types in
    // the program's bytes, as KeyCharacter gives it ("" for none). Everything the program does
    // with a key is decided here, so that both window systems do the same:
    // - the key down goes through DeliverKeyDown (the form's preview, then CN_KEYDOWN), the
    //   character through DeliverChar (CN_CHAR), even when the key down was taken;
    // - DEL (Ctrl+Backspace on some keyboards) is the native control's alone: the program's
    //   character path never sees it;
    // - a handler that fails ends the key: the error is shown, nothing more of the key is
    //   delivered (a character that the system brings after the failed key down included) and
    //   the native control does not see it;
    // - a handler that destroyed the control, or its window, ends the key as well;
    // - Tab and Shift+Tab that the handlers let through move the focus along the form's tab
    //   order (TForm::SelectNextControl), from every control; with Ctrl held they do not.
    // Menu shortcuts come before all this: the backend hands every key to TForm::IsShortCut
    // before any control sees it. Returns true when the native control may go on to handle the
    // key (and its character) itself; the control and its window then still exist. A control
    // that cannot take the focus takes no keys: true at once.
    bool KeyStroke(WORD &Key, TShiftState Shift, const AnsiString &Character);
    // The backend's notice that this control's window took the keyboard focus (true) or lost
    // it: WM_SETFOCUS or WM_KILLFOCUS through WindowProc and, on taking it, the form's active
    // control follows (CM_EXIT, CM_ENTER). Failures go to the error display.
    void FocusChanged(bool Entered);

    // The steps of a key stroke, for KeyStroke (and tests): CN_KEYDOWN (the key may be changed)
    // and CN_CHAR through WindowProc. Each returns true when the native control may go on to
    // handle the key or the character itself. A form that previews keys (TForm::KeyPreview)
    // sees the key down first, in its own OnKeyDown; a key it sets to 0 goes no further.
    bool DeliverKeyDown(WORD &Key, TShiftState Shift);
    bool DeliverChar(const AnsiString &ch);

    // The backend's native window object; the backend decides what it is.
    struct TNative;
    struct TNativeDeleter {
        void operator()(TNative *native) const;
    };
    TNative *Native() const { return FNative.get(); }

protected:
    // Creates the native window (backend); each kind of control creates its own.
    virtual void CreateHandle();
    // Called before the native window goes, so that a control can keep what lives only in the
    // window (texts, lists) for the next one; the backend calls RestoreNativeState once the next
    // window is complete (AttachNative).
    virtual void SaveNativeState() {}
    virtual void RestoreNativeState() {}
    std::unique_ptr<TNative, TNativeDeleter> FNative;
    int FTabOrder = 0;
    std::vector<TControl *> FControls;
    TFont FFont;
    bool FParentFont = true;
    bool FAligning = false;
    TCursor FCursor = crDefault;
    AnsiString FAccessibleName;
    // Outlives nothing: a key stroke's handlers may destroy the control, and KeyStroke looks at
    // a weak reference to this to know.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    // A handler failed at the key down that the system's character for it will follow.
    bool FKeyEnded = false;
    // Finishes a new native window that CreateHandle has put into FNative: hooks its events
    // (NativeBind), places it in the parent, applies bounds, visibility and font, creates the
    // child controls' windows, gives back the state kept from the previous window.
    void AttachNative();
    // Puts the native window into its parent's, with the control's bounds, visibility and place
    // in the tab order (a form's window stays a top-level one).
    void PlaceNative();

private:
    // Backend parts of the generic operations.
    static TNative *NewNative();
    // Makes the control hear the events of its new native window.
    void NativeBind();
    HWND NativeHandle() const;
    // Lets go of the native window and destroys it; the notices have been sent.
    void NativeDestroy();
    void NativeSetBounds();
    void NativeSetVisible();
    // Activates the control's window and gives the keyboard to the control; `byTab` when the Tab
    // key moves it there (a text field then selects its text, as the window system does).
    void NativeSetFocus(bool byTab = false);
    // Moves the native window into the parent's (PlaceNative does the rest).
    void NativeSetParent();
    void NativeApplyFont();
    void NativeApplyAccessibleName();
    void NativeTabOrderChanged();
    // Shows Cursor() over the control's window (at once, when the mouse is over it now).
    void NativeSetCursor();
    void InsertControl(TControl *c);
    void RemoveControl(TControl *c);
    bool RouteKeyStroke(WORD &Key, TShiftState Shift, const AnsiString &Character);
    friend class TControl;
    friend class TForm;
};

// The character a key stroke types, as the program's character path sees it, from the virtual
// key, the modifiers and the text the window system gives for the stroke (`Text`, one whole
// character or ""), as the keyboard driver of Windows makes it: Enter gives "\r", Backspace
// "\b" (with Ctrl DEL, "\x7f"), Tab "\t" (Shift+Tab too), Escape "\x1b",
// Delete nothing; Ctrl (without Alt) with a letter the control character (Ctrl+A is "\x01"),
// and Ctrl with any other key nothing; otherwise `Text`.
AnsiString KeyCharacter(WORD Key, TShiftState Shift, const AnsiString &Text);

// The control that has the keyboard focus in the application, or null (backend).
TWinControl *FindFocusedControl();

// value * multiplier / divider rounded to the nearest integer (halves away from zero), as a
// layout scales from one screen density to another; `value` itself when divider is 0.
int MulDivRounded(int value, int multiplier, int divider);
