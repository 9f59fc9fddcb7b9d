#include "AppHarness.h"
#include "console/ConsoleReDirect.h"

#include <QAbstractItemView>

#include <cstdlib>
#include <unistd.h>

MessageBoxWatcher::MessageBoxWatcher() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            boxes.push_back({box->windowTitle(), box->text(), box->icon(),
                             static_cast<int>(box->standardButtons())});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->done(0);
        }
    });
    FTimer.start(10);
}

SaveDialogAnswer::SaveDialogAnswer(QString fileName) : FFileName(std::move(fileName)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible() || seen)
                continue;
            seen = true;
            directoryShown = dialog->directory().absolutePath();
            if (FFileName.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user would. Typing there (with the focus,
                // which the offscreen platform does not give) also drops the list's selection of
                // the file chosen last time; here that is done by hand.
                if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit")) {
                    if (auto *list = dialog->findChild<QAbstractItemView *>("listView"))
                        list->clearSelection();
                    edit->setText(FFileName);
                } else
                    dialog->selectFile(FFileName);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        }
    });
    FTimer.start(10);
}

void AppTest::SetUp() {
    exeDir = fs::path(ExeFolder());
    settingsFile = fs::path(SettingsFileName());
    for (const fs::path &p : {settingsFile, exeDir / "default.ini", exeDir / "cmdList.ini"})
        fs::remove_all(p);
    originalDir = fs::current_path();
    char pattern[] = "/tmp/quellun-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    startDir = fs::canonical(pattern);
    fs::current_path(startDir);
    boxes = new MessageBoxWatcher;
    // A fresh application object for every test: not terminated, with the default title.
    testApp = new TApplication;
    int argc = 1;
    char arg0[] = "test_app";
    char *argv[] = {arg0, nullptr};
    testApp->Initialize(argc, argv);
}

void AppTest::DestroyWindow() {
    delete frmMain;
    frmMain = nullptr;
}

void AppTest::TearDown() {
    DestroyWindow();
    delete testApp;
    testApp = nullptr;
    delete boxes;
    fs::current_path(originalDir);
    std::error_code ec;
    fs::remove_all(startDir, ec);
    for (const fs::path &p : {settingsFile, exeDir / "default.ini", exeDir / "cmdList.ini"})
        fs::remove_all(p, ec);
}

void AppTest::StartWindow(std::vector<AnsiString> args) {
    SetProgramArguments(std::move(args));
    Application->CreateForm(frmMain);
    frmMain->Show();
    QApplication::processEvents();
}

bool AppTest::CloseWindow() {
    // Through the window's close box, so that a failure reaches the error display.
    static_cast<QWidget *>(frmMain->Handle())->close();
    QApplication::processEvents();
    return !frmMain->Visible();
}

void AppTest::TypeAndEnter(const QString &text, Qt::KeyboardModifiers mods) {
    frmMain->cmbCmd->SetText(text.toStdString());
    ComboEdit()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(ComboEdit(), Qt::Key_Return, mods);
    QApplication::processEvents();
}

void AppTest::ExpectBoxFocusedAndTakingLetters(const std::string &line) {
    EXPECT_EQ(Focused(), frmMain->cmbCmd);
    EXPECT_TRUE(Combo()->hasFocus());
    EXPECT_EQ(frmMain->cmbCmd->Text(), line);
    EXPECT_EQ(frmMain->cmbCmd->SelStart(), 0);
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), static_cast<int>(line.size()));
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, "pwd");
    QApplication::processEvents();
    EXPECT_EQ(frmMain->cmbCmd->Text(), "pwd");
}

void AppTest::PressCtrl(Qt::Key key) {
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = static_cast<QWidget *>(frmMain->Handle());
    QTest::keyClick(target, key, Qt::ControlModifier);
    QApplication::processEvents();
}

QComboBox *AppTest::Combo() const {
    return static_cast<QComboBox *>(static_cast<QWidget *>(frmMain->cmbCmd->Handle()));
}
QLineEdit *AppTest::ComboEdit() const {
    return Combo()->lineEdit();
}
QPlainTextEdit *AppTest::Memo() const {
    return static_cast<QPlainTextEdit *>(static_cast<QWidget *>(frmMain->MemoConsole->Handle()));
}
QPushButton *AppTest::RunButton() const {
    return static_cast<QPushButton *>(static_cast<QWidget *>(frmMain->btnRun->Handle()));
}

std::vector<std::string> AppTest::History() const {
    std::vector<std::string> items;
    TStrings &list = frmMain->cmbCmd->Items();
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list[i]);
    return items;
}

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // As the program entry does.
    InitializeProgram(argc, argv);
    return RUN_ALL_TESTS();
}
