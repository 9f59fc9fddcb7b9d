// The keyboard and the error display of the forms tests that run on both builds: real key
// strokes into the real widgets of the build's window system (qt/: Qt's key events on the
// offscreen platform; win32/: the messages a keyboard gives the thread, under wine, through the
// program's own message pump), and error boxes answered as a user answers them.
#pragma once

#include "forms/Controls.h"

#include <functional>
#include <memory>
#include <vector>

namespace keyside {

// Handles what is waiting for the window, without waiting for more.
void ProcessEvents();
// Handles the window's events until `condition` holds or `timeoutMs` milliseconds have passed;
// the condition's last answer.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs);

// Presses and releases `key` (a VK_ code; 'A' to 'Z' for the letter keys) with the Shift, Ctrl
// and Alt keys of `shift` held, where the keyboard focus is, and returns once the window has
// handled it. The focused window may go while the key is down (a handler may destroy it).
void PressKey(WORD key, TShiftState shift = 0);

// Types one character that comes without a key of its own (as an input method, or a keyboard
// driver's own translation, hands it over), where the keyboard focus is.
void TypeAlone(char16_t ch);

// Whether the window system's keyboard focus is in the control's window (not the layer's idea).
bool HasKeyboardFocus(TWinControl *control);

// While it lives, every error box the program shows is read and closed with its OK button;
// Texts() are their texts, in the order they came.
class TErrorBoxes {
public:
    TErrorBoxes();
    ~TErrorBoxes();
    TErrorBoxes(const TErrorBoxes &) = delete;
    TErrorBoxes &operator=(const TErrorBoxes &) = delete;
    std::vector<AnsiString> Texts() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace keyside
