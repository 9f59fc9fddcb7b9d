// The settings file and the command lists beside the executable, read at start and written at
// every close.
#include "AppHarness.h"
#include "BuildSide.h"
#include "common/FailingWrites.h"
#include "rtl/IniFiles.h"
#include "rtl/ScopeGuard.h"

namespace {

bool Contains(const TWindowBounds &outer, const TWindowBounds &inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top &&
           inner.Left + inner.Width <= outer.Left + outer.Width &&
           inner.Top + inner.Height <= outer.Top + outer.Height;
}

std::string Describe(const TWindowBounds &b) {
    return std::to_string(b.Left) + "," + std::to_string(b.Top) + " " + std::to_string(b.Width) +
           "x" + std::to_string(b.Height);
}

} // namespace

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
    // Negative positions are read as well (the reading rules' tests cover them); a window system
    // may keep a window from lying above the screen, so a positive one is used here.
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

// The settings go into the window being created, whichever it is: one made apart from the
// program's own (the program's window not set, as in a test or a second window) gets them too.
TEST_F(AppTest, SettingsAreReadIntoTheWindowBeingCreated) {
    WriteFile(settingsFile, "[Form]\nTop=7\nLeft=30\nHeight=480\nWidth=640\n"
                            "[menu]\nAddLoad=1\nDefaultLoad=0\n[option]\nWardWrap=1\n");
    const std::unique_ptr<TfrmMain> form = std::make_unique<TfrmMain>(nullptr);
    form->AfterConstruction();
    ASSERT_EQ(frmMain, nullptr);
    EXPECT_EQ(form->Top(), 7);
    EXPECT_EQ(form->Left(), 30);
    EXPECT_EQ(form->Width(), 640);
    EXPECT_EQ(form->Height(), 480);
    EXPECT_TRUE(form->mnuSettingAddLoad->Checked());
    EXPECT_FALSE(form->mnuSettingDefaultLoad->Checked());
    EXPECT_TRUE(form->MemoConsole->WordWrap());
}

// A start clears what killed saves left beside the program (files with the program's own mark)
// and nothing else: a user's backups of its files stay, whatever they are called.
TEST_F(AppTest, AStartLeavesTheUsersBackupsBesideTheProgram) {
    const std::string settings = settingsFile.filename().string();
    const std::vector<fs::path> backups = {
        exeDir / ".cmdList.ini.20240517", exeDir / ".cmdList.ini.previous",
        exeDir / ("." + settings + ".20240517"), exeDir / ("." + settings + ".previous")};
    const fs::path abandoned = exeDir / ".cmdList.ini.quellun-temp-0a1b2c3d";
    const auto removeAll = [&] {
        std::error_code ignored;
        for (const fs::path &p : backups)
            fs::remove(p, ignored);
        fs::remove(abandoned, ignored);
    };
    const TScopeGuard cleanUp(removeAll);
    for (const fs::path &p : backups)
        WriteFile(p, "the user's");
    WriteFile(abandoned, "half a save");
    StartWindow();
    for (const fs::path &p : backups)
        EXPECT_EQ(ReadFile(p), "the user's") << p;
    EXPECT_FALSE(fs::exists(abandoned));
}

TEST_F(AppTest, CloseWritesTheNineKeysInOrderAndKeepsForeignLines) {
    StartWindow();
    frmMain->SetBounds(15, 25, 640, 480);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(settingsFile), NativeLines("[Form]\nTop=25\nLeft=15\nHeight=480\nWidth=640\n"
                                                  "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n"
                                                  "[option]\nWardWrap=0\nAuto=0\n"));

    // A user's own section and key survive the next close; values change in place. The file
    // keeps its own line breaks (LF here, on either build).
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
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CloseWindow());
    // Silent toward the user; the standard error stream tells which file failed and why.
    EXPECT_EQ(ProgramErrorLines(),
              std::vector<std::string>{"quellun: 設定ファイル " + settingsFile.string() +
                                       " を保存できません: ファイル " + settingsFile.string() +
                                       " を作成できません (" +
                                       SysErrorMessage(build::FolderInTheWayCode()) + ")"});
    EXPECT_TRUE(Boxes().empty());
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
        {"merge compares long entries and multi-byte text without case too",
         "[menu]\nAddLoad=1\n",
         "日本 DIR\n",
         "日本 dir\nGit Log --Oneline\ngit log --oneline\ngit log --onelinE2\n日本 DiR x\n",
         {"日本 DIR", "Git Log --Oneline", "git log --onelinE2", "日本 DiR x"}},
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
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, HistoryIsSavedAtCloseWithALineBreakAfterEveryEntry) {
    WriteFile(exeDir / "default.ini", "dir\n");
    StartWindow();
    TypeAndEnter(SystemText("echo 日本"));
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), NativeLines(SystemText("dir\necho 日本\n")));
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

