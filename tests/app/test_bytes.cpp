// Text that is not UTF-8 (a Shift_JIS history, stray bytes in a child's output) goes through the
// window's widgets and comes back byte for byte: in the history file, in the saved view and on
// the command line that runs.
#include "AppHarness.h"
#include "BuildSide.h"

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
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), NativeLines(list));
}

TEST_F(AppTest, ALineThatIsNotUtf8RunsAsTypedAndIsSavedAsTyped) {
    StartWindow();
    // The line itself carries the bytes; the interpreter writes them to a file unchanged.
    const std::string line = build::WriteToFile(kShiftJis + kStray, "out.bin");
    // Put into the box as bytes: no keyboard types bytes that are no characters.
    frmMain->cmbCmd->SetText(line);
    frmMain->cmbCmd->SetFocus();
    user::PressKey(VK_RETURN);
    EXPECT_EQ(ReadFile(startDir / "out.bin"), kShiftJis + kStray);
    EXPECT_EQ(History(), std::vector<std::string>{line});
    EXPECT_EQ(frmMain->cmbCmd->Text(), line);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), NativeLines(line + "\n"));
}

TEST_F(AppTest, OutputThatIsNotUtf8IsSavedByteForByte) {
    StartWindow();
    // The child writes the bytes; the line itself stays plain. The error stream's byte is no
    // character of UTF-8 alone (a lead byte); on Windows it is the half-width "･" of code page
    // 932 instead, as the view there holds characters of the code page, and a lead byte alone
    // is none.
    const std::string out = "\x93\xfa\x96\x7b\x8c\xea\n\xff\xfe\x80";
    const std::string err = build::PerBuild("\xe9", "\xa5");
    const std::string line = build::WriteBytes(out, err);
    TypeAndEnter(line);
    const std::string p = startDir.string() + ">";
    const std::string view =
        NativeLines(p + "\n" + line + "\n" + out + "\n" + err + "\n" + p + "\n");
    EXPECT_EQ(frmMain->MemoConsole->Text(), view);
    user::TSaveDialogAnswer answer((startDir / "view.txt").string());
    user::PressKey('S', ssCtrl);
    EXPECT_TRUE(answer.Seen());
    EXPECT_EQ(ReadFile(startDir / "view.txt"), view);
    EXPECT_TRUE(Boxes().empty());
}
