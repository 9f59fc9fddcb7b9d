// The forms tests' keyboard on Qt: key events as the offscreen platform delivers them, press and
// release to the focused widget, the application's event filters (menu shortcuts) first.
#include "../KeySide.h"

#include "forms/qt/QtNative.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace keyside {

namespace {

Qt::Key QtKey(WORD key, TShiftState shift) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return static_cast<Qt::Key>(key);
    switch (key) {
    case VK_TAB:
        // Qt reports Shift+Tab as a key of its own.
        return (shift & ssShift) ? Qt::Key_Backtab : Qt::Key_Tab;
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_DELETE:
        return Qt::Key_Delete;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_END:
        return Qt::Key_End;
    case VK_HOME:
        return Qt::Key_Home;
    default:
        throw std::logic_error("no Qt key for this virtual key");
    }
}

Qt::KeyboardModifiers QtModifiers(TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift & ssShift)
        m |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        m |= Qt::ControlModifier;
    if (shift & ssAlt)
        m |= Qt::AltModifier;
    return m;
}

// The text the platform gives with a key: the letter in its case, the control characters of
// Enter, Backspace, Tab and Escape, DEL for Delete; with Ctrl, a letter's control character.
QString QtText(Qt::Key key, TShiftState shift) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        if ((shift & ssCtrl) && !(shift & ssAlt))
            return QString(QChar(key - Qt::Key_A + 1));
        const QChar c(key - Qt::Key_A + 'a');
        return (shift & ssShift) ? QString(c.toUpper()) : QString(c);
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(key));
    switch (key) {
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("\t");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Delete:
        return QStringLiteral("\x7f");
    default:
        return {};
    }
}

} // namespace

void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void PressKey(WORD key, TShiftState shift) {
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        throw std::logic_error("no widget to type into");
    const Qt::Key k = QtKey(key, shift);
    const QString text = QtText(k, shift);
    const Qt::KeyboardModifiers m = QtModifiers(shift);
    // The widget may go while the key is down: the release goes to it only if it is still there.
    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(target, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, k, m, text);
        QApplication::sendEvent(target, &release);
    }
    ProcessEvents();
}

void TypeAlone(char16_t ch) {
    QWidget *target = QApplication::focusWidget();
    if (!target)
        throw std::logic_error("no widget to type into");
    const QString text(QChar{ch});
    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
    ProcessEvents();
}

bool HasKeyboardFocus(TWinControl *control) {
    QWidget *fw = QApplication::focusWidget();
    return fw && control->HandleAllocated() && qtb::ControlOf(fw) == control;
}

struct TErrorBoxes::TImpl {
    QTimer timer;
    std::vector<AnsiString> texts;
};

TErrorBoxes::TErrorBoxes() : FImpl(std::make_unique<TImpl>()) {
    QObject::connect(&FImpl->timer, &QTimer::timeout, [impl = FImpl.get()] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            impl->texts.push_back(qtb::FromQ(box->text()));
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->done(0);
        }
    });
    FImpl->timer.start(10);
}

TErrorBoxes::~TErrorBoxes() = default;

std::vector<AnsiString> TErrorBoxes::Texts() const {
    return FImpl->texts;
}

} // namespace keyside