// What the error display says when the history cannot be saved at a close: the message, the
// file with the system's reason, and the way out.
std::string HistorySaveBox(const std::string &message, const fs::path &file, int code) {
    // The system's reason comes in the system's code page already.
    return SystemText(message + ".\n") + file.string() + SystemText(": ") + SysErrorMessage(code) +
           SystemText("\nもう一度閉じると、入力したコマンドを保存できなくても終了します.");
}

TEST_F(AppTest, AnUnwritableCmdListKeepsTheWindowOpenOnceAndSaysWhyAndHowToLeave) {
    struct TCase {
        const char *Name;
        // What the user does after the first refusal: turn saving off, run a line, take the
        // obstacle away, or nothing; then closes again.
        enum { TurnSavingOff, RunALine, RemoveTheObstacle, CloseAgain } Then;
        bool Closes;
        std::vector<std::string> Logged;
    };
    const fs::path list = exeDir / "cmdList.ini";
    const std::string cause = SysErrorMessage(build::FolderInTheWayCode());
    const TCase cases[] = {
        {"saving turned off", TCase::TurnSavingOff, true, {}},
        {"closed again",
         TCase::CloseAgain,
         true,
         {"quellun: 入力したコマンドを " + list.string() + " に保存できません: ファイル " +
          list.string() + " を作成できません (" + cause + ")"}},
        {"a line run in between", TCase::RunALine, false, {}},
        {"the second save succeeds", TCase::RemoveTheObstacle, true, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::create_directories(list);
        StartWindow();
        frmMain->cmbCmd->Items().Add("before the close");
        ClearBoxes();
        EXPECT_FALSE(CloseWindow());
        ASSERT_EQ(Boxes().size(), 1u);
        const std::string box =
            HistorySaveBox(std::string("ファイル ") + list.string() + " を作成できません", list,
                           build::FolderInTheWayCode());
        EXPECT_EQ(Boxes()[0].Text, box);
        EXPECT_TRUE(Boxes()[0].StopIcon);
        EXPECT_TRUE(Boxes()[0].OnlyOk);
        // The settings were written before the failure.
        EXPECT_TRUE(fs::exists(settingsFile));
        if (c.Then == TCase::TurnSavingOff)
            frmMain->mnuSettingCmdSaveClick(nullptr);
        if (c.Then == TCase::RunALine)
            TypeAndEnter("echo x");
        if (c.Then == TCase::RemoveTheObstacle)
            fs::remove(list);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CloseWindow(), c.Closes);
        EXPECT_EQ(ProgramErrorLines(), c.Logged);
        // A refused close says it all again.
        ASSERT_EQ(Boxes().size(), c.Closes ? 1u : 2u);
        if (!c.Closes) {
            EXPECT_EQ(Boxes()[1].Text, box);
        }
        if (c.Then == TCase::RemoveTheObstacle) {
            // The history is in the file, a line break after its one entry.
            EXPECT_TRUE(fs::is_regular_file(list));
            EXPECT_EQ(ReadFile(list), NativeLines("before the close\n"));
        } else {
            EXPECT_TRUE(fs::is_directory(list));
        }
        DestroyWindow();
        RemoveFilesBesideExe();
    }
}

