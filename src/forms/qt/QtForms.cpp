// Qt backend of forms and the application object: a QMainWindow per form (menu bar, central
// widget as client area), the close box and log-off routed through the close query, the main
// loop, and the message boxes of the error display.
#include "QtNative.h"

#include "forms/Forms.h"
#include "forms/Menus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIconEngine>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSessionManager>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <poll.h>

using namespace qtb;

class TFormWindow : public QMainWindow {
public:
    explicit TFormWindow(TForm *form) : Form(form) {}
    TForm *Form;
    // Shown while minimized: OnShow waits until the window is first restored.
    bool ShowPending = false;
    // From the window's show until the window manager has put its frame around it. Until then
    // the frame's size is not known, and the outer bounds the program asked for (kept in the
    // form) are the window's bounds; as soon as the frame is known they are given again, with
    // the frame's share taken off the inner size, so that the window keeps its outer size from
    // one start to the next. Without a window manager the frame never comes and the inner
    // rectangle is the outer one.
    bool AwaitingFrame = false;

    // True once the window's own frame geometry tells its outer bounds.
    bool Framed() const { return isVisible() && !AwaitingFrame; }

    // Gives the window the outer bounds held by the form, kept on the screen's work area. Once
    // the window is shown (`settle`), the form's bounds become the fitted ones; before, while the
    // settings are applied one value at a time, they stay as asked, so that the order in which
    // they are set does not matter.
    void PlaceOuter(bool settle) {
        const TWindowBounds asked{Form->FLeft, Form->FTop, Form->FWidth, Form->FHeight};
        const TWindowBounds b = FitToWorkArea(asked, WorkAreaFor(asked));
        if (settle) {
            Form->FLeft = b.Left;
            Form->FTop = b.Top;
            Form->FWidth = b.Width;
            Form->FHeight = b.Height;
        }
        const QRect frame = frameGeometry(), inner = geometry();
        const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
        // A top-level widget's position is that of its frame.
        move(b.Left, b.Top);
        resize(std::max(b.Width - dw, 1), std::max(b.Height - dh, 1));
        Placed = geometry();
        if (QLayout *l = layout())
            l->activate();
    }

protected:
    void closeEvent(QCloseEvent *e) override {
        // The close box asks the form; the form hides itself when it may close.
        e->ignore();
        CallGuarded([this] { Form->Close(); });
    }
    void showEvent(QShowEvent *e) override {
        QMainWindow::showEvent(e);
        // A platform that knows the frame as soon as the window exists tells it now.
        GeometryChanged();
        if (!e->spontaneous()) {
            if (isMinimized())
                ShowPending = true;
            else
                Form->DoShow();
        } else if (ShowPending && !isMinimized()) {
            ShowPending = false;
            Form->DoShow();
        }
    }
    void changeEvent(QEvent *e) override {
        QMainWindow::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange && ShowPending && isVisible() &&
            !isMinimized()) {
            ShowPending = false;
            Form->DoShow();
        }
    }
    void moveEvent(QMoveEvent *e) override {
        QMainWindow::moveEvent(e);
        GeometryChanged();
    }
    void resizeEvent(QResizeEvent *e) override {
        QMainWindow::resizeEvent(e);
        GeometryChanged();
    }

private:
    // The inner rectangle last given by PlaceOuter.
    QRect Placed;

    void GeometryChanged() {
        if (!AwaitingFrame || !isVisible())
            return;
        if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
            // The window manager decides these bounds; they are read back as they are.
            AwaitingFrame = false;
        } else if (frameGeometry() != geometry()) {
            AwaitingFrame = false;
            PlaceOuter(true);
        } else if (geometry() != Placed) {
            // Moved or resized by someone else before any frame came: from now on the window's
            // geometry is its bounds.
            AwaitingFrame = false;
        }
    }

    // The work area of the screen that shows most of `b` (the primary screen when none does).
    static TWindowBounds WorkAreaFor(const TWindowBounds &b) {
        QScreen *best = QGuiApplication::primaryScreen();
        long long bestArea = 0;
        for (QScreen *screen : QGuiApplication::screens()) {
            const QRect g = screen->geometry();
            const long long w = std::min<long long>(g.x() + g.width(), 0LL + b.Left + b.Width) -
                                std::max<long long>(g.x(), b.Left);
            const long long h = std::min<long long>(g.y() + g.height(), 0LL + b.Top + b.Height) -
                                std::max<long long>(g.y(), b.Top);
            if (w > 0 && h > 0 && w * h > bestArea) {
                bestArea = w * h;
                best = screen;
            }
        }
        if (!best)
            return {0, 0, b.Width, b.Height};
        const QRect a = best->availableGeometry();
        return {a.x(), a.y(), a.width(), a.height()};
    }
};

namespace {

TFormWindow *WindowOf(const TForm *form) {
    if (!form->HandleAllocated())
        return nullptr;
    return static_cast<TFormWindow *>(form->Native()->widget.data());
}

} // namespace

