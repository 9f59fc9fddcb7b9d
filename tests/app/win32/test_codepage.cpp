// The view on Windows holds characters of the system's code page (932 under the tests): a
// double-byte character cut short at the end of what a child wrote cannot be kept as a byte, and
// is shown as the code page's stand-in "・", but the line break after it stays, so the next
// block starts on a line of its own.
#include "AppHarness.h"
#include "BuildSide.h"

TEST_F(AppTest, ACharacterCutShortAtTheEndOfABlockKeepsTheLineBreakAfterIt) {
    StartWindow();
    // "ok", then the first byte of a double-byte character and nothing after it.
    const std::string line = build::WriteBytes("ok\x93", "");
    TypeAndEnter(line);
    const std::string p = startDir.string() + ">";
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + line + "\nok" + SystemText("・") + "\n\n" + p + "\n"));
    EXPECT_EQ(user::MemoLineCount(frmMain->MemoConsole), 6);
}
