// What the Qt backend keeps behind a control, and the conversions it makes at the widget
// boundary: UTF-8 bytes and byte positions <-> QString and character positions, keys, fonts.
#pragma once

#include "forms/Controls.h"
#include "forms/Menus.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>

namespace qtb {
class TControlFilter;
}

struct TWinControl::TNative {
    // The control's widget (the HWND); deleted by DestroyHandle.
    QPointer<QWidget> widget;
    // Where child controls go (the widget itself, or a form's central widget).
    QPointer<QWidget> client;
    // A widget inside `widget` that receives keys itself (a combo box's line edit).
    QPointer<QWidget> keyTarget;
    // Kind-specific handling of a key after the program's own (OnKeyDown, OnKeyPress) let it
    // through; true eats the key.
    std::function<bool(QKeyEvent *)> keyHook;
    QPointer<qtb::TControlFilter> filter;
};

struct TMenuItem::TNative {
    std::unique_ptr<QAction> action;
    std::unique_ptr<QMenu> menu; // once the entry has sub-entries
    ~TNative() {
        if (action && menu)
            action->setMenu(static_cast<QMenu *>(nullptr));
        menu.reset();
        action.reset();
    }
};

namespace qtb {
// Watches a control's widgets: focus, keys and resizing reach the control through it.
class TControlFilter : public QObject {
public:
    TControlFilter(TWinControl *control, QObject *parent) : QObject(parent), Control(control) {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    TWinControl *Control; // null once the control has let go of the widget
};
} // namespace qtb

namespace qtb {

// The program's bytes as a QString and back, losslessly: valid UTF-8 as the characters it
// encodes, each other byte 0x80 to 0xFF as the code unit U+DC80 to U+DCFF (QtText.cpp).
QString ToQ(std::string_view s);
AnsiString FromQ(QStringView s);
// The first character FromQ cannot give as it is (a lone half of a surrogate pair); 0 for none.
char32_t FirstUnheld(QStringView s);

// UTF-8 length of a piece of a QString, as FromQ gives it, without converting it.
int Utf8Length(QStringView s);
// The QString position whose UTF-8 offset (as FromQ counts) is `bytes`, rounded down to the
// start of a character.
int PosFromBytes(QStringView s, int bytes);

// The control a widget belongs to (the widget or the nearest parent that is a control's).
TWinControl *ControlOf(const QObject *widget);
// The widget of a control, created when needed.
inline QWidget *WidgetOf(TWinControl *c) {
    return static_cast<QWidget *>(c->Handle());
}

// Windows virtual key of a Qt key (0 when it has none) and the modifiers as TShiftState.
WORD VirtualKey(const QKeyEvent *e);
TShiftState ShiftOf(Qt::KeyboardModifiers m);
// The character a key stroke produces, as the program sees it: KeyCharacter of its key, its
// modifiers and its text (when that is one character); empty when it produces none.
AnsiString CharOf(const QKeyEvent *e);

// The Qt font for a form's font: a face that is not installed is replaced by the IPA face of
// the same kind, at the same pixel height.
QFont MakeFont(const TFont &font, const QFont &base);
QString MapFontFamily(const AnsiString &name);

// Ensures the application-wide key filter (menu shortcuts) is installed.
void InstallShortcutFilter();
// A request to end the process (SIGTERM, SIGHUP: the session ending, a plain kill; SIGINT:
// Ctrl+C in the terminal) closes the main form as its close box does, so the close query saves
// what it saves. Installed once.
void InstallTerminationRequest();
// The caret of the text fields holds still while the command box holds a line longer than
// kSteadyCaretLength characters (Qt draws the whole line at every blink), and blinks again when
// it is shorter.
inline constexpr qsizetype kSteadyCaretLength = 4096;
void SteadyCaretForLength(qsizetype length);

} // namespace qtb
