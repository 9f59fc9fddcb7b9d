// The command box: Enter and "exit", the swallowed carriage return, focus and selection after
// a run, autocomplete through real key strokes, the drop-down list.
#include "AppHarness.h"
#include "BuildSide.h"

#include <cstring>

TEST_F(AppTest, ExitWithEnterClosesInAnyCaseButNotWithBlanks) {
    StartWindow();
    for (const char *notExit : {" exit", "exit ", "exit;"}) {
        SCOPED_TRACE(notExit);
        TypeAndEnter(notExit);
        EXPECT_TRUE(frmMain->Visible());
    }
    EXPECT_EQ(History().size(), 3u);
    TypeAndEnter("ExIt");
    EXPECT_FALSE(frmMain->Visible());
    EXPECT_TRUE(Application->Terminated());
    // Nothing ran and nothing was added.
    EXPECT_EQ(History().size(), 3u);
    // The close went through the close query, which wrote the settings.
    EXPECT_TRUE(fs::exists(settingsFile));
}

TEST_F(AppTest, EnterWithModifiersRunsAndLeavesTheLineSelected) {
    StartWindow();
    const std::pair<const char *, TShiftState> cases[] = {
        {"echo a", 0},
        {"echo b", ssShift},
        {"echo c", ssCtrl},
        {"echo d", ssAlt},
    };
    for (const auto &[line, shift] : cases) {
        SCOPED_TRACE(line);
        TypeAndEnter(line, shift);
        EXPECT_EQ(History().back(), line);
        EXPECT_EQ(Focused(), frmMain->cmbCmd);
        EXPECT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd));
        // The carriage return never reaches the text.
        EXPECT_EQ(frmMain->cmbCmd->Text(), line);
        EXPECT_EQ(frmMain->cmbCmd->SelStart(), 0);
        EXPECT_EQ(frmMain->cmbCmd->SelLength(), static_cast<int>(std::strlen(line)));
    }
    EXPECT_EQ(History().size(), 4u);
}

TEST_F(AppTest, EnterOnAnEmptyBoxWritesAPrompt) {
    StartWindow();
    TypeAndEnter("");
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(startDir.string() + ">\n" + startDir.string() + ">\n"));
    EXPECT_EQ(Focused(), frmMain->cmbCmd);
    EXPECT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd));
}

TEST_F(AppTest, FocusInSelectsTheWholeText) {
    StartWindow();
    const AnsiString text = SystemText("ls -l 日本");
    frmMain->cmbCmd->SetText(text);
    frmMain->btnRun->SetFocus();
    user::ProcessEvents();
    frmMain->cmbCmd->SetFocus();
    user::ProcessEvents();
    EXPECT_EQ(frmMain->cmbCmd->SelStart(), 0);
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), static_cast<int>(text.size()));
    EXPECT_EQ(frmMain->cmbCmd->SelText(), text);
}

TEST_F(AppTest, AutocompleteFollowsTheExampleStepByStep) {
    WriteFile(exeDir / "default.ini", "dir /w\nDir /s\n");
    WriteFile(settingsFile, "[option]\nAuto=1\n");
    StartWindow();
    ASSERT_TRUE(frmMain->cmbCmd->AutoComplete());
    // The box has the focus from the start.
    user::TypeText("d");
    EXPECT_EQ(frmMain->cmbCmd->Text(), "dir /w");
    EXPECT_EQ(frmMain->cmbCmd->SelText(), "ir /w");
    user::TypeText("I");
    EXPECT_EQ(frmMain->cmbCmd->Text(), "dIr /w");
    EXPECT_EQ(frmMain->cmbCmd->SelText(), "r /w");
    user::PressKey(VK_BACK);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "dI");
    // The caret after "dI", nothing selected.
    EXPECT_EQ(frmMain->cmbCmd->SelStart(), 2);
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), 0);
    // Nothing matches "dIx": plain editing.
    user::TypeText("x");
    EXPECT_EQ(frmMain->cmbCmd->Text(), "dIx");
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), 0);
    // The history is untouched by completion.
    EXPECT_EQ(History(), (std::vector<std::string>{"dir /w", "Dir /s"}));
}

