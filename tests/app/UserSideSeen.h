// More of what the user sees of the window, for the tests of stopping runs, live output, the
// find bar and the history's recall: the title bar, the mouse pointer, a menu entry's grey, the
// view's characters as drawn, and the find bar's controls. Each build implements them on its own
// window system, beside UserSide.h's (qt/UserSideSeenQt.cpp, win32/UserSideSeenWin32.cpp).
#pragma once

#include "UserSide.h"
#include "forms/ComCtrls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace user {

// The text in the form's title bar, in the system's code page.
AnsiString WindowTitle(TForm *form);

// The mouse pointer's shapes the tests tell apart.
enum class TPointer {
    Arrow,
    IBeam,
    BusyWithWork, // the arrow with an hourglass: working, and still taking input
    Busy,         // the hourglass alone: taking no input
    Other,
};
// The pointer the window system shows while the mouse is over the middle of the control.
TPointer PointerOver(TWinControl *control);

// Whether the entry is greyed in its menu, as the menu shows it.
bool MenuEntryGreyed(TMenuItem *entry);

// The view's text as the window system draws it, in UTF-8: a character shown whole comes out
// whole, a byte drawn as a broken character comes out as U+FFFD.
std::string MemoTextShown(TMemo *memo);
// The look the view draws byte `pos` of its text in, read back from the view's own styles
// (colours as 0xRRGGBB, the view's own two included); none where the view draws no styles.
std::optional<TTextStyle> MemoLookAt(TMemo *memo, int pos);
// The view's own text and background colours (0xRRGGBB), where the view has styles.
std::optional<std::pair<std::int32_t, std::int32_t>> MemoPlainColours(TMemo *memo);
// Whether the view's caret lies inside the part of the text it shows.
bool MemoCaretInSight(TMemo *memo);

// Whether the control is on the screen: its window and every window it lies in are shown.
bool ControlShown(TWinControl *control);
// The text the label shows, in the system's code page.
AnsiString LabelText(TLabel *label);
// A click on the check box.
void ClickCheckBox(TCheckBox *box);

// The status bar as the window system shows it: its text, in the system's code page.
AnsiString StatusBarText(TStatusBar *bar);
#ifndef _WIN32
// What an assistive technology is told of the bar through Qt's accessibility: whether it is a
// status bar, its name, and the text it reads there. (On Windows the system's own accessibility
// object of the status bar control serves it; wine's oleacc has none to test.)
struct TAccessibleStatus {
    bool StatusBarRole = false;
    AnsiString Name;
    AnsiString Text;
};
TAccessibleStatus AccessibleStatus(TStatusBar *bar);
#endif

} // namespace user
