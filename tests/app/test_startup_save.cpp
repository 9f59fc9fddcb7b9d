// Start-up in the folder named by the first argument, and saving the view to a file.
#include "AppHarness.h"
#include "BuildSide.h"
#include "common/FailingWrites.h"

#include <algorithm>

TEST_F(AppTest, StartDirectoryFromTheFirstArgument) {
    // A folder at a/b gives the file and folder cases something real to point at; the nested b
    // lets a folder argument be told apart from its parent.
    fs::create_directories(startDir / "a" / "b");
    WriteFile(startDir / "a" / "file.txt", "x");
    struct Case {
        const char *name;
        std::vector<AnsiString> args;
        fs::path expected;
    };
    // Each case expects the folder holding the first non-empty argument. So "a/file.txt" gives a,
    // and "a/b" and "a/b/" also give a, since a folder counts as an entry inside its parent.
    // "a/b/../file.txt" reduces to a/file.txt and so also gives a.
    const Case cases[] = {
        {"no argument", {}, startDir},
        {"a file", {(startDir / "a" / "file.txt").string()}, startDir / "a"},
        {"a folder", {(startDir / "a" / "b").string()}, startDir / "a"},
        {"a folder with a trailing slash", {(startDir / "a" / "b").string() + "/"}, startDir / "a"},
        {"a relative file", {"a/file.txt"}, startDir / "a"},
        {"a relative path with dots", {"a/b/../file.txt"}, startDir / "a"},
        {"empty arguments are skipped", {"", "a/file.txt", "other"}, startDir / "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each start may change the current folder, and relative arguments resolve against it, so
        // every case begins again from startDir.
        fs::current_path(startDir);
        StartWindow(c.args);
        EXPECT_EQ(fs::current_path(), c.expected);
        // A fresh start shows only the prompt of the chosen folder.
        EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(c.expected.string() + ">\n"));
        EXPECT_EQ(Focused(), frmMain->cmbCmd);
        EXPECT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd));
        // The caption is set only by the first run.
        EXPECT_EQ(frmMain->Caption(), "Quellun");
        DestroyWindow();
    }
    // No case, including the empty argument list, may raise a message box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, AMissingStartFolderShowsTheErrorAndNoPrompt) {
    // The argument's folder does not exist, so the window keeps startDir.
    StartWindow({(startDir / "missing" / "file.txt").string()});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, SystemText("ファイルが見つかりません."));
    EXPECT_EQ(frmMain->MemoConsole->Text(), "");
    // With no prompt shown, focus goes to the run button instead of the command box.
    EXPECT_EQ(Focused(), frmMain->btnRun);
    EXPECT_EQ(fs::current_path(), startDir);
    // The next command line works as usual.
    TypeAndEnter("echo ok");
    // The typed line, its output, two empty lines and then the prompt of startDir.
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines("echo ok\nok\n\n\n" + startDir.string() + ">\n"));
}

TEST_F(AppTest, SavingWritesTheViewAndAddsTxtOnlyWithoutAnExtension) {
    fs::create_directories(startDir / "out" / "ver1.2");
    fs::create_directories(startDir / "elsewhere");
    struct Case {
        std::string chosen;
        std::string written;
    };
    // .txt is added only when the file name itself has no dot. "result." keeps its trailing dot as
    // an extension, while the dot in the folder ver1.2 does not count for the name out.
    const Case cases[] = {
        {"out/result", "out/result.txt"},
        {"out/result.log", "out/result.log"},
        {"out/result.", "out/result."},
        {"out/ver1.2/out", "out/ver1.2/out.txt"},
        {SystemText("out/日本語"), SystemText("out/日本語.txt")},
    };
    StartWindow();
    // Output "a" and "b" gives the view lines beyond the prompt, so the saved file has content to
    // compare.
    TypeAndEnter(build::WriteBytes("a\nb", ""));
    const std::string view = frmMain->MemoConsole->Text();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        // The current folder is moved away so that only the full chosen path can place the file,
        // and saving must leave this folder as it is.
        fs::current_path(startDir / "elsewhere");
        // Typed with the system's own separators, as the dialog's user types them.
        const char separator = static_cast<char>(fs::path::preferred_separator);
        // For example, "out/result" becomes startDir, a separator, then "out", a separator and
        // "result", with the system separator in both places.
        const auto inStart = [&](std::string name) {
            std::replace(name.begin(), name.end(), '/', separator);
            return startDir.string() + separator + name;
        };
        const std::string chosen = inStart(c.chosen);
        user::TSaveDialogAnswer answer(chosen);
        user::PressKey('S', ssCtrl);
        EXPECT_TRUE(answer.Seen());
        EXPECT_EQ(ReadFile(SystemPath(inStart(c.written))), view);
        EXPECT_EQ(fs::current_path(), startDir / "elsewhere");
        // The dialog remembers the name as chosen, without the added extension.
        EXPECT_EQ(frmMain->SaveDialog1->FileName(), chosen);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, SavingAnEmptyViewReplacesAFileWithNothing) {
    WriteFile(startDir / "old.txt", "old content");
    StartWindow();
    frmMain->mnuMemoClearClick(nullptr);
    user::TSaveDialogAnswer answer((startDir / "old.txt").string());
    user::PressKey('S', ssCtrl);
    EXPECT_EQ(ReadFile(startDir / "old.txt"), "");
}