TEST_F(AppTest, AutocompleteOffMeansPlainEditing) {
    WriteFile(exeDir / "default.ini", "dir /w\n");
    StartWindow();
    ASSERT_FALSE(frmMain->cmbCmd->AutoComplete());
    user::TypeText("di");
    EXPECT_EQ(frmMain->cmbCmd->Text(), "di");
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), 0);
}

TEST_F(AppTest, TheDropDownShowsAtMostEightRowsAndChoosingAnItemSetsTheText) {
    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += "echo " + std::to_string(i) + "\n";
    WriteFile(exeDir / "default.ini", lines);
    StartWindow();
    EXPECT_EQ(frmMain->cmbCmd->Items().Count(), 12);
    EXPECT_EQ(user::DropDownRows(frmMain->cmbCmd), 8);
    user::ChooseFromDropDown(frmMain->cmbCmd, 3);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo 3");
    // Running adds only through the dispatcher: one item, no insertion by the box itself.
    TypeAndEnter("echo 3");
    EXPECT_EQ(frmMain->cmbCmd->Items().Count(), 13);
}

TEST_F(AppTest, TabMovesThroughTheViewTheCommandBoxAndTheRunButton) {
    StartWindow();
    frmMain->MemoConsole->SetFocus();
    user::ProcessEvents();
    const std::vector<TWinControl *> order = {frmMain->cmbCmd, frmMain->btnRun,
                                              frmMain->MemoConsole};
    for (TWinControl *expected : order) {
        SCOPED_TRACE(expected->Name());
        user::PressKey(VK_TAB);
        EXPECT_EQ(Focused(), expected);
        EXPECT_TRUE(user::HasKeyboardFocus(expected));
    }
}

// The box and the history hold an entry of 10 MB whole, far beyond the line edit's default limit
// (32,767) and what one argument can carry, and the longest line the interpreter takes runs
// whole. Through /bin/sh that line is itself the 10 MB entry; cmd.exe reads no more than 8191
// characters of a line, so on Windows a 10 MB entry of its own comes first in the history.
TEST_F(AppTest, ATenMegabyteEntryIsHeldWholeAndTheLongestLineRunsWhole) {
    const std::string payload(build::LongestPayload(), 'x');
    const std::string line = build::CountBytes(payload);
    std::vector<std::string> loaded = {line};
    if (line.size() < 10 * 1024 * 1024)
        loaded.insert(loaded.begin(), std::string(10 * 1024 * 1024, 'x'));
    std::string list;
    for (const std::string &entry : loaded)
        list += entry + "\n";
    WriteFile(settingsFile, "[menu]\nAddLoad=1\nDefaultLoad=0\n");
    WriteFile(exeDir / "cmdList.ini", list);
    StartWindow();
    ASSERT_TRUE(History() == loaded);
    frmMain->cmbCmd->SetText(loaded.front());
    EXPECT_TRUE(frmMain->cmbCmd->Text() == loaded.front());
    frmMain->cmbCmd->SetText(line);
    EXPECT_EQ(frmMain->cmbCmd->Text().size(), line.size());
    frmMain->cmbCmd->SetFocus();
    user::PressKey(VK_RETURN);
    EXPECT_TRUE(Boxes().empty());
    const std::string view = frmMain->MemoConsole->Text();
    EXPECT_NE(view.find(NativeLines("\n" + std::to_string(payload.size()) + "\n")),
              std::string::npos);
    loaded.push_back(line);
    EXPECT_TRUE(History() == loaded);
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(ReadFile(exeDir / "cmdList.ini") == NativeLines(list + line + "\n"));
}
