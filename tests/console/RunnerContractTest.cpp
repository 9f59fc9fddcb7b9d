// What RunRedirected promises on every system, tested through the build's real interpreter
// (/bin/sh on Linux; wine's own cmd.exe on Windows) on real pipes: the two streams apart and
// whole, zero bytes removed, input at end-of-file, a failed start with the system's code and
// text, no handle and no process left behind, the pump served while the child runs, a run
// started from the pump, a background program that does not hold the run, and a run that is
// cancelled, abandoned or stopped ending everything its child started. The command lines and the
// systems' own answers are in RunnerSide.h; the tests are the same on both builds.
#include "RunnerSide.h"

#include "console/ConsoleReDirect.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TCurrentDirGuard {
public:
    TCurrentDirGuard() : FSaved(fs::current_path()) {}
    ~TCurrentDirGuard() {
        std::error_code ec;
        fs::current_path(FSaved, ec);
    }

private:
    fs::path FSaved;
};

class TRunRedirected : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { runner::UseWaitWay(GetParam()); }
    void TearDown() override {
        runner::RestoreDefaults();
        SetDefaultMessagePump({});
        SetDefaultEventWait({});
        SetRunCancellation({});
    }
};

TEST_P(TRunRedirected, HandsBackWhatTheChildWrote) {
    TempDir dir;
    for (const runner::TOutputCase &c : runner::OutputCases(dir)) {
        SCOPED_TRACE(c.Name);
        AnsiString output = "stale", error = "stale";
        RunRedirected(c.Line, output, error, {});
        EXPECT_TRUE(output == c.Output) << output.size() << " bytes: " << output.substr(0, 200);
        EXPECT_TRUE(error == c.Error) << error.size() << " bytes: " << error.substr(0, 200);
    }
    EXPECT_TRUE(runner::NoChildLeft());
}

TEST_P(TRunRedirected, ChildStartsInTheCallersFolderWithItsEnvironment) {
    TempDir dir;
    TCurrentDirGuard restore;
    fs::current_path(dir.Path());
    const runner::TOutputCase c =
        runner::FolderAndVariable("QUELLUN_RUNNER_TEST", fs::current_path().string());
    ASSERT_TRUE(runner::SetVariable("QUELLUN_RUNNER_TEST", runner::VariableValue()));
    AnsiString output, error;
    RunRedirected(c.Line, output, error, {});
    runner::ClearVariable("QUELLUN_RUNNER_TEST");
    EXPECT_EQ(output, c.Output);
    EXPECT_EQ(error, c.Error);
}

TEST_P(TRunRedirected, TheControlsVariablesJoinTheChildsEnvironment) {
    TempDir dir;
    TCurrentDirGuard restore;
    fs::current_path(dir.Path());
    const runner::TOutputCase c =
        runner::FolderAndVariable("QUELLUN_RUNNER_ADDED", fs::current_path().string());
    // Once added to an environment without it, once in place of the program's own value.
    for (const bool programHasIt : {false, true}) {
        SCOPED_TRACE(programHasIt ? "replaced" : "added");
        if (programHasIt) {
            ASSERT_TRUE(runner::SetVariable("QUELLUN_RUNNER_ADDED", "old value"));
        }
        TRunControl control;
        control.Environment = {"QUELLUN_RUNNER_ADDED=" + runner::VariableValue()};
        TRunOutput result;
        RunRedirected(c.Line, result, kNoOutputLimit, control);
        runner::ClearVariable("QUELLUN_RUNNER_ADDED");
        EXPECT_EQ(result.Output, c.Output);
        EXPECT_EQ(result.Error, c.Error);
    }
}

TEST_P(TRunRedirected, AFailedStartRaisesTheSystemErrorAndLeaksNothing) {
    TempDir dir;
    for (const runner::TStartFailure &c : runner::StartFailures(dir)) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        const std::size_t before = runner::OpenHandles();
        AnsiString output = "stale", error = "stale";
        try {
            RunRedirected(c.Line, output, error, {});
            ADD_FAILURE() << "no exception";
        } catch (const EOSError &e) {
            EXPECT_EQ(e.ErrorCode, c.Code);
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_EQ(output, "");
        EXPECT_EQ(error, "");
        EXPECT_EQ(runner::OpenHandles(), before);
    }
    EXPECT_TRUE(runner::NoChildLeft());
}

