// What the user sees of the window's additions, on Qt's offscreen platform: the widgets' own
// title, pointers, actions and text, read as Qt would draw them.
#include "UserSideSeen.h"

#include "forms/qt/QtNative.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <Scintilla.h>
#include <ScintillaEditBase.h>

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
ScintillaEditBase *ViewOf(TMemo *memo) {
    return static_cast<ScintillaEditBase *>(WidgetOf(memo));
}
} // namespace

std::string MemoTextShown(TMemo *memo) {
    // The characters the view draws: its bytes read as UTF-8, as the component reads them; a
    // byte that is none is drawn as a broken character, U+FFFD here.
    return QString::fromUtf8(memo->Text()).toUtf8().toStdString();
}

namespace {
// A colour as the component keeps it (0xBBGGRR) to 0xRRGGBB.
std::int32_t Rgb(sptr_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return static_cast<std::int32_t>((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
}
} // namespace

std::optional<TTextStyle> MemoLookAt(TMemo *memo, int pos) {
    // The look the view draws the byte at `pos` in, asked of the component's own styles.
    ScintillaEditBase *view = ViewOf(memo);
    const auto style = static_cast<uptr_t>(view->send(SCI_GETSTYLEAT, static_cast<uptr_t>(pos)));
    TTextStyle look;
    look.Fore = Rgb(view->send(SCI_STYLEGETFORE, style));
    look.Back = Rgb(view->send(SCI_STYLEGETBACK, style));
    look.Bold = view->send(SCI_STYLEGETWEIGHT, style) >= SC_WEIGHT_BOLD;
    look.Italic = view->send(SCI_STYLEGETITALIC, style) != 0;
    look.Underline = view->send(SCI_STYLEGETUNDERLINE, style) != 0;
    return look;
}

std::optional<std::pair<std::int32_t, std::int32_t>> MemoPlainColours(TMemo *memo) {
    ScintillaEditBase *view = ViewOf(memo);
    return std::pair{Rgb(view->send(SCI_STYLEGETFORE, STYLE_DEFAULT)),
                     Rgb(view->send(SCI_STYLEGETBACK, STYLE_DEFAULT))};
}

bool MemoCaretInSight(TMemo *memo) {
    // The place the view draws the caret at (the top of its line), asked of the view itself.
    ScintillaEditBase *view = ViewOf(memo);
    const sptr_t caret = view->send(SCI_GETCURRENTPOS, 0, 0);
    const QPoint p(static_cast<int>(view->send(SCI_POINTXFROMPOSITION, 0, caret)),
                   static_cast<int>(view->send(SCI_POINTYFROMPOSITION, 0, caret)));
    return view->viewport()->rect().contains(p);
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
