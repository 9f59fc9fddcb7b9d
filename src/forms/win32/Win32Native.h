// What the Win32 backend keeps behind a control, and the conversions it makes at the window
// boundary: windows are Unicode windows; the program's own fixed texts (UTF-8) and the user's
// text (bytes of the ANSI code page) are turned into UTF-16 and back here, positions included.
#pragma once

#include "forms/Controls.h"
#include "forms/Menus.h"

#include <functional>
#include <string>
#include <string_view>

// A window's device context (the screen's for no window), given back when it goes, on every way
// out of the function that asked for it.
class TWindowDC {
public:
    explicit TWindowDC(HWND hwnd = nullptr) : FWindow(hwnd), FDC(::GetDC(hwnd)) {}
    TWindowDC(const TWindowDC &) = delete;
    TWindowDC &operator=(const TWindowDC &) = delete;
    ~TWindowDC() {
        if (FDC)
            ::ReleaseDC(FWindow, FDC);
    }
    HDC Get() const { return FDC; }

private:
    HWND FWindow;
    HDC FDC;
};

// The painting of a window in answer to WM_PAINT: BeginPaint, and EndPaint when it goes.
class TPaintDC {
public:
    explicit TPaintDC(HWND hwnd) : FWindow(hwnd), FDC(::BeginPaint(hwnd, &FPaint)) {}
    TPaintDC(const TPaintDC &) = delete;
    TPaintDC &operator=(const TPaintDC &) = delete;
    ~TPaintDC() { ::EndPaint(FWindow, &FPaint); }
    HDC Get() const { return FDC; }

private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
    HDC FDC;
};

struct TWinControl::TNative {
    // The control's window; destroyed by DestroyHandle.
    HWND hwnd = nullptr;
    // A window inside `hwnd` that takes the keyboard itself (a combo box's edit field).
    HWND keyTarget = nullptr;
    // Kind-specific handling of a key after the program's own (OnKeyDown) let it through:
    // true eats the key. The same for a character after OnKeyPress let it through.
    std::function<bool(WORD key)> keyHook;
    std::function<bool(wchar_t ch)> charHook;
    // Kind-specific handling of any message before the common one; true when it was handled,
    // with its result.
    std::function<bool(UINT msg, WPARAM wp, LPARAM lp, LRESULT &result)> messageHook;
    // A notification (WM_COMMAND) the control sent to its parent.
    std::function<void(WORD code)> commandHook;
    // The first half of a character outside the basic plane, until its second half arrives.
    wchar_t pendingHighSurrogate = 0;
    // A form shown minimized: OnShow waits until the window is first restored.
    bool showPending = false;
    // The memo's drawing is held off while appended pieces go in (NativeShowAppended brings it
    // back).
    bool redrawHeld = false;
    // The memo's document keeps a style for each byte (it does from the first coloured text on).
    bool styledDocument = false;
};

struct TMenuItem::TNative {
    // The command id of the entry (WM_COMMAND), unique in the program.
    UINT id = 0;
    // The menu that shows this entry, once it is shown in one.
    HMENU owner = nullptr;
    // The entry's own menu, once it has sub-entries (the menu bar for the root of a TMainMenu).
    HMENU sub = nullptr;
    ~TNative();
};

namespace w32 {

// UTF-16 of the program's messages and fixed texts (UTF-8).
std::wstring WideFromUtf8(std::string_view s);
// UTF-16 of text in the system's ANSI code page (the user's text, paths).
std::wstring WideFromAnsi(std::string_view s);
// Back to the ANSI code page (AnsiFromWideChecked: no look-alikes); `exact` (when given) tells
// whether every character had an exact byte form, `unheld` names the first that had none (0 when
// every one had).
AnsiString AnsiFromWide(std::wstring_view s, bool *exact = nullptr);
AnsiString AnsiFromWide(std::wstring_view s, char32_t &unheld);
// Number of ANSI bytes of a piece of UTF-16 text.
int AnsiLength(std::wstring_view s);
// The UTF-16 position whose ANSI byte offset is `bytes`, rounded down to a character's start.
int WidePosFromBytes(std::wstring_view s, int bytes);

// The window that takes the keyboard for a control: a combo box's edit field, else its window.
inline HWND FocusWindowOf(const TWinControl::TNative *n) {
    return n->keyTarget ? n->keyTarget : n->hwnd;
}

// A window's whole text.
std::wstring WindowText(HWND hwnd);

// The control a window belongs to (the window or the nearest parent that is a control's); null
// for windows of their own that are not a control's (dialogs, message boxes).
TWinControl *ControlOf(HWND hwnd);
// The window of a control, created when needed.
inline HWND HwndOf(TWinControl *c) {
    return c->Handle();
}
// Makes `hwnd` a window of `control`: its messages reach the control (subclassing it).
void Bind(HWND hwnd, TWinControl *control);
// The window a new control's window goes into: its parent's (created first when needed), or the
// hidden parking window while it has no parent. Creating the parent may create this control's
// window as well (a parent creates its children's): the caller checks HandleAllocated after.
HWND ParentWindowFor(TWinControl *control);
// A child window of a control, at the control's bounds, shown when the control is visible.
HWND CreateControlWindow(TWinControl *control, HWND parent, const wchar_t *windowClass,
                         const std::wstring &text, DWORD style, DWORD exStyle = 0);

// The density of the monitor a window is on, as a program aware of each monitor's density sees
// it; 0 where the system has no function to say it (before Windows 10: there the window learns
// of another density from WM_DPICHANGED alone).
int WindowDpi(HWND hwnd);

// The modifier keys held now (as the keyboard state of the message being handled).
TShiftState ShiftNow();

// The module's window classes: the form and the plain containers (panels, the cool bar).
extern const wchar_t *const FormClass;
extern const wchar_t *const PanelClass;
extern const wchar_t *const CoolBarClass;
void RegisterClasses();
HINSTANCE Instance();
// A hidden window that holds controls created before they have a parent, and the
// application's own messages.
HWND ParkingWindow();

// The font for a form's font: a face that is not installed is replaced by an installed one of
// the same pitch that can draw Japanese, at the same pixel height. Kept for the program's life.
HFONT FontFor(const TFont &font);

// A key message of the message loop that is a shortcut of the menu of the form it is for: the
// menu entry runs, and the key goes no further. True when it was one.
bool HandleMenuShortcut(const MSG &msg);
// The menu bar of a TMainMenu's root entry, made when it is first asked for.
HMENU MenuBarOf(TMenuItem *root);
// Sends a menu command (WM_COMMAND from a menu) to the entry with that id.
bool DispatchMenuCommand(UINT id);
// The menu that opens (WM_INITMENUPOPUP): its entry's popup handling.
void MenuPopup(HMENU menu);

// The message pump's part in every loop (main loop, ProcessMessages): shortcuts first, then the
// usual translation and dispatch.
void PumpOne(MSG &msg);

} // namespace w32
