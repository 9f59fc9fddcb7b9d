// Running command lines from the window: the blocks written to the view, the history, the
// built-in commands and their directory changes, the caption, and failures.
#include "AppHarness.h"
#include "BuildSide.h"

#include <algorithm>

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

} // namespace

TEST_F(AppTest, InterpreterCommandWritesEchoOutputErrorPromptAndOneHistoryItem) {
    StartWindow();
    const std::string line = build::PrintLines("out1\nout2\n", "err\n");
    TypeAndEnter(line);
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + line + "\n" + "out1\nout2\n\n" + "err\n\n" + p + "\n"));
    EXPECT_EQ(History(), std::vector<std::string>{line});
    EXPECT_EQ(frmMain->Caption(), startDir.string() + " - Quellun");
    EXPECT_EQ(Application->Title(), startDir.string() + " - Quellun");

    // The same line again adds a second, equal history item.
    TypeAndEnter(line);
    EXPECT_EQ(History(), (std::vector<std::string>{line, line}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, OutputWithoutFinalLineBreakAndEmptyBlocks) {
    StartWindow();
    const std::string line = build::PrintWithoutLineBreak("abc");
    TypeAndEnter(line);
    const std::string p = Prompt(startDir);
    // A block without a final line break is followed by one; the empty error block is one
    // empty line.
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(p + "\n" + line + "\nabc\n\n" + p + "\n"));
}

TEST_F(AppTest, TypedTextAtTheEndOfTheViewGetsTheNextBlockOnANewLine) {
    StartWindow();
    frmMain->MemoConsole->AppendText("typed");
    TypeAndEnter("");
    // The prompt goes on a new line, without a line break after it.
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(Prompt(startDir) + "\ntyped\n" + Prompt(startDir)));
}

TEST_F(AppTest, BuiltInCommandsChangeTheDirectoryWithTheirArguments) {
    fs::create_directories(startDir / "Work");
    fs::create_directories(startDir / " work");
    // A drive change on Windows; on Linux a folder of that name.
    const build::TDriveLine drive = build::DriveLine(startDir);
    // Windows keeps the directory argument as the program lowered it (it names the same folder);
    // Linux keeps it as typed.
    const char *const work = build::PerBuild("Work", "work");
    struct Case {
        std::string line;
        fs::path expectedDir;
    };
    const Case cases[] = {
        {"cd Work", startDir / work},     {"CD Work", startDir / work},
        {"chdir Work", startDir / work},  {"ChDir Work", startDir / work},
        {"cd  work", startDir / " work"}, {drive.Line, drive.Folder},
    };
    StartWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        fs::current_path(startDir);
        frmMain->MemoConsole->SetText("");
        TypeAndEnter(c.line);
        const fs::path &expected = c.expectedDir;
        EXPECT_EQ(fs::current_path(), expected);
        // No echo, no history item: just the prompt, and the caption follows.
        EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(Prompt(expected) + "\n"));
        EXPECT_EQ(frmMain->Caption(), expected.string() + " - Quellun");
    }
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, LinesThatLookBuiltInButAreNotGoToTheInterpreter) {
    fs::create_directories(startDir / "sub");
    StartWindow();
    const char *lines[] = {"cd", "cd..", " cd sub", "cls ", " cls", "d: ", "cd/"};
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        TypeAndEnter(line);
        EXPECT_EQ(fs::current_path(), startDir);
        EXPECT_EQ(History().back(), line);
    }
    EXPECT_EQ(History().size(), std::size(lines));
}

TEST_F(AppTest, EmptyLineAndClsInAnyCase) {
    StartWindow();
    TypeAndEnter("   ");
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(Prompt(startDir) + "\n" + Prompt(startDir) + "\n"));
    EXPECT_EQ(frmMain->Caption(), startDir.string() + " - Quellun");
    for (const char *cls : {"cls", "CLS", "cLs"}) {
        SCOPED_TRACE(cls);
        frmMain->MemoConsole->SetText(NativeLines("something\n"));
        TypeAndEnter(cls);
        EXPECT_EQ(frmMain->MemoConsole->Text(), "");
    }
    EXPECT_TRUE(History().empty());
}