// The program asked to end from outside (a termination signal; on Windows the end of the user's
// session) saves what it can and never waits for the user: what failed goes to the log, and the
// session may end.
TEST_F(AppTest, AnEndFromOutsideSavesWhatItCanAndNeverWaits) {
    struct TCase {
        const char *Name;
        bool HistoryWritable;
    };
    // The failing case first, while the application has not ended yet.
    const TCase cases[] = {{"the history cannot be written", false},
                           {"the history can be written", true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(exeDir / "default.ini", "dir\n");
        if (!c.HistoryWritable)
            fs::create_directories(exeDir / "cmdList.ini");
        StartWindow();
        ClearBoxes();
        testing::internal::CaptureStderr();
        const bool mayEnd = build::AskToEndFromOutside(frmMain);
        const std::vector<std::string> logged = ProgramErrorLines();
        EXPECT_TRUE(mayEnd);
        // A signal closes the window as its close box does; the session's end only asks.
        if (!build::Windows()) {
            EXPECT_FALSE(frmMain->Visible());
            EXPECT_TRUE(Application->Terminated());
        }
        // Nothing waits for the user, and the settings are written whatever becomes of the
        // history.
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(fs::exists(settingsFile));
        if (c.HistoryWritable) {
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
        RemoveFilesBesideExe();
    }
}

TEST_F(AppTest, AnUnreadableDefaultListShowsItsPathAndSkipsTheMerge) {
    // A default.ini that exists but cannot be opened for reading.
    build::TUnreadableFile unreadable(exeDir / "default.ini");
    if (!unreadable.Available())
        GTEST_SKIP() << "no unreadable file can be made here";
    WriteFile(settingsFile, "[menu]\nAddLoad=1\n");
    WriteFile(exeDir / "cmdList.ini", "x\n");
    StartWindow();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, SystemText("ファイル ") + (exeDir / "default.ini").string() +
                                   SystemText(" は開けません."));
    EXPECT_TRUE(History().empty());
    // The start went on: the window shows its prompt.
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(startDir.string() + ">\n"));
    // The entered commands were never read: the close does not write over them.
    TypeAndEnter("echo new");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(ProgramErrorLines(),
              std::vector<std::string>{"quellun: " + (exeDir / "cmdList.ini").string() +
                                       " は起動時に読めなかったため、上書きしません"});
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "x\n");
}

TEST_F(AppTest, AnUnreadableEnteredListKeepsTheBasicCommandsAndIsNotWrittenOver) {
    build::TUnreadableFile unreadable(exeDir / "cmdList.ini");
    if (!unreadable.Available())
        GTEST_SKIP() << "no unreadable file can be made here";
    WriteFile(settingsFile, "[menu]\nAddLoad=1\n");
    WriteFile(exeDir / "default.ini", "dir\nver\n");
    StartWindow();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, SystemText("ファイル ") + (exeDir / "cmdList.ini").string() +
                                   SystemText(" は開けません."));
    EXPECT_EQ(History(), (std::vector<std::string>{"dir", "ver"}));
    TypeAndEnter("echo new");
    EXPECT_EQ(History(), (std::vector<std::string>{"dir", "ver", "echo new"}));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(ProgramErrorLines(),
              std::vector<std::string>{"quellun: " + (exeDir / "cmdList.ini").string() +
                                       " は起動時に読めなかったため、上書きしません"});
    EXPECT_EQ(Boxes().size(), 1u);
    // Still what it was: the link to a file nobody reads (Linux), or the empty file that
    // another program holds (Windows).
    EXPECT_TRUE(fs::is_symlink(exeDir / "cmdList.ini") || fs::file_size(exeDir / "cmdList.ini") == 0);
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

// A full disk while closing: the settings file and the history stay as they were, byte for
// byte, instead of being cut where the disk filled up. The settings failure stays silent
// toward the user but is logged; the history's is shown and keeps the window open.
TEST_F(AppTest, AFullDiskAtCloseLeavesBothFilesAsTheyWere) {
    AnsiString settings =
        "[Form]\nTop=0\nLeft=0\nHeight=600\nWidth=800\n[menu]\nAddLoad=1\n[user]\n";
    while (settings.size() < 8192)
        settings += "key" + std::to_string(settings.size()) + "=value\n";
    AnsiString history;
    for (int i = 0; i < 1000; ++i)
        history += "echo saved command " + std::to_string(i) + "\n";
    WriteFile(settingsFile, settings);
    WriteFile(exeDir / "cmdList.ini", history);
    StartWindow();
    frmMain->SetBounds(0, 100, 800, 600); // "Top" grows by two bytes
    {
        TFailingWrites full(4096, build::DiskFullCode());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(CloseWindow());
        EXPECT_EQ(ProgramErrorLines(),
                  std::vector<std::string>{"quellun: 設定ファイル " + settingsFile.string() +
                                           " を保存できません: ストリームへの書き込みエラー (" +
                                           SysErrorMessage(build::DiskFullCode()) + ")"});
    }
    EXPECT_TRUE(ReadFile(settingsFile) == settings);
    EXPECT_TRUE(ReadFile(exeDir / "cmdList.ini") == history);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, HistorySaveBox("ストリームへの書き込みエラー", exeDir / "cmdList.ini",
                                              build::DiskFullCode()));
    // With room again, the same close goes through.
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(TIniFile(settingsFile.string()).ReadInteger("Form", "Top", 0), 100);
    // Written anew now, with the platform's line breaks.
    EXPECT_TRUE(ReadFile(exeDir / "cmdList.ini") == NativeLines(history));
}

