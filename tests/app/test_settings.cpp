// The settings file and the command lists beside the executable, read at start and written at
// every close.
#include "AppHarness.h"

TEST_F(AppTest, NoSettingsFileGivesTheDefaults) {
    StartWindow();
    EXPECT_EQ(frmMain->Left(), 0);
    EXPECT_EQ(frmMain->Top(), 0);
    EXPECT_EQ(frmMain->Width(), 800);
    EXPECT_EQ(frmMain->Height(), 600);
    EXPECT_TRUE(frmMain->mnuSettingCmdSave->Checked());
    EXPECT_TRUE(frmMain->mnuSettingDefaultLoad->Checked());
    EXPECT_FALSE(frmMain->mnuSettingAddLoad->Checked());
    EXPECT_FALSE(frmMain->MemoConsole->WordWrap());
    EXPECT_EQ(frmMain->MemoConsole->ScrollBars(), ssBoth);
    EXPECT_FALSE(frmMain->cmbCmd->AutoComplete());
}

TEST_F(AppTest, ValuesAreReadByTheProfileRules) {
    WriteFile(settingsFile, "[form]\r\nTop=+7\r\nLeft= 30\r\nWidth=0x320\r\nHeight=700px\r\n"
                            "[MENU]\r\ncmdsave=yes\r\nAddLoad=2\r\nDefaultLoad=0\r\n"
                            "[option]\r\nWardWrap=-1\r\nAuto=$1\r\n");
    StartWindow();
    // Negative positions are read as well (the reading rules' tests cover them); Qt's offscreen
    // platform does not place windows above the screen, so a positive one is used here.
    EXPECT_EQ(frmMain->Top(), 7);
    EXPECT_EQ(frmMain->Left(), 30);
    EXPECT_EQ(frmMain->Width(), 800);
    EXPECT_EQ(frmMain->Height(), 600);
    EXPECT_TRUE(frmMain->mnuSettingCmdSave->Checked());
    EXPECT_TRUE(frmMain->mnuSettingAddLoad->Checked());
    EXPECT_FALSE(frmMain->mnuSettingDefaultLoad->Checked());
    EXPECT_TRUE(frmMain->MemoConsole->WordWrap());
    EXPECT_EQ(frmMain->MemoConsole->ScrollBars(), ssVertical);
    EXPECT_TRUE(frmMain->cmbCmd->AutoComplete());
}

TEST_F(AppTest, CloseWritesTheNineKeysInOrderAndKeepsForeignLines) {
    StartWindow();
    frmMain->SetBounds(15, 25, 640, 480);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(settingsFile), "[Form]\nTop=25\nLeft=15\nHeight=480\nWidth=640\n"
                                      "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n"
                                      "[option]\nWardWrap=0\nAuto=0\n");

    // A user's own section and key survive the next close; values change in place.
    WriteFile(settingsFile, "; mine\n[user]\nkey=value\n[option]\nWardWrap=0\nExtra=1\nAuto=0\n");
    DestroyWindow();
    StartWindow();
    frmMain->mnuSettingAutoClick(nullptr);
    frmMain->mnuSettingWardWrapClick(nullptr);
    frmMain->SetBounds(1, 2, 700, 500);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(settingsFile),
              "; mine\n[user]\nkey=value\n[option]\nWardWrap=1\nExtra=1\nAuto=1\n"
              "[Form]\nTop=2\nLeft=1\nHeight=500\nWidth=700\n"
              "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n");
}

TEST_F(AppTest, AnUnwritableSettingsFileClosesSilently) {
    // A folder where the file should be: it can be neither read nor written, even by root.
    fs::create_directories(settingsFile);
    StartWindow();
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_TRUE(fs::is_directory(settingsFile));
    // The history was still saved.
    EXPECT_TRUE(fs::exists(exeDir / "cmdList.ini"));
}

