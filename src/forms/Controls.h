// The component framework the program is designed on: ownership with removal notices,
// loading and design states, and controls whose messages pass through a replaceable handler.
#pragma once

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

    // The after-load hook: clears the loading state.
    virtual void Loaded();
    // Called when a component is inserted into or removed from this component's owner chain;
    // the default passes the notice on to every owned component.
    virtual void Notification(TComponent *AComponent, TOperation Operation);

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

// A control's message handler: a replaceable function object.
using TWndMethod = std::function<void(TMessage &Message)>;

class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
public:
    explicit TControl(TComponent *AOwner);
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

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);

protected:
    TWinControl *FParent = nullptr;
    TAlign FAlign = alNone;
    bool FVisible = true;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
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
using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;

// A control with a native window of its own, which can take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent *AOwner);
    ~TWinControl() override;

    // The native window, created now when it does not exist yet.
    HWND Handle();
    bool HandleAllocated() const;
    // Destroys the native window: WM_DESTROY passes through WindowProc first. A later Handle()
    // creates a new one.
    void DestroyHandle();

    void SetFocus();
    bool Focused() const;

    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int order);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // The backend's native window object; the backend decides what it is.
    struct TNative;
    TNative *Native() const { return FNative.get(); }

protected:
    // Creates the native window (backend).
    virtual void CreateHandle();
    std::unique_ptr<TNative> FNative;
    int FTabOrder = 0;
};