void TForm::CreateHandle() {
    auto *w = new TFormWindow(this);
    auto *central = new QWidget(w);
    w->setCentralWidget(central);
    FNative->widget = w;
    FNative->client = central;
    w->setWindowTitle(ToQ(FCaption));
    if (FWidth > 0 && FHeight > 0)
        w->PlaceOuter(false);
    NativeSetMenu();
    AttachNative();
    if (QLayout *l = w->layout())
        l->activate();
}

void TForm::NativeSetCaption() {
    if (TFormWindow *w = WindowOf(this))
        w->setWindowTitle(ToQ(FCaption));
}

void TForm::NativeSetMenu() {
    TFormWindow *w = WindowOf(this);
    if (!w)
        return;
    QMenuBar *bar = w->menuBar();
    bar->clear();
    if (FMenu) {
        TMenuItem *root = FMenu->Items();
        for (int i = 0; i < root->Count(); ++i)
            bar->addAction(root->Items(i)->Native()->action.get());
    }
    bar->setVisible(FMenu != nullptr);
    if (QLayout *l = w->layout())
        l->activate();
    AlignControls();
}

int TForm::Left() const {
    if (TFormWindow *w = WindowOf(this); w && w->Framed())
        return w->frameGeometry().x();
    return FLeft;
}

int TForm::Top() const {
    if (TFormWindow *w = WindowOf(this); w && w->Framed())
        return w->frameGeometry().y();
    return FTop;
}

int TForm::Width() const {
    if (TFormWindow *w = WindowOf(this); w && w->Framed())
        return w->frameGeometry().width();
    return FWidth;
}

int TForm::Height() const {
    if (TFormWindow *w = WindowOf(this); w && w->Framed())
        return w->frameGeometry().height();
    return FHeight;
}

void TForm::NativePlaceWindow() {
    if (TFormWindow *w = WindowOf(this))
        w->PlaceOuter(w->isVisible());
}

int TForm::ClientWidth() const {
    if (WindowOf(this))
        return Native()->client->width();
    return FWidth;
}

int TForm::ClientHeight() const {
    if (WindowOf(this))
        return Native()->client->height();
    return FHeight;
}

void TForm::SetVisible(bool value) {
    FVisible = value;
    WidgetOf(this);
    TFormWindow *w = WindowOf(this);
    if (!value) {
        // The bounds the window had are kept for a later show.
        if (w->Framed()) {
            const QRect frame = w->frameGeometry();
            FLeft = frame.x();
            FTop = frame.y();
            FWidth = frame.width();
            FHeight = frame.height();
        }
        w->AwaitingFrame = false;
        w->hide();
        return;
    }
    if (!w->isVisible()) {
        w->PlaceOuter(true);
        w->AwaitingFrame = true;
    }
    switch (FWindowState) {
    case wsMaximized:
        w->showMaximized();
        break;
    case wsMinimized:
        w->showMinimized();
        break;
    default:
        w->show();
        break;
    }
    AlignControls();
}

TWindowState TForm::WindowState() const {
    if (TFormWindow *w = WindowOf(this)) {
        if (w->isMinimized())
            return wsMinimized;
        if (w->isMaximized())
            return wsMaximized;
        return wsNormal;
    }
    return FWindowState;
}

void TForm::SetWindowState(TWindowState state) {
    FWindowState = state;
    TFormWindow *w = WindowOf(this);
    if (!w || !w->isVisible())
        return;
    w->setWindowState(state == wsMaximized   ? Qt::WindowMaximized
                      : state == wsMinimized ? Qt::WindowMinimized
                                             : Qt::WindowNoState);
}

int ScreenPixelsPerInch() {
    // Qt lays out in device-independent pixels and scales them to the screen itself.
    return TForm::DesignPixelsPerInch;
}

// TApplication

namespace {
// Set when the process has begun to end (main has returned, or exit was called).
bool ProcessEnding = false;
} // namespace

struct TApplication::TImpl {
    // Made by Initialize when no QApplication existed.
    std::unique_ptr<QApplication> app;
    QEventLoop *loop = nullptr;
};

TApplication::TImpl *TApplication::NewImpl() {
    return new TImpl;
}

void TApplication::TImplDeleter::operator()(TImpl *impl) const {
    delete impl;
}

void TApplication::NativeRelease() {
    // The program's own application object lives until the process ends. When Run never ran,
    // it still holds the forms then, and Qt's global objects made after it (accessibility,
    // fonts) are gone already: deleting a widget would reach into them. Its forms are left to
    // the process's end, as its QApplication is.
    if (ProcessEnding)
        AbandonComponents();
    else
        DestroyComponents();
    // A QApplication still here at the end of the process is left to the process's end: by
    // then Qt's own globals may be gone, and deleting it could touch them.
    if (FImpl->app)
        (void)FImpl->app.release();
}