TEST_F(AppTest, ACancelledDialogWritesNothing) {
    StartWindow();
    // An empty answer leaves the dialog without a name, so nothing may appear in startDir.
    user::TSaveDialogAnswer answer("");
    user::PressKey('S', ssCtrl);
    EXPECT_TRUE(answer.Seen());
    EXPECT_TRUE(fs::is_empty(startDir));
    EXPECT_EQ(fs::current_path(), startDir);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, TheDialogStartsBesideTheExecutable) {
    StartWindow();
    user::TSaveDialogAnswer answer("");
    user::PressKey('S', ssCtrl);
    EXPECT_EQ(fs::path(answer.FolderShown()), fs::path(ExeFolder()).parent_path());
}

TEST_F(AppTest, AFileThatCannotBeCreatedGivesTheCreateError) {
    // A folder already holds the name adir.txt, which "adir" becomes once .txt is added. The
    // create error therefore names the expanded path.
    fs::create_directories(startDir / "adir.txt");
    StartWindow();
    user::TSaveDialogAnswer answer((startDir / "adir").string());
    user::PressKey('S', ssCtrl);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, SystemText("ファイル ") + (startDir / "adir.txt").string() +
                                   SystemText(" を作成できません."));
    EXPECT_EQ(fs::current_path(), startDir);
}

// A full disk while saving the view: the write error is shown, and a file chosen to be replaced
// keeps its old text, byte for byte, instead of being cut where the disk filled up.
TEST_F(AppTest, SavingOnAFullDiskShowsTheWriteErrorAndKeepsTheOldFile) {
    const std::string old(20000, 'o');
    WriteFile(startDir / "view.txt", old);
    StartWindow();
    // Counting to 5000 fills the view past the 8192 bytes the failing writes allow.
    TypeAndEnter(build::Count(5000));
    // The view must hold more than the disk takes, or the save would fit and nothing would fail.
    const std::string view = frmMain->MemoConsole->Text();
    ASSERT_NE(view.find(NativeLines("5000\n")), std::string::npos)
        << "the run's output is not all in the view; its end: "
        << view.substr(view.size() - std::min<std::size_t>(view.size(), 300));
    {
        // Writes fail with the disk-full code once 8192 bytes are written, and only inside this
        // block, so the folder checks below run on a normal disk.
        TFailingWrites full(8192, build::DiskFullCode());
        user::TSaveDialogAnswer answer((startDir / "view.txt").string());
        user::PressKey('S', ssCtrl);
        EXPECT_TRUE(answer.Seen());
    }
    // The folder's names and sizes, gathered only to explain a failed assertion.
    std::string entries;
    for (const auto &entry : fs::directory_iterator(startDir))
        entries += " " + entry.path().filename().string() + " (" +
                   std::to_string(fs::is_regular_file(entry) ? fs::file_size(entry) : 0) + ")";
    ASSERT_EQ(Boxes().size(), 1u) << "the dialog gave " << frmMain->SaveDialog1->FileName()
                                  << "; the folder holds" << entries;
    EXPECT_EQ(Boxes()[0].Text, SystemText("ストリームへの書き込みエラー."));
    // The old 20000 bytes must survive whole, not cut at the 8192 written.
    EXPECT_TRUE(ReadFile(startDir / "view.txt") == old);
    // One entry, view.txt, so the failed save leaves no other file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(startDir), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::current_path(), startDir);
}
