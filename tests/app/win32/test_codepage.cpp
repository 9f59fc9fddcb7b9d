// The view on Windows holds the bytes of the system's code page (932 under the tests) as the
// child wrote them: a double-byte character cut short at the end of what a child wrote is kept as
// the one byte it is (the view draws it as that byte), and the line break after it stays, so the
// next block starts on a line of its own.
#include "AppHarness.h"
#include "BuildSide.h"

TEST_F(AppTest, ACharacterCutShortAtTheEndOfABlockKeepsTheLineBreakAfterIt) {
    StartWindow();
    // "ok", then the first byte of a double-byte character and nothing after it.
    const std::string line = build::WriteBytes("ok\x93", "");
    TypeAndEnter(line);
    const std::string p = startDir.string() + ">";
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + line + "\nok\x93\n\n" + p + "\n"));
    EXPECT_EQ(user::MemoLineCount(frmMain->MemoConsole), 6);
}