TEST_F(AppTest, FailedDirectoryChangeShowsTheErrorAndAddsNoPrompt) {
    fs::create_directories(startDir / "ok");
    WriteFile(startDir / "afile", "x");
    StartWindow();
    TypeAndEnter("cd ok");
    const std::string caption = frmMain->Caption();
    fs::current_path(startDir / "ok");
    struct Case {
        const char *line;
        const char *message;
    };
    // The system's own refusals: a file is not a folder (ENOTDIR; ERROR_DIRECTORY), and an empty
    // name is not found (ENOENT) or not a name at all (ERROR_INVALID_NAME). The codes that have
    // no text of their own are shown with their number.
    const Case cases[] = {
        {"cd missing", "ファイルが見つかりません."},
        {"cd ../afile", build::PerBuild("不正なファイル名です.", "I/O エラー (267)")},
        {"cd ", build::PerBuild("ファイルが見つかりません.", "I/O エラー (123)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ClearBoxes();
        const std::string before = frmMain->MemoConsole->Text();
        TypeAndEnter(c.line);
        const std::vector<user::TShownBox> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, SystemText(c.message));
        EXPECT_TRUE(boxes[0].StopIcon);
        EXPECT_TRUE(boxes[0].OnlyOk);
        EXPECT_EQ(boxes[0].Title, caption);
        EXPECT_EQ(frmMain->MemoConsole->Text(), before);
        EXPECT_EQ(frmMain->Caption(), caption);
        EXPECT_EQ(fs::current_path(), startDir / "ok");
        ExpectBoxFocusedAndTakingLetters(c.line);
    }
}

TEST_F(AppTest, RunButtonRunsExitAsAnOrdinaryCommand) {
    StartWindow();
    frmMain->cmbCmd->SetText("exit");
    user::ClickButton(frmMain->btnRun);
    EXPECT_TRUE(frmMain->Visible());
    EXPECT_EQ(History(), std::vector<std::string>{"exit"});
}

TEST_F(AppTest, HistoryGetsTheLineThatRanWhenTheBoxChangesDuringTheRun) {
    StartWindow();
    bool changed = false;
    const std::string line = build::WaitThenPrint(400, "done");
    TypeIntoBox(line);
    // Change the box while the child runs, as a user typing during a run would.
    user::TWindowTimer typer(50, [&] {
        if (!changed) {
            changed = true;
            frmMain->cmbCmd->SetText("");
        }
    });
    user::PressKey(VK_RETURN);
    EXPECT_TRUE(changed);
    EXPECT_EQ(History(), std::vector<std::string>{line});
}

TEST_F(AppTest, AStartFailureShowsTheSystemErrorAfterTheEcho) {
    StartWindow();
    int code = 0;
    {
        build::TBrokenInterpreter broken;
        code = broken.Code();
        TypeAndEnter("echo hi");
    }
    const std::vector<user::TShownBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].Text.rfind(SystemText("システムエラー。コード：") + std::to_string(code) + ".", 0),
        0u)
        << boxes[0].Text;
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(Prompt(startDir) + "\necho hi\n"));
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(frmMain->Caption(), "Quellun");
    ExpectBoxFocusedAndTakingLetters("echo hi");
}

TEST_F(AppTest, ARunStartedDuringARunFinishesInsideIt) {
    StartWindow();
    bool started = false;
    const std::string outer = build::WaitThenPrint(400, "outer");
    TypeIntoBox(outer);
    user::TWindowTimer second(50, [&] {
        if (started)
            return;
        started = true;
        frmMain->cmbCmd->SetText("echo inner");
        user::ClickButton(frmMain->btnRun);
    });
    user::PressKey(VK_RETURN);
    ASSERT_TRUE(started);
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + outer + "\n" + "echo inner\ninner\n\n\n" + p + "\n" +
                          "outer\n\n\n" + p + "\n"));
    EXPECT_EQ(History(), (std::vector<std::string>{"echo inner", outer}));
}

