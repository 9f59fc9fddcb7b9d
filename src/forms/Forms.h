// Forms and the application object: building a form from its designed layout, showing and
// closing it, the main loop, and the error display every failure of an event handler ends in.
#pragma once

#include "Controls.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class TMainMenu;
class TApplication;

using TCloseQueryEvent = std::function<void(TObject *Sender, bool &CanClose)>;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// A window's outer rectangle in screen coordinates.
struct TWindowBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TWindowBounds &) const = default;
};

// The bounds a top-level window gets when `requested` are asked for on a screen whose work area
// (the screen without its panels) is `workArea`: no wider or taller than the work area, moved
// into it in a direction where it was cut down to the area's size, and moved so that its title
// bar can be reached: its top edge inside the work area with room for the bar below it, and at
// least TitleBarReach pixels of it across the area (the whole width of a narrower window). Any
// other position is kept as asked, even partly off the screen. So a settings file holding huge or
// far-away bounds can neither make the window take gigabytes nor put it where the user cannot
// reach it.
TWindowBounds FitToWorkArea(const TWindowBounds &requested, const TWindowBounds &workArea);
inline constexpr int TitleBarReach = 64;
inline constexpr int TitleBarHeight = 32;

// The pixels per inch of the screen the program runs on, as the window system scales layouts:
// the layouts of the forms are designed for 96 (Qt: always 96, as Qt scales by itself; Windows:
// the screen's own, for a program aware of the screen's density).
int ScreenPixelsPerInch();

// A top-level window with an optional menu bar. Its bounds are those of the outer frame, in
// screen coordinates.
class TForm : public TWinControl {
public:
    // Starts in the loading state: the constructor of a derived form creates the designed
    // components (owned by the form, so loading too); AfterConstruction then ends the loading.
    explicit TForm(TComponent *AOwner);
    ~TForm() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption);

    TMainMenu *Menu() const { return FMenu; }
    void SetMenu(TMainMenu *menu);

    // With key preview the form's OnKeyDown sees every key down meant for one of its controls
    // before that control does, and can take it (Key set to 0). Menu shortcuts come first still.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;

    // The designed layout scaled to the screen's density (ScaleBy, the form's own size too, when
    // the screen is not one of DesignPixelsPerInch), then Loaded() for every owned component in
    // creation order (and for the components those own, after their owner), then for the form
    // itself, then OnCreate. A failure in OnCreate goes to the error display and the start goes
    // on.
    virtual void AfterConstruction();
    static constexpr int DesignPixelsPerInch = 96;
    // The designed layout (made for DesignPixelsPerInch) made for a screen of `pixelsPerInch`:
    // the form's size, its controls and their fonts, all scaled by pixelsPerInch /
    // DesignPixelsPerInch. PixelsPerInch() follows by the same factor.
    void ScaleToDensity(int pixelsPerInch);
    // The screen under the window changed its density (the window went to another monitor, or
    // the user changed the monitor's scale): the controls and their fonts, made for
    // PixelsPerInch() now, are made for `pixelsPerInch`. The form's own bounds are left alone:
    // the window system suggests the window's new rectangle with the change, and the backend
    // gives the window that one.
    void ChangeDensity(int pixelsPerInch);
    // The density the layout and the fonts are made for now (DesignPixelsPerInch until scaled).
    int PixelsPerInch() const { return FPixelsPerInch; }
    // A length of the design (in pixels at DesignPixelsPerInch) at the form's density now.
    int ScaledToDensity(int designPixels) const;

    // Makes the form visible (OnShow runs as the window appears).
    void Show();
    // Asks the form to close: CloseQuery, and when it may close, hides it; closing the main
    // form ends the application's main loop. A failure in OnCloseQuery propagates.
    void Close();
    // OnCloseQuery with CanClose starting true; its answer.
    bool CloseQuery();

    // The control of this form that last received the keyboard focus, or null.
    TWinControl *ActiveControl() const { return FActiveControl; }

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetVisible(bool value) override;
    bool CanFocus() const override { return false; }

    void Notification(TComponent *AComponent, TOperation Operation) override;

    // Backend entry points.
    // A control of this form received the keyboard focus: CM_EXIT to the previous active
    // control, CM_ENTER to this one, when it is another one.
    void FocusEntered(TWinControl *control);
    // A control leaves the form or goes away.
    void ControlGone(TWinControl *control);
    // A key stroke anywhere in this form's window, before any control sees it: true when it is
    // the shortcut of an entry of the form's menu, which then runs (failures to the error
    // display) and the key goes no further. The modifier keys alone are no shortcut.
    bool IsShortCut(WORD Key, TShiftState Shift);
    // Moves the focus from `CurControl` to the next control of the tab order that takes it now
    // (the previous one when not `GoForward`), round the end; the first (last) when
    // `CurControl` is not in the order.
    void SelectNextControl(TWinControl *CurControl, bool GoForward);
    // The window has become visible (not minimized): OnShow, failures to the error display.
    void DoShow();

protected:
    void CreateHandle() override;

private:
    friend class TFormWindow;
    friend class TWinControl;
    void NativeSetCaption();
    // Gives the window the form's bounds (its outer frame's, in screen coordinates).
    void NativePlaceWindow();
    void NativeSetMenu();
    void LoadedTree(TComponent *c);

    AnsiString FCaption;
    TMainMenu *FMenu = nullptr;
    TWinControl *FActiveControl = nullptr;
    TWindowState FWindowState = wsNormal;
    bool FKeyPreview = false;
    int FPixelsPerInch = DesignPixelsPerInch;
};