TEST_P(TRunRedirected, ManyRunsLeaveNoHandleAndNoChild) {
    AnsiString output, error;
    // The first run sets up what the system keeps for every later one (wine's, its own).
    RunRedirected(runner::Hi().Line, output, error, {});
    const std::size_t before = runner::OpenHandles();
    for (int i = 0; i < runner::ManyRuns(); ++i) {
        const runner::TOutputCase c = runner::NumberAndLetter(i);
        RunRedirected(c.Line, output, error, {});
        ASSERT_EQ(output, c.Output);
        ASSERT_EQ(error, c.Error);
    }
    EXPECT_EQ(runner::OpenHandles(), before);
    EXPECT_TRUE(runner::NoChildLeft());
}

TEST_P(TRunRedirected, ThePumpRunsWhileASilentChildWaits) {
    int calls = 0;
    AnsiString output, error;
    RunRedirected(runner::SilentForTwoSeconds(), output, error, [&] { ++calls; });
    // A wait of at most 500 ms, then two looks at the pipes with the pump before each: a two
    // second wait cannot pass with fewer than four calls.
    EXPECT_GE(calls, 4);
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "");
}

TEST_P(TRunRedirected, TheDefaultPumpIsUsedWhenNoneIsGiven) {
    int calls = 0;
    SetDefaultMessagePump([&] { ++calls; });
    AnsiString output, error;
    const runner::TOutputCase hi = runner::Hi();
    RunRedirected(hi.Line, output, error);
    EXPECT_EQ(output, hi.Output);
    // At least one cycle: a look at each pipe.
    EXPECT_GE(calls, 2);
}

TEST_P(TRunRedirected, ARunStartedFromThePumpCompletesInsideTheOuterRun) {
    const runner::TOutputCase inner = runner::InnerRun(), outer = runner::OuterRun();
    std::vector<std::string> events;
    AnsiString innerOutput, innerError;
    int depth = 0;
    bool nestedDone = false;
    SetDefaultMessagePump([&] {
        if (depth > 0 || nestedDone)
            return;
        ++depth;
        events.push_back("inner start");
        RunRedirected(inner.Line, innerOutput, innerError);
        events.push_back("inner end");
        --depth;
        nestedDone = true;
    });
    AnsiString output, error;
    RunRedirected(outer.Line, output, error);
    events.push_back("outer end");

    EXPECT_EQ(events, (std::vector<std::string>{"inner start", "inner end", "outer end"}));
    EXPECT_EQ(innerOutput, inner.Output);
    EXPECT_EQ(innerError, inner.Error);
    EXPECT_TRUE(output == outer.Output) << output.size() << " bytes";
    EXPECT_TRUE(error == outer.Error) << error.size() << " bytes";
    EXPECT_TRUE(runner::NoChildLeft());
}

// The run ends with the child, not with a program it left in the background holding its pipes;
// that program goes on, as it would from a shell.
TEST_P(TRunRedirected, TheRunEndsWithTheChildNotWithABackgroundProgramHoldingThePipes) {
    for (const runner::TOutputCase &c : runner::LeaveAProgramBehind()) {
        SCOPED_TRACE(c.Name);
        AnsiString output, error;
        RunRedirected(c.Line, output, error, {});
        EXPECT_TRUE(runner::LeftItsProgramRunning(output));
    }
}

// A run cancelled (the program is ending) or left by an exception (the message pump failed)
// ends the child and everything it started, and leaves no handle behind.
TEST_P(TRunRedirected, ACancelledOrAbandonedRunEndsEverythingTheChildStarted) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "abandoned");
        const std::size_t before = runner::OpenHandles();
        bool seen = false;
        SetRunCancellation([&] { return seen; });
        AnsiString output, error;
        // The child has said what it started: the program ends, or the pump fails.
        const auto pump = [&] {
            seen = !runner::TreeProcesses(output).empty();
            if (seen && !cancel)
                throw Exception("the pump failed");
        };
        if (cancel)
            RunRedirected(runner::StartATree(), output, error, pump);
        else
            EXPECT_THROW(RunRedirected(runner::StartATree(), output, error, pump), Exception);
        SetRunCancellation({});
        const std::vector<long> pids = runner::TreeProcesses(output);
        ASSERT_FALSE(pids.empty()) << output;
        for (const long pid : pids) {
            SCOPED_TRACE(pid);
            EXPECT_TRUE(runner::GoneSoon(pid));
            runner::EndProcess(pid); // when it was not ended, so that it does not stay behind
        }
        EXPECT_EQ(runner::OpenHandles(), before);
        EXPECT_TRUE(runner::NoChildLeft());
    }
}