TEST_F(AppTest, ListsLoadAndMergeAtStart) {
    struct Case {
        const char *name;
        const char *settings;
        std::string defaultIni;
        std::string cmdList;
        std::vector<std::string> history;
    };
    const Case cases[] = {
        {"basic commands only, any line ends",
         "",
         "dir\r\nver\rset\n",
         "x\n",
         {"dir", "ver", "set"}},
        {"duplicates in default.ini stay", "", "dir\ndir\n", "", {"dir", "dir"}},
        {"no final line break", "", "a\nb", "", {"a", "b"}},
        {"two final line breaks give an empty entry", "", "a\n\n", "", {"a", ""}},
        {"a NUL ends the list", "", std::string("a\nb\0c\nd\n", 8), "", {"a", "b"}},
        {"merge skips entries present in any case",
         "[menu]\nAddLoad=1\n",
         "DIR\n",
         "dir\nls\nLS\n ls\n",
         {"DIR", "ls", " ls"}},
        {"entered commands only",
         "[menu]\nAddLoad=1\nDefaultLoad=0\n",
         "dir\n",
         "b\na\nB\n",
         {"b", "a"}},
        {"neither", "[menu]\nDefaultLoad=0\n", "dir\n", "x\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(settingsFile, c.settings);
        WriteFile(exeDir / "default.ini", c.defaultIni);
        WriteFile(exeDir / "cmdList.ini", c.cmdList);
        StartWindow();
        EXPECT_EQ(History(), c.history);
        DestroyWindow();
    }
    EXPECT_TRUE(boxes->boxes.empty());
}

TEST_F(AppTest, HistoryIsSavedAtCloseWithALineBreakAfterEveryEntry) {
    WriteFile(exeDir / "default.ini", "dir\n");
    StartWindow();
    TypeAndEnter("echo 日本");
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "dir\necho 日本\n");
}

TEST_F(AppTest, ClearedHistoryIsSavedAsAnEmptyFile) {
    WriteFile(exeDir / "default.ini", "dir\n");
    StartWindow();
    frmMain->mnuCmdClearClick(nullptr);
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(fs::exists(exeDir / "cmdList.ini"));
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "");
}

TEST_F(AppTest, SavingOffLeavesCmdListAlone) {
    WriteFile(settingsFile, "[menu]\nCmdSave=0\n");
    WriteFile(exeDir / "cmdList.ini", "old\n");
    StartWindow();
    TypeAndEnter("echo x");
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "old\n");
}

TEST_F(AppTest, AnUnwritableCmdListKeepsTheWindowOpenUntilSavingIsTurnedOff) {
    fs::create_directories(exeDir / "cmdList.ini");
    StartWindow();
    EXPECT_FALSE(CloseWindow());
    ASSERT_EQ(boxes->boxes.size(), 1u);
    const std::string path = (exeDir / "cmdList.ini").string();
    EXPECT_EQ(boxes->boxes[0].text.toStdString(), "ファイル " + path + " を作成できません.");
    EXPECT_EQ(boxes->boxes[0].icon, QMessageBox::Critical);
    // The settings were written before the failure.
    EXPECT_TRUE(fs::exists(settingsFile));
    frmMain->mnuSettingCmdSaveClick(nullptr);
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(boxes->boxes.size(), 1u);
}

TEST_F(AppTest, AnUnreadableDefaultListShowsItsPathAndSkipsTheMerge) {
    // A default.ini that exists but cannot be opened for reading. Tests may run as root, who
    // reads any ordinary file, but not a write-only kernel setting: link to one.
    if (!fs::exists("/proc/sys/vm/compact_memory"))
        GTEST_SKIP() << "no write-only file to link to";
    fs::create_symlink("/proc/sys/vm/compact_memory", exeDir / "default.ini");
    WriteFile(settingsFile, "[menu]\nAddLoad=1\n");
    WriteFile(exeDir / "cmdList.ini", "x\n");
    StartWindow();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text.toStdString(),
              "ファイル " + (exeDir / "default.ini").string() + " は開けません.");
    EXPECT_TRUE(History().empty());
    // The start went on: the window shows its prompt.
    EXPECT_EQ(frmMain->MemoConsole->Text(), startDir.string() + ">\n");
}

TEST_F(AppTest, FilesAreFoundBesideTheExecutableWhereverItStarts) {
    WriteFile(exeDir / "default.ini", "beside\n");
    WriteFile(startDir / "default.ini", "cwd\n");
    StartWindow();
    EXPECT_EQ(History(), std::vector<std::string>{"beside"});
    ASSERT_TRUE(CloseWindow());
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_FALSE(fs::exists(startDir / "cmdList.ini"));
    EXPECT_EQ(settingsFile.parent_path(), exeDir.parent_path());
}
