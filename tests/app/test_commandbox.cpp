// The command box: Enter and "exit", the swallowed carriage return, focus and selection after
// a run, autocomplete through real key strokes, the drop-down list.
#include "AppHarness.h"

#include <QAbstractItemView>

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
    const std::pair<const char *, Qt::KeyboardModifiers> cases[] = {
        {"echo a", Qt::NoModifier},
        {"echo b", Qt::ShiftModifier},
        {"echo c", Qt::ControlModifier},
        {"echo d", Qt::AltModifier},
    };
    for (const auto &[line, mods] : cases) {
        SCOPED_TRACE(line);
        TypeAndEnter(line, mods);
        EXPECT_EQ(History().back(), line);
        EXPECT_EQ(Focused(), frmMain->cmbCmd);
        EXPECT_TRUE(Combo()->hasFocus());
        EXPECT_EQ(frmMain->cmbCmd->Text(), line);
        EXPECT_EQ(frmMain->cmbCmd->SelStart(), 0);
        EXPECT_EQ(frmMain->cmbCmd->SelLength(), static_cast<int>(strlen(line)));
        // The carriage return never reaches the text.
        EXPECT_EQ(ComboEdit()->text().toStdString(), line);
    }
    EXPECT_EQ(History().size(), 4u);
}

TEST_F(AppTest, EnterOnAnEmptyBoxWritesAPrompt) {
    StartWindow();
    TypeAndEnter("");
    EXPECT_EQ(frmMain->MemoConsole->Text(), startDir.string() + ">\n" + startDir.string() + ">\n");
    EXPECT_EQ(Focused(), frmMain->cmbCmd);
    EXPECT_TRUE(Combo()->hasFocus());
}

TEST_F(AppTest, FocusInSelectsTheWholeText) {
    StartWindow();
    frmMain->cmbCmd->SetText("ls -l 日本");
    RunButton()->setFocus();
    QApplication::processEvents();
    frmMain->cmbCmd->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(frmMain->cmbCmd->SelStart(), 0);
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), static_cast<int>(std::string("ls -l 日本").size()));
    EXPECT_EQ(ComboEdit()->selectedText(), QString::fromUtf8("ls -l 日本"));
}

TEST_F(AppTest, AutocompleteFollowsTheExampleStepByStep) {
    WriteFile(exeDir / "default.ini", "dir /w\nDir /s\n");
    WriteFile(settingsFile, "[option]\nAuto=1\n");
    StartWindow();
    ASSERT_TRUE(frmMain->cmbCmd->AutoComplete());
    QTest::keyClick(ComboEdit(), 'd');
    EXPECT_EQ(ComboEdit()->text(), "dir /w");
    EXPECT_EQ(ComboEdit()->selectedText(), "ir /w");
    QTest::keyClick(ComboEdit(), 'I');
    EXPECT_EQ(ComboEdit()->text(), "dIr /w");
    EXPECT_EQ(ComboEdit()->selectedText(), "r /w");
    QTest::keyClick(ComboEdit(), Qt::Key_Backspace);
    EXPECT_EQ(ComboEdit()->text(), "dI");
    EXPECT_EQ(ComboEdit()->cursorPosition(), 2);
    // Nothing matches "dIx": plain editing.
    QTest::keyClick(ComboEdit(), 'x');
    EXPECT_EQ(ComboEdit()->text(), "dIx");
    EXPECT_FALSE(ComboEdit()->hasSelectedText());
    // The history is untouched by completion.
    EXPECT_EQ(History(), (std::vector<std::string>{"dir /w", "Dir /s"}));
}

TEST_F(AppTest, AutocompleteOffMeansPlainEditing) {
    WriteFile(exeDir / "default.ini", "dir /w\n");
    StartWindow();
    ASSERT_FALSE(frmMain->cmbCmd->AutoComplete());
    QTest::keyClicks(ComboEdit(), "di");
    EXPECT_EQ(ComboEdit()->text(), "di");
    EXPECT_FALSE(ComboEdit()->hasSelectedText());
}

TEST_F(AppTest, TheDropDownShowsAtMostEightRowsAndChoosingAnItemSetsTheText) {
    std::string lines;
    for (int i = 0; i < 12; ++i)
        lines += "echo " + std::to_string(i) + "\n";
    WriteFile(exeDir / "default.ini", lines);
    StartWindow();
    EXPECT_EQ(Combo()->count(), 12);
    EXPECT_EQ(Combo()->maxVisibleItems(), 8);
    Combo()->setCurrentIndex(3);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo 3");
    // Running adds only through the dispatcher: one item, no insertion by the box itself.
    TypeAndEnter("echo 3");
    EXPECT_EQ(Combo()->count(), 13);
}

TEST_F(AppTest, TabMovesThroughTheViewTheCommandBoxAndTheRunButton) {
    StartWindow();
    QWidget *window = static_cast<QWidget *>(frmMain->Handle());
    window->activateWindow();
    frmMain->MemoConsole->SetFocus();
    QApplication::processEvents();
    const std::vector<TWinControl *> order = {frmMain->cmbCmd, frmMain->btnRun,
                                              frmMain->MemoConsole};
    for (TWinControl *expected : order) {
        SCOPED_TRACE(expected->Name());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(Focused(), expected);
    }
}

TEST_F(AppTest, ATenMegabyteEntryRunsWholeAndIsAddedWhole) {
    // Far beyond the line edit's default limit (32,767) and what one argument can carry.
    const std::string payload(10 * 1024 * 1024, 'x');
    const std::string line = "printf '%s' '" + payload + "' | wc -c";
    WriteFile(settingsFile, "[menu]\nAddLoad=1\nDefaultLoad=0\n");
    WriteFile(exeDir / "cmdList.ini", line + "\n");
    StartWindow();
    ASSERT_TRUE(History() == std::vector<std::string>{line});
    frmMain->cmbCmd->SetText(line);
    EXPECT_EQ(frmMain->cmbCmd->Text().size(), line.size());
    ComboEdit()->setFocus();
    QTest::keyClick(ComboEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(boxes->boxes.empty());
    const std::string view = frmMain->MemoConsole->Text();
    EXPECT_NE(view.find("\n" + std::to_string(payload.size()) + "\n"), std::string::npos);
    EXPECT_TRUE(History() == (std::vector<std::string>{line, line}));
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(ReadFile(exeDir / "cmdList.ini") == line + "\n" + line + "\n");
}