// The caller's stop, the same on both builds: the child is asked to end and made to a second
// later, with everything it started; the run returns as any run does, with what was handed over
// live until then, and leaves nothing behind.
TEST_P(TRunRedirected, AStopEndsTheChildAndWhatItStartedAndTheRunKeepsWhatWasWritten) {
    for (const runner::TOutputCase &c : runner::ChildrenToStop()) {
        SCOPED_TRACE(c.Name);
        const std::size_t before = runner::OpenHandles();
        std::vector<long> pids;
        {
            TRunControl control;
            TRunOutput result;
            AnsiString seen;
            // The stop comes as soon as the child has said what it started.
            control.OnOutput = [&](TRunStream stream, std::string_view text) {
                if (stream == TRunStream::Output)
                    seen += text;
                if (!control.StopRequested() && !runner::TreeProcesses(seen).empty())
                    control.Stop();
            };
            RunRedirected(c.Line, result, kNoOutputLimit, control);
            ASSERT_TRUE(control.StopRequested()) << seen;
            // The run says it was stopped, whatever the child made of the request, and the child
            // was waited for: how it ended is known.
            EXPECT_TRUE(result.End.Stopped);
            EXPECT_NE(result.End.How, TChildEnd::Unknown);
            pids = runner::TreeProcesses(seen);
            // What the child wrote once it was asked to end was still taken in and handed on.
            const std::size_t named = seen.find('\n') + 1;
            EXPECT_EQ(seen.substr(named), c.Output);
            // Live, the result's texts stay empty.
            EXPECT_EQ(result.Output, "");
            EXPECT_EQ(result.Error, "");
        }
        ASSERT_FALSE(pids.empty());
        for (const long pid : pids) {
            SCOPED_TRACE(pid);
            EXPECT_TRUE(runner::GoneSoon(pid));
            runner::EndProcess(pid);
        }
        EXPECT_EQ(runner::OpenHandles(), before);
        EXPECT_TRUE(runner::NoChildLeft());
    }
}

// How the child ended, from the system (the build's exit statuses, signals and exception
// statuses), and when: a run not stopped never says so.
TEST_P(TRunRedirected, TellsHowTheChildEnded) {
    for (const runner::TEndCase &c : runner::EndCases()) {
        SCOPED_TRACE(c.Name);
        TRunOutput result;
        result.End.Stopped = true;
        RunRedirected(c.Line, result, kNoOutputLimit);
        EXPECT_EQ(result.End.How, c.How);
        EXPECT_EQ(result.End.Code, c.Code) << std::hex << result.End.Code;
        EXPECT_FALSE(result.End.Stopped);
    }
    EXPECT_TRUE(runner::NoChildLeft());
}

TEST_P(TRunRedirected, TellsWhenTheRunStartedAndEnded) {
    using namespace std::chrono;
    const auto steadyBefore = steady_clock::now();
    const auto before = system_clock::now();
    TRunOutput result;
    RunRedirected(runner::QuietFor300Ms(), result, kNoOutputLimit);
    const auto steadyAfter = steady_clock::now();
    const auto after = system_clock::now();
    EXPECT_EQ(result.End.How, TChildEnd::Exited);
    EXPECT_EQ(result.End.Code, 0u);
    // The child's own time at least, and within the call.
    EXPECT_GE(result.End.Duration(), milliseconds(300));
    EXPECT_GE(result.End.Started, steadyBefore);
    EXPECT_LE(result.End.Ended, steadyAfter);
    EXPECT_GE(result.End.EndedAt, before + milliseconds(300));
    EXPECT_LE(result.End.EndedAt, after);
}

INSTANTIATE_TEST_SUITE_P(WaitWays, TRunRedirected, testing::ValuesIn(runner::WaitWays()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             return info.param;
                         });

} // namespace