// A settings file written on Windows (CR LF, perhaps with a UTF-8 byte-order mark) keeps its
// line break and its mark, and its first section is found: no second "[Form]".
TEST_F(AppTest, ASettingsFileKeepsItsLineBreakAndByteOrderMark) {
    WriteFile(settingsFile, "\xEF\xBB\xBF[Form]\r\nTop=5\r\nLeft=6\r\n");
    StartWindow();
    EXPECT_EQ(frmMain->Top(), 5);
    EXPECT_EQ(frmMain->Left(), 6);
    frmMain->SetBounds(7, 8, 640, 480);
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(settingsFile),
              "\xEF\xBB\xBF[Form]\r\nTop=8\r\nLeft=7\r\nHeight=480\r\nWidth=640\r\n"
              "[menu]\r\nCmdSave=1\r\nDefaultLoad=1\r\nAddLoad=0\r\n"
              "[option]\r\nWardWrap=0\r\nAuto=0\r\n");
}

TEST_F(AppTest, BoundsBeyondTheScreenAreBroughtOntoItAndSavedSo) {
    const TWindowBounds area = user::WorkArea();
    struct Case {
        const char *name;
        const char *form;
        // Sizes too small to use are the designed ones (0: no check).
        int width, height;
    } cases[] = {
        {"the largest numbers", "Top=0\nLeft=0\nHeight=2147483647\nWidth=2147483647\n", 0, 0},
        {"20000 square", "Top=10\nLeft=10\nHeight=20000\nWidth=20000\n", 0, 0},
        {"far away", "Top=30000\nLeft=-30000\nHeight=300\nWidth=400\n", 400, 300},
        {"at the ends of the range", "Top=-2147483648\nLeft=2147483647\nHeight=300\nWidth=400\n",
         400, 300},
        {"a negative height", "Top=10\nLeft=10\nHeight=-5\nWidth=400\n", 400, 600},
        {"a negative width", "Top=10\nLeft=0\nHeight=300\nWidth=-5\n", 800, 300},
        {"a sliver", "Top=10\nLeft=0\nHeight=20\nWidth=30\n", 800, 600},
        {"below the screen", "Top=2147483647\nLeft=10\nHeight=5\nWidth=400\n", 400, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(settingsFile, std::string("[Form]\n") + c.form);
        StartWindow();
        const TWindowBounds shown = user::OuterBounds(frmMain);
        EXPECT_TRUE(Contains(area, shown)) << Describe(shown) << " outside " << Describe(area);
        if (c.width) {
            EXPECT_EQ(shown.Width, c.width);
        }
        if (c.height) {
            EXPECT_EQ(shown.Height, c.height);
        }
        const TWindowBounds bounds{frmMain->Left(), frmMain->Top(), frmMain->Width(),
                                   frmMain->Height()};
        EXPECT_EQ(bounds, shown) << Describe(bounds) << " shown as " << Describe(shown);
        ASSERT_TRUE(CloseWindow());
        // What is saved is where the window was: the next start needs no correction. (The file
        // keeps the LF line breaks it was written with.)
        const std::string saved = ReadFile(settingsFile);
        EXPECT_NE(saved.find("Top=" + std::to_string(bounds.Top) +
                             "\nLeft=" + std::to_string(bounds.Left) +
                             "\nHeight=" + std::to_string(bounds.Height) +
                             "\nWidth=" + std::to_string(bounds.Width) + "\n"),
                  std::string::npos)
            << saved;
        DestroyWindow();
    }
}
