// Qt backend of forms and the application object: a QMainWindow per form (menu bar, central
// widget as client area), the close box and log-off routed through the close query, the main
// loop, and the message boxes of the error display.
#include "QtNative.h"

#include "forms/Forms.h"
#include "forms/Menus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QShowEvent>

#include <cstdio>

using namespace qtb;

class TFormWindow : public QMainWindow {
public:
    explicit TFormWindow(TForm *form) : Form(form) {}
    TForm *Form;
    // Shown while minimized: OnShow waits until the window is first restored.
    bool ShowPending = false;
    bool BoundsFramed = false;

protected:
    void closeEvent(QCloseEvent *e) override {
        // The close box asks the form; the form hides itself when it may close.
        e->ignore();
        CallGuarded([this] { Form->Close(); });
    }
    void showEvent(QShowEvent *e) override {
        QMainWindow::showEvent(e);
        if (!e->spontaneous() && !BoundsFramed && Form->FWidth > 0 && Form->FHeight > 0) {
            // Bounds set while hidden were taken without the frame, which is known now.
            BoundsFramed = true;
            Form->SetBounds(Form->FLeft, Form->FTop, Form->FWidth, Form->FHeight);
        }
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
    if (FWidth > 0 && FHeight > 0) {
        w->move(FLeft, FTop);
        w->resize(FWidth, FHeight);
    }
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
    if (TFormWindow *w = WindowOf(this))
        return w->frameGeometry().x();
    return FLeft;
}

int TForm::Top() const {
    if (TFormWindow *w = WindowOf(this))
        return w->frameGeometry().y();
    return FTop;
}

int TForm::Width() const {
    if (TFormWindow *w = WindowOf(this))
        return w->frameGeometry().width();
    return FWidth;
}

int TForm::Height() const {
    if (TFormWindow *w = WindowOf(this))
        return w->frameGeometry().height();
    return FHeight;
}

void TForm::SetBounds(int left, int top, int width, int height) {
    FLeft = left;
    FTop = top;
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    if (TFormWindow *w = WindowOf(this)) {
        // The bounds are the outer frame's: the frame's share comes off the inner size.
        const QRect frame = w->frameGeometry(), inner = w->geometry();
        const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
        w->move(left, top);
        w->resize(std::max(FWidth - dw, 1), std::max(FHeight - dh, 1));
        if (QLayout *l = w->layout())
            l->activate();
    }
    AlignControls();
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
    QWidget *w = WidgetOf(this);
    if (!value) {
        w->hide();
        return;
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

// TApplication

struct TApplication::TImpl {
    // Made by Initialize when no QApplication existed.
    std::unique_ptr<QApplication> app;
    QEventLoop *loop = nullptr;
};

TApplication::TApplication(TComponent *AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<TImpl>()) {
    FPrevious = Application == this ? nullptr : Application;
    Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();
    // A QApplication still here at the end of the process is left to the process's end: by
    // then Qt's own globals may be gone, and deleting it could touch them.
    if (FImpl->app)
        (void)FImpl->app.release();
    if (Application == this)
        Application = FPrevious;
}

void TApplication::NativeInitialize(int &argc, char **argv) {
    if (!QCoreApplication::instance())
        FImpl->app = std::make_unique<QApplication>(argc, argv);
    // The main form's close ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallShortcutFilter();
    if (!qApp->property("quellunSession").toBool()) {
        qApp->setProperty("quellunSession", true);
        InstallTerminationRequest();
#if QT_CONFIG(sessionmanager)
        // Log-off asks the main form whether it may close; a failing close query cancels.
        QObject::connect(
            qApp, &QGuiApplication::commitDataRequest, qApp,
            [](QSessionManager &manager) {
                TForm *form = Application ? Application->MainForm() : nullptr;
                if (!form)
                    return;
                bool ok = false;
                try {
                    ok = form->CloseQuery();
                } catch (const std::exception &e) {
                    Application->HandleException(e);
                    ok = false;
                }
                if (!ok)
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

int TApplication::NativeMessageBox(const AnsiString &Text, const AnsiString &Caption,
                                   unsigned Flags) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Text.c_str());
        return IDOK;
    }
    QMessageBox box(QApplication::activeWindow());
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
