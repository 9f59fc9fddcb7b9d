// How a run ended, as the window tells it: the status bar under the view with the last run's
// status, time and end time in words (and what an assistive technology reads of it), and the
// blocks the window keeps of its runs: where each typed line and prompt is, how it ended; none
// for the built-in commands, none left after the view is cleared.
#include "AppHarness.h"
#include "BuildSide.h"
#include "ChildProcesses.h"
#include "UserSideSeen.h"

#include <string>
#include <vector>

namespace {

// The view's lines, without their line breaks.
std::vector<AnsiString> ViewLines() {
    const AnsiString text = frmMain->MemoConsole->Text();
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        AnsiString line = text.substr(start, end == AnsiString::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        if (end == AnsiString::npos)
            return lines;
        start = end + 1;
    }
}

bool StartsWith(const AnsiString &text, const AnsiString &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const AnsiString &text, const AnsiString &suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TEST_F(AppTest, TheStatusBarTellsHowTheLastRunEndedAndTheBlockKeepsIt) {
    struct TCase {
        const char *Name;
        AnsiString Line;
        // The status as the bar begins with it (UTF-8), and the margin's mark.
        const char *Status;
        TBlockMark Mark;
    };
    const std::vector<TCase> cases = {
        {"success", "exit 0", "成功、", TBlockMark::Success},
        {"an exit status", "exit 3", "終了コード 3、", TBlockMark::Failure},
        build::Windows()
            ? TCase{"an exception status", ChildLine("exit 0xC0000005"),
                    "終了コード 0xC0000005 アクセス違反、", TBlockMark::Failure}
            : TCase{"a signal", "kill -SEGV $$", "シグナル SIGSEGV、", TBlockMark::Failure},
    };
    StartWindow();
    // Nothing has run yet: the bar is empty, and there is no block.
    EXPECT_EQ(user::StatusBarText(frmMain->stbStatus), "");
    EXPECT_TRUE(frmMain->Blocks().Items().empty());
    std::size_t runs = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TypeAndEnter(c.Line);
        ASSERT_EQ(frmMain->Blocks().Items().size(), ++runs);
        const TBlock &block = frmMain->Blocks().Items().back();
        EXPECT_FALSE(block.Running);
        EXPECT_EQ(MarkOf(block), c.Mark);
        EXPECT_FALSE(block.End.Stopped);
        // The bar says it in words, with the time the run took and when it ended, as the block
        // has them, in a window of its own (not one made only when a test asks for it).
        EXPECT_TRUE(frmMain->stbStatus->HandleAllocated());
        const AnsiString shown = user::StatusBarText(frmMain->stbStatus);
        EXPECT_TRUE(StartsWith(shown, SystemText(c.Status))) << AnsiToUtf8(shown);
        EXPECT_TRUE(EndsWith(shown, SystemText(" に終了"))) << AnsiToUtf8(shown);
        EXPECT_EQ(shown, SystemText(RunSummaryText(block.End)));
        // The block's lines are the typed line and the prompt after it in the view.
        const std::vector<AnsiString> lines = ViewLines();
        ASSERT_LT(block.PromptLine, static_cast<int>(lines.size()));
        EXPECT_EQ(lines[block.Line], c.Line);
        EXPECT_EQ(block.OutputLine, block.Line + 1);
        EXPECT_EQ(lines[block.PromptLine], startDir.string() + ">");
        EXPECT_EQ(frmMain->Blocks().At(block.PromptLine), &block);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, AStoppedRunReadsStoppedAndTheBarIsReadAsAStatusBar) {
    StartWindow();
    fs::remove(startDir / "child.pid");
    TypeIntoBox(ChildLine("ready child.pid"));
    bool stopped = false;
    user::TWindowTimer stopper(20, [&] {
        if (stopped || !fs::exists(startDir / "child.pid"))
            return;
        stopped = true;
        // While the run goes on its block says so.
        EXPECT_TRUE(frmMain->Blocks().AnyRunning());
        user::PressKey(VK_ESCAPE);
    });
    user::PressKey(VK_RETURN);
    ASSERT_TRUE(stopped);
    ASSERT_EQ(frmMain->Blocks().Items().size(), 1u);
    const TBlock &block = frmMain->Blocks().Items().back();
    EXPECT_TRUE(block.End.Stopped);
    EXPECT_EQ(MarkOf(block), TBlockMark::Stopped);
    const AnsiString shown = user::StatusBarText(frmMain->stbStatus);
    EXPECT_TRUE(StartsWith(shown, SystemText("中止、"))) << AnsiToUtf8(shown);

#ifndef _WIN32
    // An assistive technology finds a status bar under its name and reads the same words.
    const user::TAccessibleStatus seen = user::AccessibleStatus(frmMain->stbStatus);
    EXPECT_TRUE(seen.StatusBarRole);
    EXPECT_EQ(seen.Name, SystemText("実行結果"));
    EXPECT_EQ(seen.Text, shown);
#endif

    // The bar lies along the window's bottom edge, under the view, and is seen.
    EXPECT_TRUE(user::ControlShown(frmMain->stbStatus));
    EXPECT_GE(frmMain->stbStatus->Top(),
              frmMain->MemoConsole->Top() + frmMain->MemoConsole->Height());
    EXPECT_EQ(frmMain->stbStatus->Top() + frmMain->stbStatus->Height(), frmMain->ClientHeight());
    EXPECT_EQ(frmMain->stbStatus->Width(), frmMain->ClientWidth());
    build::EndProcess(std::stol(ReadFile(startDir / "child.pid")));
}

TEST_F(AppTest, BuiltInCommandsGetNoBlockAndClearingTheViewDropsThem) {
    StartWindow();
    TypeAndEnter("exit 3");
    const AnsiString afterRun = user::StatusBarText(frmMain->stbStatus);
    ASSERT_EQ(frmMain->Blocks().Items().size(), 1u);
    // An empty line, cd, a drive change: no block, and the bar still tells of the last run.
    const build::TDriveLine drive = build::DriveLine(startDir);
    for (const AnsiString &line : {AnsiString(""), AnsiString("cd ."), drive.Line}) {
        SCOPED_TRACE(line);
        TypeAndEnter(line);
        EXPECT_EQ(frmMain->Blocks().Items().size(), 1u);
        EXPECT_EQ(user::StatusBarText(frmMain->stbStatus), afterRun);
    }
    // cls empties the view and drops the blocks; the next run's block is the only one.
    TypeAndEnter("cls");
    EXPECT_TRUE(frmMain->Blocks().Items().empty());
    TypeAndEnter("exit 0");
    ASSERT_EQ(frmMain->Blocks().Items().size(), 1u);
    EXPECT_EQ(ViewLines()[frmMain->Blocks().Items()[0].Line], "exit 0");
    EXPECT_TRUE(Boxes().empty());
}

// [option] NotifyAfter: seconds a run lasts before its end unseen is told of (default 10, 0 off),
// read at start and written back only when the file named it or it is not the default.
TEST_F(AppTest, NotifyAfterIsReadAndWrittenBackOnlyWhenTheFileNamedIt) {
    struct TCase {
        const char *Name;
        std::string Before;
        int Seconds;
        std::string After;
    };
    const std::string form = "[Form]\nTop=25\nLeft=15\nHeight=480\nWidth=640\n";
    const std::string menu = "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n";
    const std::string option = "[option]\nWardWrap=0\nAuto=0\n";
    const TCase cases[] = {
        {"not named: the default, the file stays as it was", form + menu + option, 10,
         form + menu + option},
        {"named with the default: kept", form + menu + option + "NotifyAfter=10\n", 10,
         form + menu + option + "NotifyAfter=10\n"},
        {"off", form + menu + "[option]\nNotifyAfter=0\n", 0,
         form + menu + "[option]\nNotifyAfter=0\nWardWrap=0\nAuto=0\n"},
        {"another value", form + menu + option + "NotifyAfter=45\n", 45,
         form + menu + option + "NotifyAfter=45\n"},
        {"below zero: off, written so", form + menu + option + "NotifyAfter=-5\n", 0,
         form + menu + option + "NotifyAfter=0\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(settingsFile, c.Before);
        StartWindow();
        EXPECT_EQ(frmMain->NotifyAfterSeconds(), c.Seconds);
        frmMain->SetBounds(15, 25, 640, 480);
        ASSERT_TRUE(CloseWindow());
        EXPECT_EQ(ReadFile(settingsFile), c.After);
        DestroyWindow();
    }
}

TEST_F(AppTest, CtrlUpAndDownMoveTheCaretBetweenTypedLinesAndLeaveTheFocus) {
    StartWindow();
    // Enough lines between the commands that the first is out of sight at the end.
    const std::vector<AnsiString> lines = {"exit 0", ChildLine("lines 300"), "exit 3"};
    for (const AnsiString &line : lines)
        TypeAndEnter(line);
    ASSERT_EQ(frmMain->Blocks().Items().size(), lines.size());
    const auto typedLine = [](std::size_t i) { return frmMain->Blocks().Items()[i].Line; };
    // The caret at the start of a typed line: where that line's text begins in the view.
    const auto expectCaretAt = [&](std::size_t i, TWinControl *focused) {
        const std::vector<AnsiString> view = ViewLines();
        std::size_t start = 0;
        for (int l = 0; l < typedLine(i); ++l)
            start += view[static_cast<std::size_t>(l)].size() + NativeLines("\n").size();
        EXPECT_EQ(frmMain->MemoConsole->CaretLine(), typedLine(i));
        EXPECT_EQ(frmMain->MemoConsole->SelStart(), static_cast<int>(start));
        EXPECT_EQ(frmMain->MemoConsole->SelLength(), 0);
        EXPECT_EQ(view[static_cast<std::size_t>(typedLine(i))], lines[i]);
        EXPECT_TRUE(user::MemoCaretInSight(frmMain->MemoConsole));
        EXPECT_TRUE(user::HasKeyboardFocus(focused));
    };
    struct TStep {
        WORD Key;
        std::size_t Block;
    };
    // From the command box, the caret at the end: up to each command in turn, staying at the
    // first; down again.
    ASSERT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd));
    const AnsiString typed = frmMain->cmbCmd->Text();
    for (const TStep step : {TStep{VK_UP, 2}, {VK_UP, 1}, {VK_UP, 0}, {VK_UP, 0}, {VK_DOWN, 1}}) {
        SCOPED_TRACE(std::to_string(step.Block));
        user::PressKey(step.Key, ssCtrl);
        expectCaretAt(step.Block, frmMain->cmbCmd);
    }
    // The box kept its text: the keys did not recall the history.
    EXPECT_EQ(frmMain->cmbCmd->Text(), typed);
    // From the view, whose own Ctrl+Up and Ctrl+Down would scroll it by a line.
    frmMain->MemoConsole->SetFocus();
    ASSERT_TRUE(user::HasKeyboardFocus(frmMain->MemoConsole));
    for (const TStep step : {TStep{VK_DOWN, 2}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_UP, 0}}) {
        SCOPED_TRACE(std::to_string(step.Block));
        user::PressKey(step.Key, ssCtrl);
        expectCaretAt(step.Block, frmMain->MemoConsole);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, TheTypedLineHasAMarkAndItsStatusBesideItThatAreNoPartOfTheText) {
    StartWindow();
    fs::remove(startDir / "child.pid");
    // A run going on: the running mark, and its time so far ticking.
    TypeIntoBox(ChildLine("ready child.pid"));
    bool stopped = false;
    TLineMark markWhileRunning = TLineMark::None;
    AnsiString firstNote;
    user::TWindowTimer stopper(20, [&] {
        if (stopped || !fs::exists(startDir / "child.pid"))
            return;
        const int line = frmMain->Blocks().Items().back().Line;
        const AnsiString note = AnsiToUtf8(frmMain->MemoConsole->LineNote(line));
        if (firstNote.empty()) {
            firstNote = note;
            markWhileRunning = frmMain->MemoConsole->LineMark(line);
        }
        // Stopped once the note has ticked past its first second.
        if (note == "実行中 1 秒") {
            stopped = true;
            user::PressKey(VK_ESCAPE);
        }
    });
    user::PressKey(VK_RETURN);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(markWhileRunning, TLineMark::Running);
    EXPECT_EQ(firstNote, "実行中 0 秒");
    build::EndProcess(std::stol(ReadFile(startDir / "child.pid")));
    TypeAndEnter("exit 0");
    TypeAndEnter("exit 3");
    TypeAndEnter("cd .");

    const std::vector<TLineMark> marks = {TLineMark::Stopped, TLineMark::Success,
                                          TLineMark::Failure};
    const std::vector<TBlock> &blocks = frmMain->Blocks().Items();
    ASSERT_EQ(blocks.size(), marks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frmMain->MemoConsole->LineMark(blocks[i].Line), marks[i]);
        const AnsiString note = frmMain->MemoConsole->LineNote(blocks[i].Line);
        EXPECT_EQ(note, SystemText(AnnotationText(blocks[i], std::chrono::steady_clock::now())));
        EXPECT_TRUE(StartsWith(AnsiToUtf8(note), i == 0   ? "中止"
                                                 : i == 1 ? "成功"
                                                          : "終了コード 3"))
            << AnsiToUtf8(note);
    }
    // No other line has a mark or words beside it (the built-in cd none).
    const std::vector<AnsiString> lines = ViewLines();
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        if (frmMain->Blocks().At(line) && frmMain->Blocks().At(line)->Line == line)
            continue;
        EXPECT_EQ(frmMain->MemoConsole->LineMark(line), TLineMark::None) << line;
        EXPECT_EQ(frmMain->MemoConsole->LineNote(line), "") << line;
    }

    // The text, select all and the saved file hold the lines alone, byte for byte.
    AnsiString expected;
    for (std::size_t i = 0; i < lines.size(); ++i)
        expected += lines[i] + (i + 1 < lines.size() ? NativeLines("\n") : "");
    EXPECT_EQ(frmMain->MemoConsole->Text(), expected);
    frmMain->MemoConsole->SelectAll();
    EXPECT_EQ(frmMain->MemoConsole->SelText(), expected);
    {
        user::TSaveDialogAnswer answer((startDir / "saved.txt").string());
        user::ChooseMenuEntry(frmMain->mnuSave);
        EXPECT_TRUE(answer.Seen());
    }
    EXPECT_EQ(ReadFile(startDir / "saved.txt"), expected);

    // Cleared, the view keeps no mark and no words.
    TypeAndEnter("cls");
    EXPECT_EQ(frmMain->MemoConsole->LineMark(0), TLineMark::None);
    EXPECT_EQ(frmMain->MemoConsole->LineNote(0), "");
    EXPECT_TRUE(Boxes().empty());
}
