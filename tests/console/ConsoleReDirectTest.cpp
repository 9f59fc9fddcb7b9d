// What RunRedirected does on POSIX alone, beyond what both builds promise
// (RunnerContractTest.cpp): real /bin/sh children, real pipes, the real file system. Every test
// runs twice, once noticing the child's end through a pidfd and once by polling.
#include "console/ConsoleReDirect.h"
#include "RunnerSide.h"
#include "common/TestFiles.h"
#include "console/posix/ChildWatch.h"
#include "console/posix/Interpreter.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

int CountOpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// True when this process has no child at all, running or unreaped. A process that came to this
// one (it keeps what its runs leave behind) and was ended may not be reaped yet: it is given a
// few seconds for that.
bool NoChildLeft() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        errno = 0;
        if (::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// True once the process is gone: ended and reaped (by this process, which keeps what its runs
// leave behind, or by init), within a few seconds.
bool GoneSoon(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(::kill(pid, 0) == -1 && errno == ESRCH)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class TRunRedirectedOnPosix : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetChildWatchUsesPidfd(GetParam()); }
    void TearDown() override {
        SetChildWatchUsesPidfd(true);
        SetInterpreterPath("");
        SetDefaultMessagePump({});
        SetDefaultEventWait({});
    }
};

TEST_P(TRunRedirectedOnPosix, ALineTooLongForOneArgumentRunsWholeAndAlike) {
    // Beyond what the kernel passes as one argument (128 KiB), a line runs as a short one does:
    // the same $0 (the interpreter: the user's shell of the POSIX family, else /bin/sh) and no
    // arguments, no descriptor left to the commands it starts.
    for (const std::size_t length : {std::size_t{10}, std::size_t{1024 * 1024}}) {
        SCOPED_TRACE(length);
        // (ls looks at its own descriptors: those a command started by the line inherits.)
        const std::string line = "echo \"$0\" $#; ls -l /proc/self/fd/ | grep -c quellun; "
                                 "printf '%s' '" +
                                 std::string(length, 'x') + "' | wc -c";
        AnsiString output, error;
        RunRedirected(line, output, error, {});
        EXPECT_EQ(output, CurrentInterpreter() + " 0\n0\n" + std::to_string(length) + "\n");
        EXPECT_EQ(error, "");
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST_P(TRunRedirectedOnPosix, CancellationEndsTheChildAndWhatItStartedAndKeepsTheOutput) {
    struct TCancelCase {
        const char *Name;
        const char *CommandLine;
    };
    // A child that never ends, one that writes for ever, and one that ignores the request to
    // end: each run returns soon after the cancellation, its background program gone too. So is
    // a program in a session of its own, which escapes the group, and one whose parent ended
    // before the cancellation, which has come to this process. Each child first prints the
    // number of the program it started.
    const TCancelCase cases[] = {
        {"sleeping child", "sleep 60 & echo $!; sleep 60"},
        {"writing child", "sleep 60 & echo $!; yes"},
        {"child ignoring SIGTERM", "sleep 60 & echo $!; trap '' TERM; while :; do sleep 1; done"},
        {"own session, under the child", "setsid sleep 1000 & echo $!; sleep 1000"},
        {"own session, parent gone", "(setsid sleep 1000 & echo $!); sleep 1000"},
        {"started by setsid -f", "setsid -f sh -c 'echo $$; exec sleep 1000'; sleep 1000"},
    };
    for (const TCancelCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = CountOpenDescriptors();
        bool cancel = false;
        SetRunCancellation([&] { return cancel; });
        AnsiString output, error;
        RunRedirected(c.CommandLine, output, error, [&] {
            // Cancel once the child has said which program it started.
            if (runner::FirstNumberLine(output) > 0)
                cancel = true;
        });
        SetRunCancellation({});
        const pid_t started = runner::FirstNumberLine(output);
        ASSERT_GT(started, 0) << output.substr(0, 200);
        // Ended and reaped.
        EXPECT_TRUE(GoneSoon(started));
        ::kill(started, SIGKILL); // when it was not ended, so that it does not stay behind
        EXPECT_EQ(CountOpenDescriptors(), before);
        EXPECT_TRUE(NoChildLeft());
    }
}

TEST_P(TRunRedirectedOnPosix, WhatAnEarlierRunLeftIsNotEndedByALaterCancellation) {
    // A program started in the background by a run that ended normally is the user's: it stays
    // when a later run is cancelled (the program closing while that run goes on).
    AnsiString output, error;
    RunRedirected("setsid sleep 1000 & echo $!", output, error, {});
    const pid_t left = runner::FirstNumberLine(output);
    ASSERT_GT(left, 0);
    SetRunCancellation([] { return true; });
    RunRedirected("sleep 1000", output, error, {});
    SetRunCancellation({});
    EXPECT_EQ(::kill(left, 0), 0);
    ::kill(left, SIGKILL);
    EXPECT_TRUE(GoneSoon(left));
    EXPECT_TRUE(NoChildLeft());
}

TEST_P(TRunRedirectedOnPosix, AProgramLeftByARunIsReapedWhenItEnds) {
    // It comes to this process when the run's child ends; when it ends itself, no zombie stays.
    AnsiString output, error;
    RunRedirected("sleep 0.3 & echo $!", output, error, {});
    const pid_t left = runner::FirstNumberLine(output);
    ASSERT_GT(left, 0);
    EXPECT_TRUE(GoneSoon(left));
    EXPECT_TRUE(NoChildLeft());
}

TEST_P(TRunRedirectedOnPosix, ChildGetsDefaultSignalHandlingEvenWhenTheCallerIgnoresSigpipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &saved), 0);
    AnsiString output, error;
    RunRedirected("yes | head -c 6", output, error, {});
    ::sigaction(SIGPIPE, &saved, nullptr);
    EXPECT_EQ(output, "y\ny\ny\n");
    // An ignored SIGPIPE would have made `yes` complain about the broken pipe.
    EXPECT_EQ(error, "");
}

