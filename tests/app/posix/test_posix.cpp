// What only the POSIX systems have: file modes and the umask, the capabilities that let root pass
// over permissions, and symbolic links that anyone may make (Windows gives them only to
// administrators, and wine makes none). (A termination signal, like the end of the session on
// Windows, is asked for by the shared window tests through BuildSide.)
#include "AppHarness.h"
#include "common/FileOverride.h"
#include "rtl/IniFiles.h"

#include <sys/stat.h>

namespace {

unsigned Mode(const fs::path &path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// Commands can hold secrets: a new history is its owner's alone; the settings file gets the
// usual permissions. An existing history keeps the permissions it was given.
TEST_F(AppTest, ANewHistoryIsPrivateAndAnExistingOneKeepsItsMode) {
    const mode_t savedMask = ::umask(022);
    StartWindow();
    TypeAndEnter("echo secret");
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(Mode(exeDir / "cmdList.ini"), 0600u);
    EXPECT_EQ(Mode(settingsFile), 0644u);

    ::chmod((exeDir / "cmdList.ini").c_str(), 0640);
    DestroyWindow();
    StartWindow();
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(Mode(exeDir / "cmdList.ini"), 0640u);
    ::umask(savedMask);
}

// A folder that takes no new file, with a settings file the user may write: the settings are
// still saved (written in place).
TEST_F(AppTest, AReadOnlyFolderWithAWritableSettingsFileStillSaves) {
    // The test program's own folder is made read-only for the close alone.
    WriteFile(settingsFile, "[menu]\nCmdSave=0\n");
    StartWindow();
    frmMain->SetBounds(9, 10, 640, 480);
    const auto folderMode = fs::status(exeDir).permissions();
    fs::permissions(exeDir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    bool closed = false;
    {
        TWithoutFileOverride asUser;
        testing::internal::CaptureStderr();
        closed = CloseWindow();
        EXPECT_EQ(ProgramErrorLines(), std::vector<std::string>{});
    }
    fs::permissions(exeDir, folderMode);
    EXPECT_TRUE(closed);
    EXPECT_EQ(TIniFile(settingsFile.string()).ReadInteger("Form", "Left", 0), 9);
    EXPECT_EQ(TIniFile(settingsFile.string()).ReadInteger("Form", "Width", 0), 640);
}

// The settings file may be a link into the user's own folder of dotfiles: it stays a link, and
// the file it names gets the settings.
TEST_F(AppTest, ASettingsFileThatIsALinkStaysALink) {
    TempDir elsewhere;
    WriteFile(elsewhere / "quellun.ini", "[option]\nWardWrap=1\n");
    fs::create_symlink(elsewhere / "quellun.ini", settingsFile);
    StartWindow();
    EXPECT_TRUE(frmMain->MemoConsole->WordWrap());
    frmMain->SetBounds(3, 4, 640, 480);
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(fs::is_symlink(settingsFile));
    EXPECT_EQ(ReadFile(elsewhere / "quellun.ini"),
              "[option]\nWardWrap=1\nAuto=0\n[Form]\nTop=4\nLeft=3\nHeight=480\nWidth=640\n"
              "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n");
}
