// The end of the user's session on Windows: the system asks every window whether it may end
// (WM_QUERYENDSESSION); the main window answers through its close query, which saves the settings
// and the history, and says no when that fails, so that nothing is lost.
#include "AppHarness.h"

#include <windows.h>

TEST_F(AppTest, LogOffAsksTheCloseQueryWhichSaves) {
    StartWindow();
    TypeAndEnter("echo saved");
    const LRESULT answer =
        ::SendMessageW(frmMain->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    EXPECT_EQ(answer, TRUE);
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "echo saved\r\n");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, LogOffIsRefusedWhenTheHistoryCannotBeSaved) {
    // A folder where the list would go: the history cannot be written there, whoever runs the
    // tests (a read-only file does not stop an administrator, nor root under wine).
    const fs::path list = exeDir / "cmdList.ini";
    fs::create_directory(list);
    StartWindow();
    const LRESULT answer =
        ::SendMessageW(frmMain->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    EXPECT_EQ(answer, FALSE);
    EXPECT_TRUE(fs::is_directory(list));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].StopIcon);
    EXPECT_NE(Boxes()[0].Text.find(list.string()), std::string::npos) << Boxes()[0].Text;
    // The settings were written all the same, and the window is still there.
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_TRUE(user::WindowShown(frmMain));
}
