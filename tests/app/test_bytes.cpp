// Text that is not UTF-8 (a Shift_JIS history, stray bytes in a child's output) goes through the
// window's widgets and comes back byte for byte: in the history file, in the saved view and on
// the command line that runs.
#include "AppHarness.h"

namespace {

const std::string kShiftJis = "echo \x93\xfa\x96\x7b\x8c\xea"; // echo 日本語 in Shift_JIS
const std::string kStray = "\xff\xfe\x80";

} // namespace

TEST_F(AppTest, HistoryEntriesThatAreNotUtf8SurviveLoadAndSave) {
    WriteFile(settingsFile, "[menu]\nAddLoad=1\nDefaultLoad=0\n");
    const std::string list = kShiftJis + "\n" + kStray + "\nls \xe6\x97\xa5\xff\n";
    WriteFile(exeDir / "cmdList.ini", list);
    StartWindow();
    EXPECT_EQ(History(), (std::vector<std::string>{kShiftJis, kStray, "ls \xe6\x97\xa5\xff"}));
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), list);
}

TEST_F(AppTest, ALineThatIsNotUtf8RunsAsTypedAndIsSavedAsTyped) {
    StartWindow();
    // The line itself carries the bytes; the shell writes its argument to a file unchanged.
    const std::string line = "printf '%s' '" + kShiftJis + kStray + "' > out.bin";
    // Put into the box as bytes: no keyboard types bytes that are no characters.
    frmMain->cmbCmd->SetText(line);
    frmMain->cmbCmd->SetFocus();
    user::PressKey(VK_RETURN);
    EXPECT_EQ(ReadFile(startDir / "out.bin"), kShiftJis + kStray);
    EXPECT_EQ(History(), std::vector<std::string>{line});
    EXPECT_EQ(frmMain->cmbCmd->Text(), line);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), line + "\n");
}

TEST_F(AppTest, OutputThatIsNotUtf8IsSavedByteForByte) {
    StartWindow();
    // Octal escapes keep the line itself plain; the child writes the bytes.
    TypeAndEnter("printf '\\223\\372\\226\\173\\214\\352\\n\\377\\376\\200'; printf '\\351' >&2");
    const std::string p = startDir.string() + ">";
    const std::string view = p +
                             "\nprintf '\\223\\372\\226\\173\\214\\352\\n\\377\\376\\200'; "
                             "printf '\\351' >&2\n\x93\xfa\x96\x7b\x8c\xea\n\xff\xfe\x80\n"
                             "\xe9\n" +
                             p + "\n";
    EXPECT_EQ(frmMain->MemoConsole->Text(), view);
    user::TSaveDialogAnswer answer((startDir / "view.txt").string());
    user::PressKey('S', ssCtrl);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(ReadFile(startDir / "view.txt"), view);
    EXPECT_TRUE(Boxes().empty());
}
