// The user side of the window tests on Qt's offscreen platform. Keys and clicks are QTest's
// events sent to the widget that has the keyboard focus (or to the one clicked), so that they
// pass the application's filters as real input does; message boxes and the save dialog are
// answered by timers that run inside the dialogs' own modal loops, the way a user answers them.
#include "UserSide.h"

#include "forms/qt/QtNative.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <Scintilla.h>
#include <ScintillaEditBase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using qtb::FromQ;
using qtb::ToQ;
using qtb::WidgetOf;

namespace user {

namespace {

// Where the keyboard goes: an open popup (a menu, a drop-down list) holds it; else the focused
// widget; else the active window, or the main form's when none is active.
QWidget *KeyboardTarget() {
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focused = QApplication::focusWidget())
        return focused;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (Application && Application->MainForm())
        return WidgetOf(Application->MainForm());
    throw std::logic_error("no window to type into");
}

Qt::Key QtKey(WORD key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return static_cast<Qt::Key>(key); // Qt's codes of these keys are their characters
    if (key >= VK_F1 && key < VK_F1 + 24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (key - VK_F1));
    switch (key) {
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_CANCEL:
        return Qt::Key_Pause; // with Ctrl held: Break
    case VK_PAUSE:
        return Qt::Key_Pause;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_PRIOR:
        return Qt::Key_PageUp;
    case VK_NEXT:
        return Qt::Key_PageDown;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_UP:
        return Qt::Key_Up;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_DOWN:
        return Qt::Key_Down;
    case VK_INSERT:
        return Qt::Key_Insert;
    case VK_DELETE:
        return Qt::Key_Delete;
    default:
        throw std::invalid_argument("no Qt key for virtual key " + std::to_string(key));
    }
}

Qt::KeyboardModifiers QtModifiers(TShiftState shift) {
    Qt::KeyboardModifiers m = Qt::NoModifier;
    if (shift & ssShift)
        m |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        m |= Qt::ControlModifier;
    if (shift & ssAlt)
        m |= Qt::AltModifier;
    return m;
}

// One key stroke per character of `text` into `target`. A character of the ASCII range is
// typed on its own key; any other comes as the keyboard layout or the input method delivers
// it, a key event that carries the character as its text.
void TypeInto(QWidget *target, const AnsiString &text) {
    const QString q = ToQ(text);
    QPointer<QWidget> alive(target);
    for (qsizetype i = 0; i < q.size() && alive;) {
        const qsizetype n = q[i].isHighSurrogate() && i + 1 < q.size() ? 2 : 1;
        const QString ch = q.mid(i, n);
        i += n;
        if (ch.size() == 1 && ch[0].unicode() >= 0x20 && ch[0].unicode() < 0x7F)
            QTest::keyClick(target, static_cast<char>(ch[0].unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, ch, Qt::NoModifier);
    }
}

// A window manager activates a dialog that appears; the offscreen platform leaves that to the
// program, so the user side does it here.
void ActivateAsTheWindowManagerWould(QWidget *window) {
    window->activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != window) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
}

// The menu bar a menu of the bar (an entry of the main menu's root) sits in, and its title.
QMenuBar *BarOf(TMenuItem *menu) {
    for (QObject *o : menu->Native()->action->associatedObjects())
        if (auto *bar = qobject_cast<QMenuBar *>(o))
            return bar;
    throw std::logic_error("the menu is not on a menu bar: " + menu->Caption());
}

// Clicks the title of `menu` in the menu bar; the menu opens. Its popup handling runs as it
// opens.
QMenu *OpenFromBar(TMenuItem *menu) {
    QMenuBar *bar = BarOf(menu);
    QAction *title = menu->Native()->action.get();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
    QMenu *open = title->menu();
    if (!open || !open->isVisible())
        throw std::runtime_error("the menu did not open: " + menu->Caption());
    return open;
}

} // namespace

void PrepareProcess() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void ProcessEvents() {
    QApplication::processEvents();
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

struct TWindowTimer::TImpl {
    QTimer timer;
};

TWindowTimer::TWindowTimer(int intervalMs, std::function<void()> action)
    : FImpl(std::make_unique<TImpl>()) {
    QObject::connect(&FImpl->timer, &QTimer::timeout, std::move(action));
    FImpl->timer.start(intervalMs);
}

TWindowTimer::~TWindowTimer() = default;

void TypeText(const AnsiString &text) {
    TypeInto(KeyboardTarget(), text);
    ProcessEvents();
}

void PressKey(WORD key, TShiftState shift) {
    QTest::keyClick(KeyboardTarget(), QtKey(key), QtModifiers(shift));
    ProcessEvents();
}

void ClickButton(TButton *button) {
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
    ProcessEvents();
}

void ClickCloseBox(TForm *form) {
    // What the window system's close request comes to: a close event to the window.
    WidgetOf(form)->close();
    ProcessEvents();
}

void ChooseMenuEntry(TMenuItem *entry) {
    QMenu *menu = OpenFromBar(entry->Parent());
    QAction *action = entry->Native()->action.get();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    ProcessEvents();
}

void OpenAndCloseMenu(TMenuItem *menu) {
    QMenuBar *bar = BarOf(menu);
    OpenFromBar(menu);
    PressKey(VK_ESCAPE);
    // Where Escape leaves the menu bar highlighted for the keyboard, a second one leaves it and
    // gives the keyboard back to the control that had it.
    if (bar->hasFocus())
        PressKey(VK_ESCAPE);
}

void ChooseFromDropDown(TComboBox *box, int index) {
    box->SetFocus();
    PressKey(VK_DOWN, ssAlt);
    auto *combo = static_cast<QComboBox *>(WidgetOf(box));
    if (!combo->view()->isVisible())
        throw std::runtime_error("the drop-down list did not open");
    // Down or Up until the highlight is on the entry, as the user watches it move.
    const QAbstractItemView *list = combo->view();
    for (int steps = 0; list->currentIndex().row() != index; ++steps) {
        if (steps > combo->count())
            throw std::runtime_error("the drop-down list's highlight does not reach the entry");
        PressKey(list->currentIndex().row() < index ? VK_DOWN : VK_UP);
    }
    PressKey(VK_RETURN);
}

// Message boxes

struct TMessageBoxWatcher::TImpl {
    QTimer timer;
    std::vector<TShownBox> shown;
};

TMessageBoxWatcher::TMessageBoxWatcher() : FImpl(std::make_unique<TImpl>()) {
    QObject::connect(&FImpl->timer, &QTimer::timeout, [impl = FImpl.get()] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            impl->shown.push_back({FromQ(box->windowTitle()), FromQ(box->text()),
                                   box->icon() == QMessageBox::Critical,
                                   box->standardButtons() == QMessageBox::Ok});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->done(0);
        }
    });
    FImpl->timer.start(10);
}

