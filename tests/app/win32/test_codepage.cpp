// The system's code page on Windows (932 under the tests). The view holds the bytes of the code
// page as the child wrote them: a double-byte character cut short at the end of what a child
// wrote is kept as the one byte it is, and the line break after it stays, so the next block
// starts on a line of its own. What the code page cannot hold never becomes a command line; and
// the interpreter a line runs through is the system's own.
#include "AppHarness.h"
#include "BuildSide.h"
#include "UserSideWin32.h"

#include "forms/win32/Win32Native.h"
#include "rtl/win32/CodePageText.h"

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

namespace {

// The command box's text as its window holds it, in UTF-16.
std::wstring BoxText() {
    return w32::WindowText(frmMain->cmbCmd->Native()->keyTarget);
}

// A message of the program (UTF-8) as the message box shows it, read back in the code page: a
// character the code page cannot hold reads as the default character, its number as it is.
AnsiString ShownMessage(const std::string &utf8) {
    return AnsiFromWideChecked(WideFromCodePage(utf8, CP_UTF8)).Text + ".";
}

} // namespace

// A line the code page cannot hold exactly would run as another line: "del café.txt" as
// "del cafe.txt" deletes cafe.txt, "☃" as "?" names every one-letter file. Typed or pasted, such
// a line runs nothing: the error display names the character, the line stays in the box to be
// mended, and neither the history nor cmdList.ini gets it.
TEST_F(AppTest, ALineTheCodePageCannotHoldRunsNothingAndIsNotKept) {
    const std::vector<fs::path> files = {startDir / L"cafe.txt", startDir / L"café.txt",
                                         startDir / L"a.txt", startDir / L"b.txt"};
    for (const fs::path &f : files)
        WriteFile(f, "kept");
    fs::create_directory(startDir / L"cafe");
    StartWindow();
    const std::string view = frmMain->MemoConsole->Text();
    struct TCase {
        const char *Name;
        std::wstring Line;
        bool Pasted;
        const char *Message;
    };
    const TCase cases[] = {
        {"typed: del café.txt", L"del café.txt", false,
         "システムのコードページで表せない文字「é」(U+00E9) を含むコマンドは実行できません"},
        {"typed: echo ☃", L"echo ☃", false,
         "システムのコードページで表せない文字「☃」(U+2603) を含むコマンドは実行できません"},
        {"pasted: del ☃.txt", L"del ☃.txt", true,
         "システムのコードページで表せない文字「☃」(U+2603) を含むコマンドは実行できません"},
        {"typed: a character beyond the basic plane", L"echo ok 😀", false,
         "システムのコードページで表せない文字「😀」(U+1F600) を含むコマンドは実行できません"},
        {"typed: the program's own cd", L"cd café", false,
         "システムのコードページで表せない文字「é」(U+00E9) を含むコマンドは実行できません"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ClearBoxes();
        frmMain->cmbCmd->SetFocus();
        frmMain->cmbCmd->SetText("");
        user::ProcessEvents();
        if (c.Pasted)
            user::PasteWideText(c.Line);
        else
            user::TypeWideText(c.Line);
        ASSERT_EQ(BoxText(), c.Line);
        user::PressKey(VK_RETURN);
        ASSERT_TRUE(user::WaitUntil([&] { return !Boxes().empty(); }, 5000));
        const std::vector<user::TShownBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, ShownMessage(c.Message));
        EXPECT_TRUE(boxes[0].StopIcon);
        EXPECT_TRUE(boxes[0].OnlyOk);
        EXPECT_EQ(BoxText(), c.Line);
        EXPECT_EQ(frmMain->MemoConsole->Text(), view);
        EXPECT_TRUE(History().empty());
        EXPECT_EQ(fs::current_path(), startDir);
    }
    for (const fs::path &f : files)
        EXPECT_EQ(ReadFile(f), "kept") << f.string();
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "");
}

// A program named cmd.exe in the current folder or beside the program is never started: the
// interpreter is the system's own, by its full path.
TEST_F(AppTest, ACmdExeInTheCurrentOrTheProgramsFolderIsNeverStarted) {
    const fs::path planted = exeDir / "app_planted_cmd.exe";
    const std::vector<fs::path> places = {startDir / "cmd.exe", exeDir / "cmd.exe"};
    struct TRemove {
        const std::vector<fs::path> &Places;
        ~TRemove() {
            std::error_code ignored;
            for (const fs::path &p : Places) {
                fs::remove(p, ignored);
                fs::remove(p.parent_path() / "planted-cmd-ran", ignored);
            }
        }
    } remove{places};
    for (const fs::path &p : places)
        fs::copy_file(planted, p);
    // The hole itself: started by its name alone, the planted one runs.
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        AnsiString line = "cmd.exe /c rem";
        ASSERT_TRUE(::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started));
        ::WaitForSingleObject(started.hProcess, 10000);
        ::CloseHandle(started.hProcess);
        ::CloseHandle(started.hThread);
        ASSERT_TRUE(fs::exists(startDir / "planted-cmd-ran") ||
                    fs::exists(exeDir / "planted-cmd-ran"));
        for (const fs::path &p : places)
            fs::remove(p.parent_path() / "planted-cmd-ran");
    }
    StartWindow();
    TypeAndEnter("echo from the system's own");
    const std::string p = startDir.string() + ">";
    EXPECT_EQ(
        frmMain->MemoConsole->Text(),
        NativeLines(p + "\necho from the system's own\nfrom the system's own\n\n\n" + p + "\n"));
    for (const fs::path &place : places)
        EXPECT_FALSE(fs::exists(place.parent_path() / "planted-cmd-ran")) << place.string();
    EXPECT_TRUE(Boxes().empty());
}

// Completion never takes a character the code page cannot hold for the default character that
// stands in its bytes: "echo ☃" does not complete to an entry "echo ?…", which would put "?" in
// its place.
TEST_F(AppTest, CompletionLeavesALineTheCodePageCannotHoldAsTyped) {
    WriteFile(settingsFile, "[option]\nAuto=1\n");
    WriteFile(exeDir / "default.ini", "echo ?ab\necho ok\n");
    StartWindow();
    ASSERT_TRUE(frmMain->cmbCmd->AutoComplete());
    ASSERT_EQ(History(), (std::vector<std::string>{"echo ?ab", "echo ok"}));
    frmMain->cmbCmd->SetFocus();
    user::TypeWideText(L"echo ☃a");
    EXPECT_EQ(BoxText(), L"echo ☃a");
    // Completion itself still works on the line once it is mended.
    frmMain->cmbCmd->SetText("");
    user::TypeText("echo o");
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo ok");
}
