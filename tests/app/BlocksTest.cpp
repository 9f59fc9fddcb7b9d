// The words of a run's end (status, duration, time of day) as tables of cases, the signal names
// held to the C library's own, and the block list as the view uses it: runs that nest, lines
// that come and go above and inside blocks, the block under a line and the typed lines around
// one.
#include "app/Blocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <signal.h>
#include <string.h>
#endif

namespace {

using namespace std::chrono;
using Steady = steady_clock;

TRunEnd Exited(std::uint32_t code) {
    TRunEnd end;
    end.How = TChildEnd::Exited;
    end.Code = code;
    return end;
}

TRunEnd Signalled(std::uint32_t signal) {
    TRunEnd end;
    end.How = TChildEnd::Signalled;
    end.Code = signal;
    return end;
}

TRunEnd Stopped(TRunEnd end) {
    end.Stopped = true;
    return end;
}

TEST(RunWords, StatusTellsSuccessExitCodeSignalExceptionAndStop) {
    struct TCase {
        const char *Name;
        TRunEnd End;
        const char *Text;
    } cases[] = {
        {"success", Exited(0), "成功"},
        {"exit status", Exited(3), "終了コード 3"},
        {"largest POSIX exit status", Exited(255), "終了コード 255"},
        {"Windows exit code above 255", Exited(1000), "終了コード 1000"},
        {"largest positive code", Exited(0x7FFFFFFF), "終了コード 2147483647"},
        {"signal by name", Signalled(11), "シグナル SIGSEGV"},
        {"SIGKILL", Signalled(9), "シグナル SIGKILL"},
        {"SIGTERM", Signalled(15), "シグナル SIGTERM"},
        {"real-time signal", Signalled(36), "シグナル SIGRTMIN+2"},
        {"signal with no name", Signalled(99), "シグナル 99"},
        {"access violation", Exited(0xC0000005), "終了コード 0xC0000005 アクセス違反"},
        {"stack overflow", Exited(0xC00000FD), "終了コード 0xC00000FD スタック オーバーフロー"},
        {"integer divide by zero", Exited(0xC0000094), "終了コード 0xC0000094 整数の 0 除算"},
        {"control-C", Exited(0xC000013A), "終了コード 0xC000013A Ctrl+C で終了"},
        {"a status with no name of ours", Exited(0xC0001234), "終了コード 0xC0001234"},
        {"exit(-1)", Exited(0xFFFFFFFF), "終了コード -1"},
        {"exit(-2)", Exited(0xFFFFFFFE), "終了コード -2"},
        {"stopped, whatever the child made of it", Stopped(Signalled(15)), "中止"},
        {"stopped, the child answering with success", Stopped(Exited(0)), "中止"},
        {"not known", TRunEnd{}, "終了状態不明"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RunStatusText(c.End), c.Text);
    }
}

TEST(RunWords, DurationInMillisecondsThenTenthsThenMinutes) {
    struct TCase {
        Steady::duration Duration;
        const char *Text;
    } cases[] = {
        {milliseconds(0), "0 ms"},
        {microseconds(999), "0 ms"},
        {milliseconds(7), "7 ms"},
        {milliseconds(999), "999 ms"},
        {milliseconds(1000), "1.0 秒"},
        {milliseconds(1049), "1.0 秒"},
        {milliseconds(1250), "1.2 秒"},
        {milliseconds(12345), "12.3 秒"},
        // Cut, not rounded: never "60.0 秒".
        {milliseconds(59999), "59.9 秒"},
        {seconds(60), "1 分 0 秒"},
        {milliseconds(125999), "2 分 5 秒"},
        {minutes(75) + seconds(3), "75 分 3 秒"},
        // A clock that went back reads as no time at all.
        {milliseconds(-5), "0 ms"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DurationText(c.Duration), c.Text);
    }
}

TEST(RunWords, TimeSoFarTicksInWholeSeconds) {
    struct TCase {
        Steady::duration Elapsed;
        const char *Text;
    } cases[] = {
        {milliseconds(0), "0 秒"},      {milliseconds(999), "0 秒"}, {milliseconds(1000), "1 秒"},
        {milliseconds(59999), "59 秒"}, {seconds(60), "1 分 0 秒"},  {seconds(3601), "60 分 1 秒"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ElapsedText(c.Elapsed), c.Text);
    }
}

TEST(RunWords, TimeOfDayAlwaysTwoDigitsEach) {
    std::tm t{};
    EXPECT_EQ(TimeOfDayText(t), "00:00:00");
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    EXPECT_EQ(TimeOfDayText(t), "09:05:07");
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    EXPECT_EQ(TimeOfDayText(t), "23:59:59");
}

TEST(RunWords, EndTimeIsLocalTime) {
    // A time whose local hour, minute and second the C library gives independently.
    const auto at = system_clock::from_time_t(1700000000) + milliseconds(900);
    const std::time_t t = 1700000000;
    const std::tm local = *std::localtime(&t);
    char expected[16];
    std::strftime(expected, sizeof expected, "%H:%M:%S", &local);
    EXPECT_EQ(EndTimeText(at), expected);
}

TEST(RunWords, SummaryAndAnnotationJoinStatusDurationAndTime) {
    TRunEnd end = Exited(3);
    end.Started = Steady::time_point(seconds(100));
    end.Ended = end.Started + milliseconds(1250);
    end.EndedAt = system_clock::from_time_t(1700000000);
    const AnsiString time = EndTimeText(end.EndedAt);
    EXPECT_EQ(RunSummaryText(end), "終了コード 3、1.2 秒、" + time + " に終了");

    TBlocks blocks;
    const TBlockId id = blocks.Start(4, 5, end.Started);
    const TBlock *running = blocks.Find(id);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(AnnotationText(*running, end.Started + milliseconds(4500)), "実行中 4 秒");
    const TBlock *done = blocks.Finish(id, end, 9);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(AnnotationText(*done, end.Ended + hours(1)), "終了コード 3  1.2 秒  " + time);
}

TEST(RunWords, ALongRunEndingUnseenIsToldOf) {
    struct TCase {
        const char *Name;
        Steady::duration Took;
        int NotifyAfter;
        bool Active;
        bool Told;
    } cases[] = {
        {"long, unseen", seconds(12), 10, false, true},
        {"exactly the time, unseen", seconds(10), 10, false, true},
        {"just short of it", milliseconds(9999), 10, false, false},
        {"long, but the window is active", seconds(60), 10, true, false},
        {"switched off", hours(1), 0, false, false},
        {"a setting of one second", milliseconds(1500), 1, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRunEnd end = Exited(0);
        end.Started = Steady::time_point(seconds(5));
        end.Ended = end.Started + c.Took;
        EXPECT_EQ(NotifiesEnd(end, c.NotifyAfter, c.Active), c.Told);
    }
}

#ifndef _WIN32
TEST(RunWords, SignalNamesAreTheCLibrarysOwn) {
    for (int sig = 1; sig < SIGRTMIN; ++sig) {
        const char *abbrev = ::sigabbrev_np(sig);
        if (!abbrev)
            continue;
        SCOPED_TRACE(sig);
        // One number, two names: the shells' kill -l says SIGIO, the C library SIGPOLL.
        const std::string name = sig == SIGIO ? "SIGIO" : std::string("SIG") + abbrev;
        EXPECT_EQ(SignalName(static_cast<std::uint32_t>(sig)), name);
    }
    EXPECT_EQ(SignalName(static_cast<std::uint32_t>(SIGRTMIN)), "SIGRTMIN");
    EXPECT_EQ(SignalName(static_cast<std::uint32_t>(SIGRTMIN + 3)), "SIGRTMIN+3");
    EXPECT_EQ(SignalName(static_cast<std::uint32_t>(SIGRTMAX)),
              "SIGRTMIN+" + std::to_string(SIGRTMAX - SIGRTMIN));
}
#endif

TEST(BlockMarks, TellSuccessFailureStoppedAndRunning) {
    TBlocks blocks;
    const TBlockId running = blocks.Start(0, 1, Steady::now());
    EXPECT_EQ(MarkOf(*blocks.Find(running)), TBlockMark::Running);
    struct TCase {
        const char *Name;
        TRunEnd End;
        TBlockMark Mark;
    } cases[] = {
        {"success", Exited(0), TBlockMark::Success},
        {"exit status", Exited(1), TBlockMark::Failure},
        {"signal", Signalled(11), TBlockMark::Failure},
        {"exception status", Exited(0xC0000005), TBlockMark::Failure},
        {"not known", TRunEnd{}, TBlockMark::Failure},
        {"stopped", Stopped(Signalled(15)), TBlockMark::Stopped},
    };
    int line = 10;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TBlockId id = blocks.Start(line, line + 1, Steady::now());
        EXPECT_EQ(MarkOf(*blocks.Finish(id, c.End, line + 2)), c.Mark);
        line += 3;
    }
}

// The view as a test builds it: runs one after another, each a typed line, `outputLines` lines
// of output and a prompt; the first prompt on line 0.
struct TViewModel {
    TBlocks Blocks;
    int Lines = 1; // the first prompt