void TApplication::NativeQueue(std::function<void()> f) {
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

namespace {

// An icon of the style that is made only when it is first drawn or measured. Making a style
// icon reads an image file, and the first image read makes Qt load every image format plugin
// to ask which of them reads it: a cost at the start that a window without a menu bar does not
// have, for the menu bar's overflow button, which a window of the program's width never shows.
class TDeferredStyleIcon : public QIconEngine {
public:
    TDeferredStyleIcon(const QStyle *style, QStyle::StandardPixmap which)
        : FStyle(style), FWhich(which) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("quellun-deferred-style-icon"); }
    QIconEngine *clone() const override { return new TDeferredStyleIcon(*this); }

private:
    const QIcon &Icon() {
        if (!FMade) {
            FIcon = FStyle->standardIcon(FWhich);
            FMade = true;
        }
        return FIcon;
    }
    const QStyle *FStyle;
    QStyle::StandardPixmap FWhich;
    QIcon FIcon;
    bool FMade = false;
};

// The application's style as it is, except that the menu bar's overflow icon is made when it is
// first needed.
class TProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton && !option)
            return QIcon(new TDeferredStyleIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void TApplication::NativeInitialize(int &argc, char **argv) {
    // Registered before Qt makes its global objects, so that it runs after they are gone and
    // before the destructor of an application object made before main.
    static const bool noted = std::atexit([] { ProcessEnding = true; }) == 0;
    (void)noted;
    if (!QCoreApplication::instance())
        FImpl->app = std::make_unique<QApplication>(argc, argv);
    // The main form's close ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallShortcutFilter();
    if (!qApp->property("quellunSession").toBool()) {
        qApp->setProperty("quellunSession", true);
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setStyle(new TProgramStyle(QApplication::style()->name()));
        // Qt's own dialogs and buttons (the save dialog, Cancel and Yes/No in message boxes)
        // speak the window's language, Japanese, whatever the locale. Without the translation
        // files they stay in English.
        auto *translator = new QTranslator(qApp);
        if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
        InstallTerminationRequest();
#if QT_CONFIG(sessionmanager)
        // Log-off asks the main form whether it may close; a close query that answers no
        // cancels (one that fails to save something logs it and lets the session end).
        QObject::connect(
            qApp, &QGuiApplication::commitDataRequest, qApp,
            [](QSessionManager &manager) {
                if (Application && !Application->QueryEndSession())
                    manager.cancel();
            },
            Qt::DirectConnection);
#endif
    }
}

void TApplication::NativeFinalize() {
    // The program's end: the QApplication that Initialize made goes now, while Qt is whole.
    FImpl->app.reset();
}

void TApplication::NativeRun() {
    QEventLoop loop;
    FImpl->loop = &loop;
    loop.exec();
    FImpl->loop = nullptr;
}

void TApplication::NativeQuit() {
    if (FImpl->loop)
        FImpl->loop->quit();
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ProcessMessagesExceptInput() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TApplication::WaitForHandles(const std::vector<std::intptr_t> &handles, int timeoutMs) {
    if (!QCoreApplication::instance()) {
        std::vector<pollfd> fds;
        for (const std::intptr_t h : handles)
            fds.push_back({static_cast<int>(h), POLLIN, 0});
        ::poll(fds.data(), fds.size(), timeoutMs);
        return;
    }
    // The application's own event loop does the waiting, with the handles beside the window's
    // connection: an event is handled the moment it comes, and the wait ends the moment a handle
    // is ready.
    QEventLoop loop;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    QTimer timer;
    bool done = false;
    // A notifier stays ready as long as its pipe holds data: switched off at once, so that a run
    // started from this wait's events (whose own wait turns the loop meanwhile) is not woken by
    // this run's pipes again and again.
    const auto finish = [&] {
        if (done)
            return;
        done = true;
        for (const auto &n : notifiers)
            n->setEnabled(false);
        timer.stop();
        loop.quit();
    };
    notifiers.reserve(handles.size());
    for (const std::intptr_t h : handles) {
        auto n = std::make_unique<QSocketNotifier>(static_cast<qintptr>(h), QSocketNotifier::Read);
        QObject::connect(n.get(), &QSocketNotifier::activated, &loop, finish);
        notifiers.push_back(std::move(n));
    }
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, finish);
    timer.start(std::max(timeoutMs, 0));
    loop.exec();
}

int TApplication::NativeMessageBox(const AnsiString &Text, const AnsiString &Caption,
                                   unsigned Flags) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
        return IDOK;
    }
    QWidget *owner = QApplication::activeWindow();
    QMessageBox box(owner);
    switch (Flags & 0xF0) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (Flags & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.setWindowTitle(ToQ(Caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQ(Text));
    box.exec();
    // The window the box belonged to gets the keyboard back, with the control that had the focus
    // in it, as an owner window does when a message box of its closes.
    if (owner && owner->isVisible())
        owner->activateWindow();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}
