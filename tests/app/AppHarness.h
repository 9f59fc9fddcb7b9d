// The main window under test: real widgets on Qt's offscreen platform, real files beside the
// test program (where the program looks for them), a real /bin/sh, and a fresh temporary folder
// as the current directory of every test.
#pragma once

#include "app/uMain.h"
#include "common/TestFiles.h"
#include "rtl/SysUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A message box the program showed: what the user saw.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int buttons;
};

// Watches for message boxes and answers them with OK, keeping what they showed.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    std::vector<ShownBox> boxes;

private:
    QTimer FTimer;
};

// Answers the next save dialog: with `fileName` typed in it, or cancelled when empty.
class SaveDialogAnswer {
public:
    explicit SaveDialogAnswer(QString fileName);
    bool seen = false;
    QString directoryShown;

private:
    QString FFileName;
    QTimer FTimer;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window as the program entry does and shows it.
    void StartWindow(std::vector<AnsiString> args = {});
    // Destroys the window, as the end of the program does.
    void DestroyWindow();
    // Asks the window to close; true when it did.
    bool CloseWindow();

    // Types `text` into the command box and presses Enter there.
    void TypeAndEnter(const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier);

    // Checks that the command box has the focus with all of `line` selected, and that letters
    // typed now (wherever the focus is) replace it, as after every run started with Enter.
    void ExpectBoxFocusedAndTakingLetters(const std::string &line);

    // Presses Ctrl with `key` in the control that has the focus.
    void PressCtrl(Qt::Key key);

    QComboBox *Combo() const;
    QLineEdit *ComboEdit() const;
    QPlainTextEdit *Memo() const;
    QPushButton *RunButton() const;
    // The control of the window that has the keyboard focus (the window's active control).
    TWinControl *Focused() const { return frmMain->ActiveControl(); }
    std::vector<std::string> History() const;

    fs::path exeDir; // beside the test program
    fs::path settingsFile;
    fs::path startDir; // the current directory the test starts in (a fresh folder)
    fs::path originalDir;
    MessageBoxWatcher *boxes = nullptr;
    TApplication *testApp = nullptr;
};
