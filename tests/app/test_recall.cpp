// Recalling the history in the command box: Up with a text that is none of the entries (or
// none at all) brings back the newest entry, further Up older ones and Down newer ones, as a
// shell's history does; on an entry the box's own Up and Down step through the list.
#include "AppHarness.h"

TEST_F(AppTest, UpBringsBackTheNewestEntryAndUpAndDownStepThroughTheHistory) {
    WriteFile(exeDir / "default.ini", "echo one\necho two\necho three\n");
    StartWindow();
    ASSERT_EQ(History(), (std::vector<std::string>{"echo one", "echo two", "echo three"}));
    struct TStep {
        const char *Name;
        WORD Key;
        const char *Text;
    };
    const TStep steps[] = {
        {"Up on the empty box: the newest", VK_UP, "echo three"},
        {"Up again: older", VK_UP, "echo two"},
        {"Up again: the oldest", VK_UP, "echo one"},
        {"Up at the oldest: stays", VK_UP, "echo one"},
        {"Down: newer", VK_DOWN, "echo two"},
        {"Down again: the newest", VK_DOWN, "echo three"},
    };
    frmMain->cmbCmd->SetFocus();
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Name);
        user::PressKey(step.Key);
        EXPECT_EQ(frmMain->cmbCmd->Text(), step.Text);
    }
    // A text that is no entry: Up brings back the newest again; the history is untouched.
    TypeIntoBox("ec");
    user::PressKey(VK_UP);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo three");
    EXPECT_EQ(History(), (std::vector<std::string>{"echo one", "echo two", "echo three"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, AfterARunUpStepsBackFromTheLineThatRan) {
    WriteFile(exeDir / "default.ini", "echo one\necho two\n");
    StartWindow();
    // The box holds the line that ran, now the newest entry: Up goes to the one before it.
    TypeAndEnter("echo ran");
    ASSERT_EQ(frmMain->cmbCmd->Text(), "echo ran");
    user::PressKey(VK_UP);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo two");
    // Typed text equal to an older entry: the step starts from that entry.
    TypeIntoBox("echo two");
    user::PressKey(VK_UP);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo one");
    user::PressKey(VK_DOWN);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo two");
}

TEST_F(AppTest, OnAnEntryChosenFromTheListUpAndDownAreTheBoxsOwn) {
    WriteFile(exeDir / "default.ini", "a\nb\nc\nd\n");
    StartWindow();
    user::ChooseFromDropDown(frmMain->cmbCmd, 1);
    ASSERT_EQ(frmMain->cmbCmd->Text(), "b");
    ASSERT_EQ(frmMain->cmbCmd->ItemIndex(), 1);
    user::PressKey(VK_DOWN);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "c");
    EXPECT_EQ(frmMain->cmbCmd->ItemIndex(), 2);
    user::PressKey(VK_UP);
    user::PressKey(VK_UP);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "a");
    EXPECT_EQ(frmMain->cmbCmd->ItemIndex(), 0);
}

TEST_F(AppTest, WithAnEmptyHistoryUpChangesNothing) {
    StartWindow();
    TypeIntoBox("typed");
    user::PressKey(VK_UP);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "typed");
    EXPECT_TRUE(History().empty());
}