TEST_F(AppTest, CommandsStillRunningAtCloseAreInTheSavedHistory) {
    WriteFile(exeDir / "default.ini", "dir\n");
    StartWindow();
    // An outer run, a run started inside it from the Run button, and the close box while both
    // are going on.
    // (The starter's handler is still inside the inner run when the close is due, and a timer
    // need not fire again while its own handler runs, so each step has its own.)
    enum { Outer, Inner, Closed } stage = Outer;
    const std::string outer = build::WaitAMinute("outer"), inner = build::WaitAMinute("inner");
    TypeIntoBox(outer);
    user::TWindowTimer starter(50, [&] {
        if (stage != Outer)
            return;
        stage = Inner;
        frmMain->cmbCmd->SetText(inner);
        user::ClickButton(frmMain->btnRun);
    });
    user::TWindowTimer closer(50, [&] {
        if (stage != Inner)
            return;
        stage = Closed;
        user::ClickCloseBox(frmMain);
    });
    user::PressKey(VK_RETURN);
    ASSERT_EQ(stage, Closed);
    EXPECT_FALSE(frmMain->Visible());
    // Saved at the close, while both ran, in the order their runs add them when they end.
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), NativeLines("dir\n" + inner + "\n" + outer + "\n"));
    EXPECT_EQ(History(), (std::vector<std::string>{"dir", inner, outer}));
}

TEST_F(AppTest, ClosingDuringARunEndsTheChildAndTheRun) {
    StartWindow();
    bool asked = false;
    user::TWindowTimer closer(20, [&] {
        // Once the program that would outlive the child has been started.
        if (asked || build::ProcessesNamedIn(startDir / "escaped.pid").empty())
            return;
        asked = true;
        user::ClickCloseBox(frmMain);
    });
    // A child that would outlive the window, and a program it started that would outlive the
    // child (in a session of its own on Linux): the close ends both, and the run finishes with
    // what it had written (nothing), so the program can end.
    const std::string line = build::LeaveAProgramBehind("escaped.pid");
    TypeAndEnter(line);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_FALSE(frmMain->Visible());
    EXPECT_TRUE(Application->Terminated());
    const std::string view = frmMain->MemoConsole->Text();
    const std::string tail = NativeLines(line + "\n\n\n" + Prompt(startDir) + "\n");
    ASSERT_GE(view.size(), tail.size());
    EXPECT_EQ(view.substr(view.size() - tail.size()), tail);

    const std::vector<long> left = build::ProcessesNamedIn(startDir / "escaped.pid");
    ASSERT_FALSE(left.empty());
    for (const long id : left) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(user::WaitUntil([id] { return build::ProcessGone(id); }, 5000))
            << "a program the run started is still there";
        build::EndProcess(id);
    }
}

TEST_F(AppTest, ALargeOutputArrivesWholeWhileTheWindowKeepsRepainting) {
    StartWindow();
    // While the view takes in a large block, the window's other events are still handled: a
    // zero timer sees the view part-filled at least once.
    std::vector<int> blocksSeen;
    {
        user::TWindowTimer watcher(
            0, [&] { blocksSeen.push_back(user::MemoLineCount(frmMain->MemoConsole)); });
        TypeAndEnter(build::Count(200000));
    }
    std::string expected = Prompt(startDir) + "\n" + build::Count(200000) + "\n";
    for (int i = 1; i <= 200000; ++i)
        expected += std::to_string(i) + "\n";
    expected += "\n\n" + Prompt(startDir) + "\n";
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(expected));
    const int finalBlocks = user::MemoLineCount(frmMain->MemoConsole);
    EXPECT_TRUE(std::any_of(blocksSeen.begin(), blocksSeen.end(),
                            [&](int n) { return n > 3 && n < finalBlocks - 3; }));
}
