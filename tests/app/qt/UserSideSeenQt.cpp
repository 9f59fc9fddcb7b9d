// What the user sees of the window's additions, on Qt's offscreen platform: the widgets' own
// title, pointers, actions and text, read as Qt would draw them.
#include "UserSideSeen.h"

#include "forms/qt/QtNative.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using qtb::FromQ;
using qtb::WidgetOf;

namespace user {

AnsiString WindowTitle(TForm *form) {
    return FromQ(WidgetOf(form)->windowTitle());
}

TPointer PointerOver(TWinControl *control) {
    QWidget *w = WidgetOf(control);
    // The widget that lies under the middle of the control (a scroll area's viewport); a widget
    // without a pointer of its own shows its parent's, as cursor() gives it.
    QWidget *under = w->childAt(w->rect().center());
    switch ((under ? under : w)->cursor().shape()) {
    case Qt::ArrowCursor:
        return TPointer::Arrow;
    case Qt::IBeamCursor:
        return TPointer::IBeam;
    case Qt::BusyCursor:
        return TPointer::BusyWithWork;
    case Qt::WaitCursor:
        return TPointer::Busy;
    default:
        return TPointer::Other;
    }
}

bool MenuEntryGreyed(TMenuItem *entry) {
    return !entry->Native()->action->isEnabled();
}

namespace {
QPlainTextEdit *EditOf(TMemo *memo) {
    return static_cast<QPlainTextEdit *>(WidgetOf(memo));
}
} // namespace

std::string MemoTextShown(TMemo *memo) {
    // A byte that is no UTF-8 is held as a lone surrogate, which is drawn as a broken character
    // and comes out of toUtf8 as U+FFFD.
    return EditOf(memo)->toPlainText().toUtf8().toStdString();
}

bool MemoCaretInSight(TMemo *memo) {
    QPlainTextEdit *edit = EditOf(memo);
    return edit->viewport()->rect().intersects(edit->cursorRect());
}

bool ControlShown(TWinControl *control) {
    return WidgetOf(control)->isVisible();
}

AnsiString LabelText(TLabel *label) {
    return FromQ(static_cast<QLabel *>(WidgetOf(label))->text());
}

void ClickCheckBox(TCheckBox *box) {
    QWidget *w = WidgetOf(box);
    // On the mark itself, at the left edge.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2));
    ProcessEvents();
}

AnsiString StatusBarText(TStatusBar *bar) {
    const QLabel *label = WidgetOf(bar)->findChild<QLabel *>();
    return label ? FromQ(label->text()) : AnsiString();
}

TAccessibleStatus AccessibleStatus(TStatusBar *bar) {
    TAccessibleStatus seen;
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(WidgetOf(bar));
    if (!a)
        return seen;
    seen.StatusBarRole = a->role() == QAccessible::StatusBar;
    seen.Name = FromQ(a->text(QAccessible::Name));
    // What a screen reader reads of the bar: the names of what it holds.
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface *child = a->child(i))
            seen.Text += FromQ(child->text(QAccessible::Name));
    return seen;
}

} // namespace user