// The form a control sits on (following the parents), or null.
TForm *GetParentForm(TControl *control);

// The program: owns the forms, runs the main loop, shows failures.
class TApplication : public TComponent {
public:
    // The newest application object becomes the global Application until it is destroyed.
    explicit TApplication(TComponent *AOwner = nullptr);
    // Destroys the forms; a toolkit application object created by Initialize goes with it.
    ~TApplication() override;

    // Creates the toolkit's application object unless one exists (so tests can make several
    // TApplication objects in turn on one QApplication) and sets the default title.
    void Initialize(int &argc, char **argv);

    // Creates a form owned by the application. `ref` refers to it before its OnCreate runs; the
    // first form created becomes the main form.
    template <class T> void CreateForm(T *&ref) {
        T *form = new T(this);
        ref = form;
        form->AfterConstruction();
        if (!FMainForm)
            FMainForm = form;
    }

    // Shows the main form (in the start state the platform asks for) and runs the main loop
    // until Terminate; then destroys the forms, as the end of the program would. The toolkit
    // application object made by Initialize lives on until this object goes.
    void Run();
    // Handles what is waiting and returns without waiting. Re-entry is allowed.
    void ProcessMessages();
    // The same, except the user's input (keys, mouse), which waits for the next turn of the
    // event loop: repaints and the window system's questions are answered in the middle of work
    // that no handler of the program may enter.
    void ProcessMessagesExceptInput();
    // Handles the window's messages as they come until one of `handles` is ready or `timeoutMs`
    // has passed, then returns (POSIX: descriptors, ready when they can be read or are at their
    // end; Windows: objects, ready when signalled). Re-entry is allowed.
    void WaitForHandles(const std::vector<std::intptr_t> &handles, int timeoutMs);
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // A request from outside to end the program (a termination signal): the main form is asked
    // to close as its close box asks it, a failure shown by the error display. A request that
    // comes while one is being handled (its error still on the screen) is dropped, so that
    // repeated requests do not stack one error over the other. False when there is no main form
    // to take the request. The close query runs with EndingFromOutside set.
    bool HandleCloseRequest();
    // The end of the user's session (log-off, shut-down) asks whether the program may end: the
    // main form's close query runs with EndingFromOutside set, a failure shown by the error
    // display. True unless the close query answered no.
    bool QueryEndSession();
    // True while the program is asked to end from outside (a termination signal, the end of the
    // user's session): the main form saves what it can, and what it fails at is logged rather
    // than keeping the program, and with it the end of the session, waiting.
    bool EndingFromOutside() const { return FEndingFromOutside; }

    const AnsiString &Title() const { return FTitle; }
    void SetTitle(const AnsiString &title) { FTitle = title; }

    TForm *MainForm() const { return FMainForm; }
    // The window state the main form starts in (Windows: from the process's start-up info).
    TWindowState StartState() const { return FStartState; }
    void SetStartState(TWindowState state) { FStartState = state; }

    // Runs `f` later, from the main loop (or the next ProcessMessages), with failures going to
    // the error display. For what must not happen inside a call from the system: an error box
    // raised inside a drop would keep the other program's drag waiting on it.
    void Queue(std::function<void()> f);

    // The error display for an exception that left an event handler.
    void HandleException(const std::exception &E);
    // What the error display shows of an exception: its message.
    static AnsiString MessageOf(const std::exception &E);
    // Stop icon, OK button, caption = Title(), text = ErrorDisplayText(message); modal. The
    // program goes on afterwards.
    void ShowException(const AnsiString &Message);
    // A message box with MB_* flags; returns the ID* of the button chosen. The text is a message
    // (UTF-8, as every message of the program), the caption is text of the system's code page
    // (the title: the executable's name or the current folder).
    int MessageBox(const AnsiString &Text, const AnsiString &Caption, unsigned Flags);

    void Notification(TComponent *AComponent, TOperation Operation) override;

    // The default title for an executable path: the file name without its folder and without
    // everything from its first ".", every character after the first lowered. The folder ends
    // at the last of `delimiters`, found character-wise.
    static AnsiString TitleFromExeName(const AnsiString &path,
                                       const AnsiString &delimiters = PathDelimiters(),
                                       TCodePageKind kind = SystemCodePageKind());

private:
    // Backend: what the toolkit keeps for the application object; made when the object is.
    struct TImpl;
    struct TImplDeleter {
        void operator()(TImpl *impl) const;
    };
    static TImpl *NewImpl();
    // Backend: the object goes; its forms go first (or are left to the process's end where the
    // toolkit is already gone), then what Initialize made.
    void NativeRelease();
    void NativeQueue(std::function<void()> f);
    void NativeInitialize(int &argc, char **argv);
    void NativeRun();
    void NativeQuit();
    void NativeFinalize();
    int NativeMessageBox(const AnsiString &Text, const AnsiString &Caption, unsigned Flags);

    std::unique_ptr<TImpl, TImplDeleter> FImpl;
    TApplication *FPrevious = nullptr;
    TForm *FMainForm = nullptr;
    AnsiString FTitle;
    bool FTerminated = false;
    bool FHandlingCloseRequest = false;
    bool FEndingFromOutside = false;
    TWindowState FStartState = wsNormal;
};

extern TApplication *Application;

// Runs `f`, handing any exception to the error display. Every place where the toolkit calls into
// the program goes through it, so no exception crosses the toolkit's event loop.
template <class F> void CallGuarded(F &&f) noexcept {
    try {
        f();
    } catch (const std::exception &e) {
        if (Application)
            Application->HandleException(e);
    } catch (...) {
        if (Application)
            Application->ShowException("Unknown exception");
    }
}
