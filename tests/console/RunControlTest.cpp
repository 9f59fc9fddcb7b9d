// A run's own controls on POSIX, with real shells: a stop ends the child and everything it
// started and the run returns with what was written; live output comes in pieces that never cut
// a character, in the order the runner found it, within the run's limit; and the interpreter is
// the user's shell of the POSIX family, else /bin/sh.
#include "RunnerSide.h"
#include "console/ConsoleReDirect.h"
#include "console/posix/Interpreter.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <iostream>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// True once the process is gone (ended and reaped, by this process or by init), within a few
// seconds.
bool GoneSoon(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(::kill(pid, 0) == -1 && errno == ESRCH)) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class TShellVariable {
public:
    explicit TShellVariable(std::optional<std::string> value) {
        if (const char *old = std::getenv("SHELL"))
            FSaved = old;
        if (value)
            ::setenv("SHELL", value->c_str(), 1);
        else
            ::unsetenv("SHELL");
    }
    ~TShellVariable() {
        if (FSaved)
            ::setenv("SHELL", FSaved->c_str(), 1);
        else
            ::unsetenv("SHELL");
    }

private:
    std::optional<std::string> FSaved;
};

TEST(RunControl, AStopEndsTheChildAndWhatItStartedAndTheRunKeepsWhatWasWritten) {
    struct TCase {
        const char *Name;
        const char *CommandLine;
    };
    // Each child says the number of a program it started, then goes on for ever.
    const TCase cases[] = {
        {"a waiting child", "sleep 60 & echo $!; sleep 60"},
        {"a child that ignores SIGTERM", "sleep 60 & echo $!; trap '' TERM; while :; do :; done"},
        {"a program in a session of its own", "setsid sleep 60 & echo $!; sleep 60"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRunControl control;
        TRunOutput result;
        Clock::time_point stoppedAt;
        // The stop comes as soon as the number has arrived.
        std::vector<AnsiString> seen;
        control.OnOutput = [&](TRunStream, std::string_view text) {
            seen.emplace_back(text);
            if (!control.StopRequested()) {
                stoppedAt = Clock::now();
                control.Stop();
            }
        };
        RunRedirected(c.CommandLine, result, kNoOutputLimit, control);
        const auto took = Clock::now() - stoppedAt;
        ASSERT_FALSE(seen.empty());
        // A child that ignores the request is made to end a second later.
        EXPECT_LT(took, std::chrono::seconds(3));
        const pid_t started = runner::FirstNumberLine(seen.front());
        ASSERT_GT(started, 0);
        EXPECT_TRUE(GoneSoon(started));
        ::kill(started, SIGKILL);
        // Live, the result's texts stay empty.
        EXPECT_EQ(result.Output, "");
    }
}

TEST(RunControl, AStopDuringAFloodIsActedOnBeforeMuchMoreIsHandedOn) {
    // The user's key comes in through the window's events, which are handled between the reads
    // of a child that never pauses. Whether the output is shown live or kept, the run acts on the
    // stop after at most a read or two more, not after the drain's whole take.
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "kept");
        TRunControl control;
        std::size_t handedOn = 0;
        if (live)
            control.OnOutput = [&](TRunStream, std::string_view text) { handedOn += text.size(); };
        int pumps = 0;
        SetDefaultMessagePump([&] {
            // A few reads in, the key.
            if (++pumps == 8)
                control.Stop();
        });
        TRunOutput result;
        RunRedirected("yes", result, kNoOutputLimit, control);
        SetDefaultMessagePump(nullptr);
        ASSERT_TRUE(control.StopRequested());
        // Eight reads of at most 64 KB, a few more while the child goes; not the 4 MB that a
        // drain takes while data keeps coming.
        const std::size_t taken = live ? handedOn : result.Output.size();
        EXPECT_LT(taken, 1024u * 1024) << taken;
    }
}

TEST(RunControl, AStopAskedBeforeTheWaitWakesItAtOnce) {
    // Not after a slice of the wait (500 ms): the stop's own handle wakes it.
    TRunControl control;
    control.Stop();
    TRunOutput result;
    const auto before = Clock::now();
    RunRedirected("exec sleep 60", result, kNoOutputLimit, control);
    EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(400));
}

TEST(RunControl, LiveOutputComesInWholeCharactersInTheOrderFound) {
    TRunControl control;
    std::vector<std::pair<TRunStream, AnsiString>> pieces;
    control.OnOutput = [&](TRunStream stream, std::string_view text) {
        pieces.emplace_back(stream, AnsiString(text));
    };
    TRunOutput result;
    // 日 split over two writes with a pause between them, on each stream in turn.
    RunRedirected(R"(printf 'a\346'; sleep 0.2; printf '\227\245\n'; sleep 0.2;)"
                  R"( printf 'e\346' >&2; sleep 0.2; printf '\227\245\n' >&2)",
                  result, kNoOutputLimit, control);
    AnsiString output, error;
    for (const auto &[stream, text] : pieces) {
        // No piece ends inside the character.
        EXPECT_EQ(WholeCharactersLength(text, TCodePageKind::Utf8), text.size())
            << testing::PrintToString(text);
        (stream == TRunStream::Output ? output : error) += text;
    }
    EXPECT_EQ(output, "a\xE6\x97\xA5\n");
    EXPECT_EQ(error, "e\xE6\x97\xA5\n");
    // The output came before the error, with pauses between: in that order, in several pieces.
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces.front().first, TRunStream::Output);
    EXPECT_EQ(pieces.back().first, TRunStream::Error);
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(result.Error, "");
}