TMessageBoxWatcher::~TMessageBoxWatcher() = default;

std::vector<TShownBox> TMessageBoxWatcher::Shown() const {
    return FImpl->shown;
}

void TMessageBoxWatcher::Clear() {
    FImpl->shown.clear();
}

// The save dialog

struct TSaveDialogAnswer::TImpl {
    AnsiString fileName;
    QTimer timer;
    bool seen = false;
    AnsiString folderShown;

    void Answer(QFileDialog *dialog) {
        seen = true;
        folderShown = FromQ(dialog->directory().absolutePath());
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
        if (!buttons || !edit) {
            ADD_FAILURE() << "the save dialog has no name field or no buttons";
            dialog->reject();
            return;
        }
        if (fileName.empty()) {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        // A click into the name field, all of it selected, the name typed over it. Typing with
        // the focus in the field also drops the list's selection of the file chosen last time.
        ActivateAsTheWindowManagerWould(dialog);
        QTest::mouseClick(edit, Qt::LeftButton);
        if (!edit->hasFocus()) {
            ADD_FAILURE() << "the save dialog's name field did not take the focus";
            dialog->reject();
            return;
        }
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        TypeInto(edit, fileName);
        QPushButton *save = buttons->button(QDialogButtonBox::Save);
        if (!save || !save->isEnabled()) {
            ADD_FAILURE() << "the save dialog's Save button cannot be pressed";
            dialog->reject();
            return;
        }
        QTest::mouseClick(save, Qt::LeftButton);
    }
};

TSaveDialogAnswer::TSaveDialogAnswer(const AnsiString &fileName)
    : FImpl(std::make_unique<TImpl>()) {
    FImpl->fileName = fileName;
    QObject::connect(&FImpl->timer, &QTimer::timeout, [impl = FImpl.get()] {
        if (impl->seen)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (dialog && dialog->isVisible()) {
                impl->Answer(dialog);
                return;
            }
        }
    });
    FImpl->timer.start(10);
}

TSaveDialogAnswer::~TSaveDialogAnswer() = default;

bool TSaveDialogAnswer::Seen() const {
    return FImpl->seen;
}

AnsiString TSaveDialogAnswer::FolderShown() const {
    return FImpl->folderShown;
}

// What the widgets show

bool WindowShown(TForm *form) {
    return WidgetOf(form)->isVisible();
}

bool HasKeyboardFocus(TWinControl *control) {
    return WidgetOf(control)->hasFocus();
}

namespace {
TWindowBounds BoundsOf(const QRect &r) {
    return {r.x(), r.y(), r.width(), r.height()};
}
} // namespace

TWindowBounds OuterBounds(TForm *form) {
    return BoundsOf(WidgetOf(form)->frameGeometry());
}

TWindowBounds WorkArea() {
    return BoundsOf(QApplication::primaryScreen()->availableGeometry());
}

AnsiString ButtonText(TButton *button) {
    return FromQ(static_cast<QPushButton *>(WidgetOf(button))->text());
}

std::vector<TShownMenu> MenuBar(TForm *form) {
    std::vector<TShownMenu> menus;
    QMenuBar *bar = static_cast<QMainWindow *>(WidgetOf(form))->menuBar();
    for (QAction *title : bar->actions()) {
        TShownMenu menu{FromQ(title->text()), {}};
        if (QMenu *popup = title->menu())
            for (QAction *a : popup->actions())
                menu.Entries.push_back({FromQ(a->text()), a->isSeparator()});
        menus.push_back(std::move(menu));
    }
    return menus;
}

namespace {
// What the view's component says of itself.
sptr_t Ask(TMemo *memo, unsigned message) {
    return static_cast<ScintillaEditBase *>(WidgetOf(memo))->send(message, 0, 0);
}
} // namespace

bool MemoWordWrap(TMemo *memo) {
    return Ask(memo, SCI_GETWRAPMODE) != SC_WRAP_NONE;
}

TScrollStyle MemoScrollBars(TMemo *memo) {
    const bool h = Ask(memo, SCI_GETHSCROLLBAR) != 0;
    const bool v = Ask(memo, SCI_GETVSCROLLBAR) != 0;
    return h && v ? ssBoth : h ? ssHorizontal : v ? ssVertical : ssNone;
}

int MemoLineCount(TMemo *memo) {
    return static_cast<int>(Ask(memo, SCI_GETLINECOUNT));
}

int DropDownRows(TComboBox *box) {
    return static_cast<QComboBox *>(WidgetOf(box))->maxVisibleItems();
}

} // namespace user