    TBlockId Run(int outputLines, TRunEnd end = Exited(0)) {
        const TBlockId id = Begin();
        End(id, outputLines, end);
        return id;
    }
    TBlockId Begin() {
        const int typed = Lines++;
        return Blocks.Start(typed, Lines, Steady::now());
    }
    void End(TBlockId id, int outputLines, TRunEnd end = Exited(0)) {
        Lines += outputLines;
        Blocks.Finish(id, end, Lines++);
    }
    // A built-in command: its line and a prompt, no block.
    void BuiltIn() { Lines += 2; }
};

TEST(Blocks, EachLineBelongsToTheBlockOfItsRunAndNoneElse) {
    TViewModel view;
    const TBlockId first = view.Run(3);  // typed 1, output 2-4, prompt 5
    view.BuiltIn();                      // "cd x" 6, prompt 7
    const TBlockId second = view.Run(0); // typed 8, prompt 9
    struct TCase {
        int Line;
        TBlockId Block; // 0: none
    } cases[] = {
        {0, 0}, {1, first}, {2, first},  {4, first},  {5, first},
        {6, 0}, {7, 0},     {8, second}, {9, second}, {10, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Line);
        const TBlock *b = view.Blocks.At(c.Line);
        EXPECT_EQ(b ? b->Id : 0, c.Block);
    }
}

TEST(Blocks, PreviousAndNextTypedLine) {
    TViewModel view;
    view.Run(3); // typed 1
    view.BuiltIn();
    view.Run(0); // typed 8
    view.Run(5); // typed 10
    struct TCase {
        int From;
        std::optional<int> Previous, Next;
    } cases[] = {
        {0, std::nullopt, 1},  {1, std::nullopt, 8},    {2, 1, 8}, {8, 1, 10}, {9, 8, 10},
        {10, 8, std::nullopt}, {100, 10, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.From);
        EXPECT_EQ(view.Blocks.PreviousTypedLine(c.From), c.Previous);
        EXPECT_EQ(view.Blocks.NextTypedLine(c.From), c.Next);
    }
    EXPECT_EQ(TBlocks().PreviousTypedLine(5), std::nullopt);
    EXPECT_EQ(TBlocks().NextTypedLine(5), std::nullopt);
}

TEST(Blocks, ARunStartedInsideAnotherIsFinishedByItsOwnId) {
    TViewModel view;
    const TBlockId outer = view.Begin();           // typed 1
    view.Lines += 2;                               // live output 2-3
    const TBlockId inner = view.Run(1, Exited(3)); // typed 4, output 5, prompt 6
    EXPECT_TRUE(view.Blocks.Find(outer)->Running);
    EXPECT_FALSE(view.Blocks.Find(inner)->Running);
    EXPECT_EQ(view.Blocks.Find(inner)->End.Code, 3u);
    EXPECT_TRUE(view.Blocks.AnyRunning());
    // The outer run still reaches to the end of the view; the inner's lines are the inner's.
    EXPECT_EQ(view.Blocks.At(3)->Id, outer);
    EXPECT_EQ(view.Blocks.At(5)->Id, inner);
    EXPECT_EQ(view.Blocks.At(7)->Id, outer);
    view.End(outer, 2, Signalled(9)); // output 7-8, prompt 9
    EXPECT_FALSE(view.Blocks.AnyRunning());
    EXPECT_EQ(view.Blocks.Find(outer)->PromptLine, 9);
    EXPECT_EQ(view.Blocks.Find(outer)->End.How, TChildEnd::Signalled);
    // After the inner's prompt, the outer's output again.
    EXPECT_EQ(view.Blocks.At(8)->Id, outer);
    EXPECT_EQ(view.Blocks.At(6)->Id, inner);
}

TEST(Blocks, ClearingDropsThemAndARunEndingAfterwardsFindsNone) {
    TViewModel view;
    view.Run(1);
    const TBlockId running = view.Begin();
    view.Blocks.Clear();
    EXPECT_TRUE(view.Blocks.Items().empty());
    EXPECT_EQ(view.Blocks.Finish(running, Exited(0), 3), nullptr);
    EXPECT_EQ(view.Blocks.At(1), nullptr);
    // New runs count from the cleared view, with ids never given before.
    const TBlockId next = view.Blocks.Start(1, 2, Steady::now());
    EXPECT_NE(next, running);
    EXPECT_EQ(view.Blocks.Items().size(), 1u);
}

TEST(Blocks, LinesTypedIntoTheViewMoveTheBlocksBelow) {
    TViewModel view;
    const TBlockId a = view.Run(3); // typed 1, output 2, prompt 5
    const TBlockId b = view.Run(1); // typed 6, output 7, prompt 8
    // Two lines typed at the end of line 3 (inside a's output): a's prompt and all of b move.
    view.Blocks.LinesInserted(4, 2);
    EXPECT_EQ(view.Blocks.Find(a)->Line, 1);
    EXPECT_EQ(view.Blocks.Find(a)->OutputLine, 2);
    EXPECT_EQ(view.Blocks.Find(a)->PromptLine, 7);
    EXPECT_EQ(view.Blocks.Find(b)->Line, 8);
    EXPECT_EQ(view.Blocks.Find(b)->PromptLine, 10);
    // A line put in at the start of b's typed line moves that line too.
    view.Blocks.LinesInserted(8, 1);
    EXPECT_EQ(view.Blocks.Find(b)->Line, 9);
    EXPECT_EQ(view.Blocks.NextTypedLine(1), 9);
    // Lines taken out above b bring it back up.
    view.Blocks.LinesRemoved(3, 3);
    EXPECT_EQ(view.Blocks.Find(a)->PromptLine, 4);
    EXPECT_EQ(view.Blocks.Find(b)->Line, 6);
    EXPECT_EQ(view.Blocks.Find(b)->PromptLine, 8);
    EXPECT_EQ(view.Blocks.At(6)->Id, b);
}

TEST(Blocks, ATypedLineJoinedToTheLineAboveStaysInOrder) {
    TViewModel view;
    const TBlockId a = view.Run(1); // typed 1, output 2, prompt 3
    const TBlockId b = view.Run(1); // typed 4, output 5, prompt 6
    // Lines 3 and 4 joined onto line 2: b's typed line is now line 2, a's prompt too.
    view.Blocks.LinesRemoved(2, 2);
    EXPECT_EQ(view.Blocks.Find(a)->PromptLine, 2);
    EXPECT_EQ(view.Blocks.Find(b)->Line, 2);
    EXPECT_EQ(view.Blocks.Find(b)->PromptLine, 4);
    EXPECT_EQ(view.Blocks.PreviousTypedLine(3), 2);
    EXPECT_EQ(view.Blocks.At(3)->Id, b);
    EXPECT_EQ(view.Blocks.At(1)->Id, a);
}

} // namespace