TEST(RunControl, LiveOutputKeepsTheLimitAndCountsTheRest) {
    TRunControl control;
    AnsiString live;
    control.OnOutput = [&](TRunStream, std::string_view text) { live += text; };
    TRunOutput result;
    RunRedirected("head -c 3000000 /dev/zero | tr '\\0' x; echo err >&2", result, 1000000, control);
    EXPECT_EQ(live, AnsiString(1000000, 'x'));
    EXPECT_EQ(result.OutputLeftOut, 2000000u);
    EXPECT_EQ(result.ErrorLeftOut, 4u);
}

TEST(RunControl, ALineLimitKeepsWholeLinesOfBothStreamsAndCountsTheRest) {
    AnsiString counted;
    for (int i = 1; i <= 100000; ++i)
        counted += std::to_string(i) + "\n";
    const std::size_t firstThousand = counted.find("1001\n");
    struct TCase {
        const char *Name;
        const char *CommandLine;
        std::uint64_t Lines;
        AnsiString Output, Error;
        std::uint64_t OutputLeftOut, ErrorLeftOut;
    };
    const TCase cases[] = {
        {"within the limit", R"(printf 'a\nb\n')", 2, "a\nb\n", "", 0, 0},
        {"a line begun while one is left", R"(printf 'a\nb')", 2, "a\nb", "", 0, 0},
        {"a line begun when none is left", R"(printf 'a\nb\nc')", 2, "a\nb\n", "", 1, 0},
        {"no line at all", R"(printf 'a\n')", 0, "", "", 2, 0},
        {"cut over many reads", "seq 1 100000", 1000, counted.substr(0, firstThousand), "",
         counted.size() - firstThousand, 0},
        {"the error stream gets what the output left", R"(printf 'a\n'; printf 'e\nf\n' >&2)", 2,
         "a\n", "e\n", 0, 2},
    };
    for (const bool live : {false, true}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (live ? ", live" : ", kept"));
            TRunControl control;
            control.LineLimit = c.Lines;
            AnsiString liveOutput, liveError;
            if (live)
                control.OnOutput = [&](TRunStream stream, std::string_view text) {
                    (stream == TRunStream::Output ? liveOutput : liveError) += text;
                };
            TRunOutput result;
            RunRedirected(c.CommandLine, result, kNoOutputLimit, control);
            EXPECT_EQ(live ? liveOutput : result.Output, c.Output);
            EXPECT_EQ(live ? liveError : result.Error, c.Error);
            EXPECT_EQ(result.OutputLeftOut, c.OutputLeftOut);
            EXPECT_EQ(result.ErrorLeftOut, c.ErrorLeftOut);
        }
    }
}

TEST(UserShell, TheInterpreterIsTheUsersShellOfThePosixFamilyElseBinSh) {
    struct TCase {
        const char *Name;
        std::optional<std::string> Shell;
        const char *Interpreter;
    };
    const TCase cases[] = {
        {"bash", "/bin/bash", "/bin/bash"},
        {"dash", "/bin/dash", "/bin/dash"},
        {"sh", "/bin/sh", "/bin/sh"},
        {"not of the family", "/bin/false", "/bin/sh"},
        {"missing", "/nonexistent/bash", "/bin/sh"},
        {"a folder of the name", "/tmp/..", "/bin/sh"},
        {"relative", "bash", "/bin/sh"},
        {"empty", "", "/bin/sh"},
        {"unset", std::nullopt, "/bin/sh"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TShellVariable shell(c.Shell);
        EXPECT_EQ(CurrentInterpreter(), c.Interpreter);
    }
    // Each shell of the family runs a line too long for one argument as it runs a short one:
    // with its own $0.
    for (const char *path : {"/bin/bash", "/bin/dash", "/bin/zsh", "/bin/mksh"}) {
        if (::access(path, X_OK) != 0) {
            std::cout << "[ note ] " << path << " is not installed here\n";
            continue;
        }
        SCOPED_TRACE(path);
        TShellVariable shell(std::string{path});
        for (const std::size_t length : {std::size_t{10}, std::size_t{300 * 1024}}) {
            SCOPED_TRACE(length);
            AnsiString output, error;
            // (echo, built into every one of them: mksh has no printf of its own.)
            RunRedirected("echo \"$0\"; echo '" + std::string(length, 'x') + "' | wc -c", output,
                          error, {});
            EXPECT_EQ(output, std::string(path) + "\n" + std::to_string(length + 1) + "\n");
            EXPECT_EQ(error, "");
        }
    }
    // A test's own interpreter wins until it is taken back.
    SetInterpreterPath("/bin/dash");
    {
        TShellVariable shell(std::string("/bin/bash"));
        EXPECT_EQ(CurrentInterpreter(), "/bin/dash");
    }
    SetInterpreterPath("");
}

} // namespace
