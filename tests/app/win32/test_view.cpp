// The Windows output view (the Scintilla component) as a user meets it: keys typed into it go in
// as the system's code page, the caret keys move through it, and a view that cannot take more
// text says so through the error display instead of silently stopping.
#include "AppHarness.h"
#include "BuildSide.h"

#include "forms/win32/Win32Native.h"

#include <Scintilla.h>

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

} // namespace

TEST_F(AppTest, KeysInTheViewMoveTheCaretAndTypeInTheSystemsCodePage) {
    StartWindow();
    frmMain->MemoConsole->SetText(NativeLines("first line\nsecond line\n"));
    frmMain->MemoConsole->SetFocus();
    const int length = frmMain->MemoConsole->GetTextLen();
    struct Case {
        const char *what;
        WORD key;
        TShiftState shift;
        int caret;
    };
    const Case cases[] = {
        {"Ctrl+End", VK_END, ssCtrl, length},
        {"Ctrl+Home", VK_HOME, ssCtrl, 0},
        {"End", VK_END, 0, 10},
        // A line break is one step, both of its bytes.
        {"Right over the line break", VK_RIGHT, 0, 12},
        {"End of the second line", VK_END, 0, 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        user::PressKey(c.key, c.shift);
        EXPECT_EQ(frmMain->MemoConsole->SelStart(), c.caret);
        EXPECT_EQ(frmMain->MemoConsole->SelLength(), 0);
        EXPECT_TRUE(user::HasKeyboardFocus(frmMain->MemoConsole));
    }
    // Typed at the end of the second line: a letter, a Japanese character (two bytes of code
    // page 932), and Enter, which breaks the line with CR LF.
    user::TypeText("x" + SystemText("日"));
    user::PressKey(VK_RETURN);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines("first line\nsecond linex" + SystemText("日") + "\n\n"));
    EXPECT_EQ(frmMain->MemoConsole->SelStart(), 23 + 1 + 2 + 2);
}

TEST_F(AppTest, AViewThatCannotTakeMoreTextSaysSoAndTheNextRunWorks) {
    StartWindow();
    const std::string caption = frmMain->Caption();
    const HWND view = frmMain->MemoConsole->Handle();
    // The state the component is left in when an insertion runs out of memory (it catches the
    // failure and keeps it as its status), reached here before the run's first text goes in.
    ::SendMessageW(view, SCI_SETSTATUS, SC_STATUS_BADALLOC, 0);
    TypeAndEnter("echo hi");
    const std::vector<user::TShownBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              SystemText("出力の表示にこれ以上のテキストを追加できません (メモリ不足)"));
    EXPECT_TRUE(boxes[0].StopIcon);
    EXPECT_TRUE(boxes[0].OnlyOk);
    // The failure ended the run where it came: the typed line went in, its line break did not.
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(p + "\necho hi"));
    EXPECT_TRUE(History().empty());
    // It was reported once, and the view takes text again: the next run starts on a line of its
    // own.
    ClearBoxes();
    TypeAndEnter("echo again");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\necho hi\necho again\nagain\n\n" + p + "\n"));
}
