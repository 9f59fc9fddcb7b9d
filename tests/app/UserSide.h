// The user in front of the main window: what a person does to it (keys, clicks, menus, the
// answers to message boxes and to the save dialog) and what the window system shows them. The
// window tests speak to the program through the forms layer and through these functions only,
// so that one set of tests serves both builds; each build implements them on its own window
// system (qt/: Qt's test events on the offscreen platform; win32/: the system's input and
// dialogs).
//
// Every action returns once the window has handled it. Texts handed in and read back are in
// the system's code page, as the tests' own texts are (common/NativeText.h).
#pragma once

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

#include <functional>
#include <memory>
#include <vector>

namespace user {

// Before anything else in the test program: what the window system of the tests needs (Qt:
// the offscreen platform unless another one is asked for).
void PrepareProcess();

// ---- Events and time ------------------------------------------------------------------------

// Lets the window handle what is waiting for it, without waiting for more.
void ProcessEvents();
// Handles the window's events until `condition` holds or `timeoutMs` milliseconds have passed;
// the condition's last answer.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);

// Calls `action` from the window's own event handling every `intervalMs` milliseconds (0: on
// every pass through the events) until the object goes. This is how a test acts while the
// program is busy, as a user does during a run: the runner's wait serves the window's events.
class TWindowTimer {
public:
    TWindowTimer(int intervalMs, std::function<void()> action);
    ~TWindowTimer();
    TWindowTimer(const TWindowTimer &) = delete;
    TWindowTimer &operator=(const TWindowTimer &) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// ---- Keyboard and mouse ---------------------------------------------------------------------

// Types the characters of `text`, one key stroke each, into whatever has the keyboard focus.
void TypeText(const AnsiString &text);
// Presses and releases `key` (a VK_ code; 'A' to 'Z' for the letter keys) with the Shift, Ctrl
// and Alt keys of `shift` held, where the keyboard focus is (the active window when no control
// has it).
void PressKey(WORD key, TShiftState shift = 0);
// A left click in the middle of the button.
void ClickButton(TButton *button);
// A click on the close box in the form's title bar.
void ClickCloseBox(TForm *form);
// Opens the menu that holds `entry` from the form's menu bar, as a click on its title does (so
// the menu's popup handling runs), and clicks `entry` in it.
void ChooseMenuEntry(TMenuItem *entry);
// Opens `menu`, a menu of the form's menu bar, as a click on its title does, and closes it
// again with Escape without choosing anything.
void OpenAndCloseMenu(TMenuItem *menu);
// Drops down the box's list from the keyboard, moves the highlight to entry `index` with the
// arrow keys and closes the list, keeping the entry, as the window system's list does it: Enter
// in Qt's list; F4 on Windows, whose list leaves the keyboard with the box (so that Enter there
// runs the line).
void ChooseFromDropDown(TComboBox *box, int index);

// ---- Dialogs --------------------------------------------------------------------------------

// A message box as the user saw it.
struct TShownBox {
    AnsiString Title;
    AnsiString Text;
    bool StopIcon = false; // the stop (error) icon
    bool OnlyOk = false;   // a single button, OK
};

// While it lives, answers every message box with OK as soon as it appears, and keeps what each
// one showed.
class TMessageBoxWatcher {
public:
    TMessageBoxWatcher();
    ~TMessageBoxWatcher();
    TMessageBoxWatcher(const TMessageBoxWatcher &) = delete;
    TMessageBoxWatcher &operator=(const TMessageBoxWatcher &) = delete;

    // The boxes answered so far, the first first.
    std::vector<TShownBox> Shown() const;
    void Clear();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// While it lives, answers the next save dialog that appears: types `fileName` into its name
// field and confirms, or cancels it when `fileName` is empty.
class TSaveDialogAnswer {
public:
    explicit TSaveDialogAnswer(const AnsiString &fileName);
    ~TSaveDialogAnswer();
    TSaveDialogAnswer(const TSaveDialogAnswer &) = delete;
    TSaveDialogAnswer &operator=(const TSaveDialogAnswer &) = delete;

    // Whether the dialog has appeared and been answered.
    bool Seen() const;
    // The folder the dialog showed when it appeared.
    AnsiString FolderShown() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// ---- What the window system shows -----------------------------------------------------------

// Whether the form's window is on the screen (shown, not hidden).
bool WindowShown(TForm *form);
// Whether the control's window (or the edit field inside it) has the keyboard focus.
bool HasKeyboardFocus(TWinControl *control);
// The form's outer rectangle on the screen, frame included.
TWindowBounds OuterBounds(TForm *form);
// The work area of the primary screen (the screen without its panels).
TWindowBounds WorkArea();
// The text on the button.
AnsiString ButtonText(TButton *button);

// One entry of a menu: its caption, followed by a tab and the shortcut's name when it has one.
struct TShownMenuEntry {
    AnsiString Text;
    bool Separator = false;
};
struct TShownMenu {
    AnsiString Title;
    std::vector<TShownMenuEntry> Entries;
};
// The form's menu bar: its menus from left to right.
std::vector<TShownMenu> MenuBar(TForm *form);

// The output view as its window has it: whether long lines wrap, which scroll bars it has, and
// how many lines it holds.
bool MemoWordWrap(TMemo *memo);
TScrollStyle MemoScrollBars(TMemo *memo);
int MemoLineCount(TMemo *memo);
// How many entries the box's drop-down list shows at most without scrolling.
int DropDownRows(TComboBox *box);

} // namespace user
