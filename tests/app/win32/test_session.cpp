// The end of the user's session on Windows, the form the system has of asking the program to end
// from outside (POSIX systems send a termination signal, posix/): the system's question reaches
// the close query, which saves what it can; the session may end whatever failed, the failure
// going to the log, so that the program never holds up the end of the user's session.
#include "AppHarness.h"

#include <windows.h>

TEST_F(AppTest, LogOffAsksTheCloseQueryWhichSavesWhatItCanAndLetsTheSessionEnd) {
    struct Case {
        const char *name;
        bool historyWritable;
    };
    const Case cases[] = {{"the history can be written", true},
                          {"the history cannot be written", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(exeDir / "default.ini", "dir\n");
        if (!c.historyWritable)
            fs::create_directories(exeDir / "cmdList.ini");
        StartWindow();
        ClearBoxes();
        testing::internal::CaptureStderr();
        const LRESULT answer =
            ::SendMessageW(frmMain->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        user::ProcessEvents();
        const std::vector<std::string> logged = ProgramErrorLines();
        EXPECT_NE(answer, FALSE);
        // Nothing waits for the user.
        EXPECT_TRUE(Boxes().empty());
        // The settings are written first, whatever becomes of the history.
        EXPECT_TRUE(fs::exists(settingsFile));
        if (c.historyWritable) {
            EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), NativeLines("dir\n"));
            EXPECT_TRUE(logged.empty());
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].rfind("quellun: 入力したコマンドを " +
                                          (exeDir / "cmdList.ini").string() + " に保存できません: ",
                                      0),
                      0u)
                << logged[0];
            EXPECT_TRUE(fs::is_directory(exeDir / "cmdList.ini"));
        }
        DestroyWindow();
        std::error_code ignored;
        fs::remove_all(exeDir / "cmdList.ini", ignored);
        fs::remove(settingsFile, ignored);
    }
}