TEST_P(TRunRedirectedOnPosix, ALimitKeepsWhatCameFirstOfBothStreamsAndCountsTheRest) {
    struct TLimitCase {
        const char *Name;
        const char *CommandLine;
        std::uint64_t Limit;
        AnsiString Output, Error;
        std::uint64_t OutputLeftOut, ErrorLeftOut;
    };
    const TLimitCase cases[] = {
        {"within the limit", "printf abc; printf de >&2", 5, "abc", "de", 0, 0},
        {"output cut, error left out whole", "printf abcdef; sleep 0.1; printf xyz >&2", 4, "abcd",
         "", 2, 3},
        {"error first, then output", "printf xyz >&2; sleep 0.1; printf abcdef", 4, "a", "xyz", 5,
         0},
        {"zero bytes are removed, not counted", R"(printf 'a\0b\0c\0d\0e')", 3, "abc", "", 2, 0},
        {"no limit", "printf abc", kNoOutputLimit, "abc", "", 0, 0},
        // Far more than a pipe holds: the child is never kept waiting on the part left out.
        {"20 MB into a 1 MB limit", "head -c 20000000 /dev/zero | tr '\\0' x", 1000000,
         AnsiString(1000000, 'x'), "", 19000000, 0},
    };
    for (const TLimitCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRunOutput result;
        result.Output = "stale";
        result.OutputLeftOut = 7;
        RunRedirected(c.CommandLine, result, c.Limit, {});
        EXPECT_EQ(result.Output, c.Output);
        EXPECT_EQ(result.Error, c.Error);
        EXPECT_EQ(result.OutputLeftOut, c.OutputLeftOut);
        EXPECT_EQ(result.ErrorLeftOut, c.ErrorLeftOut);
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST_P(TRunRedirectedOnPosix, TheEventWaitIsWhereTheRunWaitsAndTheOutputStaysTheSame) {
    // The application's wait stands in for poll(): here a plain poll() over what it is given,
    // counted. It must be handed the pipes (and the child's pidfd, where there is one), and the
    // run must come out as it does without it.
    struct TCall {
        std::size_t Handles;
        int TimeoutMs;
    };
    std::vector<TCall> calls;
    SetDefaultEventWait([&](const std::vector<std::intptr_t> &handles, int timeoutMs) {
        calls.push_back({handles.size(), timeoutMs});
        std::vector<pollfd> fds;
        for (const std::intptr_t h : handles)
            fds.push_back({static_cast<int>(h), POLLIN, 0});
        ::poll(fds.data(), fds.size(), timeoutMs);
    });
    AnsiString output, error;
    RunRedirected("echo one; sleep 0.3; echo two >&2; echo three", output, error, {});
    SetDefaultEventWait({});
    EXPECT_EQ(output, "one\nthree\n");
    EXPECT_EQ(error, "two\n");
    ASSERT_FALSE(calls.empty());
    // The pipes at least while they are open (a pipe at its end is no longer waited on; without
    // a pidfd the child's end is then waited for with no handle at all).
    EXPECT_GE(calls.front().Handles, 2u);
    for (const TCall &call : calls) {
        EXPECT_LE(call.Handles, 3u);
        EXPECT_GT(call.TimeoutMs, 0);
        EXPECT_LE(call.TimeoutMs, 500);
    }
    EXPECT_TRUE(NoChildLeft());
}

INSTANTIATE_TEST_SUITE_P(WaitWays, TRunRedirectedOnPosix, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "Pidfd" : "Polling";
                         });

} // namespace
