// The main window under test, on either build: real widgets of the build's window system, real
// files beside the test program (where the program looks for them), the real command
// interpreter, and a fresh temporary folder as the current directory of every test. The tests
// act as the user does (UserSide.h) and read the program's state through the forms layer.
#pragma once

#include "UserSide.h"
#include "app/uMain.h"
#include "common/NativeText.h"
#include "common/TestFiles.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The lines the program wrote to the standard error stream since
// testing::internal::CaptureStderr, without what the window system's libraries write there.
std::vector<std::string> ProgramErrorLines();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window as the program entry does and shows it.
    void StartWindow(std::vector<AnsiString> args = {});
    // Destroys the window, as the end of the program does.
    void DestroyWindow();
    // Asks the window to close through its close box, so that a failure reaches the error
    // display; true when it did close.
    bool CloseWindow();

    // Gives the command box the focus, empties it and types `line` into it key by key. (A line
    // no keyboard types, a 10 MB one or bytes that are no characters, is put in with SetText by
    // its test.)
    void TypeIntoBox(const AnsiString &line);
    // TypeIntoBox, then Enter with `shift` held: a line entered as a user enters it.
    void TypeAndEnter(const AnsiString &line, TShiftState shift = 0);

    // Checks that the command box has the focus with all of `line` selected, and that letters
    // typed now (wherever the focus is) replace it, as after every run started with Enter.
    void ExpectBoxFocusedAndTakingLetters(const std::string &line);

    // The control of the window that has the keyboard focus (the window's active control).
    TWinControl *Focused() const { return frmMain->ActiveControl(); }
    std::vector<std::string> History() const;
    // The message boxes shown since the test began (or since the last ClearBoxes), each
    // answered with OK.
    std::vector<user::TShownBox> Boxes() const { return FBoxes->Shown(); }
    void ClearBoxes() { FBoxes->Clear(); }
    // Removes the settings file and the command lists, as before each test.
    void RemoveFilesBesideExe();

    fs::path exeDir; // beside the test program
    fs::path settingsFile;
    fs::path startDir; // the current directory the test starts in (a fresh folder)
    fs::path originalDir;

private:
    std::unique_ptr<TempDir> FStartFolder;
    std::unique_ptr<user::TMessageBoxWatcher> FBoxes;
    std::unique_ptr<TApplication> FApplication;
};
