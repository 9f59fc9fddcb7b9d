// The end of the user's session on Windows, the form the system has of asking the program to end
// from outside (POSIX systems send a termination signal, posix/): the system's question reaches
// the close query, which saves, and the answer says whether the session may end.
#include "AppHarness.h"

#include <windows.h>

TEST_F(AppTest, LogOffAsksTheCloseQueryWhichSavesAndAnswers) {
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
        const LRESULT answer =
            ::SendMessageW(frmMain->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        user::ProcessEvents();
        EXPECT_EQ(answer != FALSE, c.historyWritable);
        // The settings are written first, whatever becomes of the history.
        EXPECT_TRUE(fs::exists(settingsFile));
        if (c.historyWritable) {
            EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), NativeLines("dir\n"));
            EXPECT_TRUE(Boxes().empty());
        } else {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_TRUE(Boxes()[0].StopIcon);
            EXPECT_NE(Boxes()[0].Text.find((exeDir / "cmdList.ini").string()), std::string::npos)
                << Boxes()[0].Text;
            EXPECT_TRUE(user::WindowShown(frmMain));
        }
        DestroyWindow();
        std::error_code ignored;
        fs::remove_all(exeDir / "cmdList.ini", ignored);
        fs::remove(settingsFile, ignored);
    }
}
