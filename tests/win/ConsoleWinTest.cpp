// RunRedirected on Windows, under wine with wine's own cmd.exe as the interpreter: the two
// streams apart and whole, zero bytes removed, input at end-of-file, a failed start with the
// system's code and text, no handle left behind, and a child that started a program of its own
// ended with it when the run is cancelled or abandoned.
#include "ChildPattern.h"
#include "common/TestFiles.h"
#include "console/ConsoleReDirect.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

const AnsiString Hyo = "\x95\x5C"; // 表: second byte "\"
const AnsiString So = "\x83\x5C";  // ソ: second byte "\"

// The interpreter line that runs the test child beside this program with `args`. cmd.exe takes
// off the outer pair of quotes, so the child's path may hold blanks.
AnsiString Child(const AnsiString &args) {
    return "cmd.exe /c \"\"" + ExeFolder() + "win_test_child.exe\" " + args + "\"";
}

DWORD HandleCount() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}

// The three numbers of the child's "pids SELF PARENT CHILD" line, or none.
std::vector<DWORD> Pids(const AnsiString &output) {
    const std::size_t at = output.find("pids ");
    if (at == AnsiString::npos || output.find('\n', at) == AnsiString::npos)
        return {};
    std::istringstream in(output.substr(at + 5));
    std::vector<DWORD> pids(3);
    in >> pids[0] >> pids[1] >> pids[2];
    return in ? pids : std::vector<DWORD>{};
}

// True once the process has ended, waiting up to ten seconds for it.
bool Ends(DWORD pid) {
    const UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return !process.Valid() || ::WaitForSingleObject(process.Get(), 10000) == WAIT_OBJECT_0;
}

bool Running(DWORD pid) {
    const UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process.Valid() && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

void Kill(DWORD pid) {
    const UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (process.Valid()) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), 10000);
    }
}

class TRunRedirected : public testing::Test {
protected:
    void TearDown() override {
        SetDefaultMessagePump({});
        SetRunCancellation({});
    }
};

TEST_F(TRunRedirected, HandsBackWhatTheChildWrote) {
    TempDir dir;
    // Lines of text, more than the pipe and any one read hold. (ASCII: wine's "type" turns a
    // double-byte character that straddles its own 4 KiB blocks into another one.)
    AnsiString big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "line " + std::to_string(i) + " abcdefghijklmnopqrstuvwxyz\r\n";
    WriteFileBytes(dir / "big.txt", big);
    struct Case {
        const char *what;
        AnsiString line;
        AnsiString output;
        AnsiString error;
    };
    const Case cases[] = {
        {"a silent child", "cmd.exe /c rem", "", ""},
        {"the streams stay apart",
         "cmd.exe /c echo out1& echo err1 1>&2& echo out2& echo err2 1>&2", "out1\r\nout2\r\n",
         "err1 \r\nerr2 \r\n"},
        {"zero bytes removed, the rest kept", Child("zeros"), "abc\r\n", "onetwo"},
        {"input at end-of-file from the start", Child("stdin"), "end of input after 0 bytes\r\n",
         ""},
        {"code page 932 bytes unchanged", "cmd.exe /c echo " + Hyo + So, Hyo + So + "\r\n", ""},
        {"3 MB of text through type", "cmd.exe /c type " + dir / "big.txt", big, ""},
        {"both streams large at once", Child("write 6000000 2000000"),
         ChildPattern(0, 6000000, 'a'), ChildPattern(0, 2000000, 'A')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AnsiString output = "stale", error = "stale";
        RunRedirected(c.line, output, error, {});
        EXPECT_TRUE(output == c.output) << output.size() << " bytes: " << output.substr(0, 200);
        EXPECT_TRUE(error == c.error) << error.size() << " bytes: " << error.substr(0, 200);
    }
}

TEST_F(TRunRedirected, ChildStartsInTheCallersDirectoryWithItsEnvironment) {
    TempDir dir;
    const AnsiString saved = GetCurrentDir();
    ChDir(dir.Path());
    ASSERT_TRUE(::SetEnvironmentVariableA("QUELLUN_RUNNER_TEST", ("two  blanks " + Hyo).c_str()));
    AnsiString output, error;
    RunRedirected("cmd.exe /c cd& echo %QUELLUN_RUNNER_TEST%", output, error, {});
    ::SetEnvironmentVariableA("QUELLUN_RUNNER_TEST", nullptr);
    ChDir(saved);
    EXPECT_EQ(output, dir.Path() + "\r\ntwo  blanks " + Hyo + "\r\n");
    EXPECT_EQ(error, "");
}

// An interpreter that is not there: CreateProcessA's code and the system's text for it.
TEST_F(TRunRedirected, AFailedStartRaisesTheSystemErrorAndLeaksNothing) {
    const DWORD before = HandleCount();
    AnsiString output = "stale", error = "stale";
    try {
        RunRedirected("quellun-no-such-interpreter.exe /c echo hi", output, error, {});
        ADD_FAILURE() << "no error";
    } catch (const EOSError &e) {
        EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(e.Message(), "システムエラー。コード：2.\r\nファイルが見つかりません。");
    }
    EXPECT_EQ(output, "");
    EXPECT_EQ(error, "");
    EXPECT_EQ(HandleCount(), before);
}

TEST_F(TRunRedirected, ManyRunsLeaveNoHandle) {
    AnsiString output, error;
    RunRedirected("cmd.exe /c echo warm", output, error, {});
    const DWORD before = HandleCount();
    for (int i = 0; i < 30; ++i) {
        RunRedirected("cmd.exe /c echo " + std::to_string(i) + "& echo e 1>&2", output, error, {});
        ASSERT_EQ(output, std::to_string(i) + "\r\n");
        ASSERT_EQ(error, "e \r\n");
    }
    EXPECT_EQ(HandleCount(), before);
}

TEST_F(TRunRedirected, ThePumpRunsWhileASilentChildWaits) {
    int calls = 0;
    AnsiString output, error;
    RunRedirected(Child("sleep 2000"), output, error, [&] { ++calls; });
    // At most 500 ms between waits and two looks at the pipes after each: a wait of two
    // seconds cannot pass with fewer than four calls.
    EXPECT_GE(calls, 4);
    EXPECT_EQ(output, "");
}

TEST_F(TRunRedirected, TheDefaultPumpIsUsedWhenNoneIsGiven) {
    int calls = 0;
    SetDefaultMessagePump([&] { ++calls; });
    AnsiString output, error;
    RunRedirected("cmd.exe /c echo hi", output, error);
    EXPECT_EQ(output, "hi\r\n");
    EXPECT_GE(calls, 2);
}

TEST_F(TRunRedirected, ARunStartedFromThePumpCompletesInsideTheOuterRun) {
    std::vector<std::string> events;
    AnsiString innerOutput, innerError;
    bool nestedDone = false;
    SetDefaultMessagePump([&] {
        if (nestedDone)
            return;
        nestedDone = true;
        events.push_back("inner start");
        RunRedirected("cmd.exe /c echo inner& echo inner-err 1>&2", innerOutput, innerError);
        events.push_back("inner end");
    });
    AnsiString output, error;
    RunRedirected(Child("write 100000 1000"), output, error);
    events.push_back("outer end");
    EXPECT_EQ(events, (std::vector<std::string>{"inner start", "inner end", "outer end"}));
    EXPECT_EQ(innerOutput, "inner\r\n");
    EXPECT_EQ(innerError, "inner-err \r\n");
    EXPECT_TRUE(output == ChildPattern(0, 100000, 'a'));
    EXPECT_TRUE(error == ChildPattern(0, 1000, 'A'));
}

// The run ends with the child, not with a program it left in the background holding its pipes;
// that program goes on, as it would from a shell.
TEST_F(TRunRedirected, TheRunEndsWithTheChildAndLeavesItsBackgroundProgram) {
    AnsiString output, error;
    RunRedirected(Child("background"), output, error, {});
    const std::vector<DWORD> pids = Pids(output);
    ASSERT_EQ(pids.size(), 3u) << output;
    EXPECT_TRUE(Ends(pids[0]));
    EXPECT_TRUE(Running(pids[2]));
    Kill(pids[2]);
}

// A run cancelled (the program is ending) or left by an exception (the message pump failed)
// ends cmd.exe, the child it started and that child's own child.
TEST_F(TRunRedirected, ACancelledOrAbandonedRunEndsEverythingTheChildStarted) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "abandoned");
        const DWORD before = HandleCount();
        bool seen = false;
        SetRunCancellation([&] { return seen; });
        AnsiString output, error;
        const auto pump = [&] {
            seen = Pids(output).size() == 3;
            if (seen && !cancel)
                throw Exception("the pump failed");
        };
        if (cancel)
            RunRedirected(Child("tree"), output, error, pump);
        else
            EXPECT_THROW(RunRedirected(Child("tree"), output, error, pump), Exception);
        SetRunCancellation({});
        const std::vector<DWORD> pids = Pids(output);
        ASSERT_EQ(pids.size(), 3u) << output;
        for (const DWORD pid : pids) {
            SCOPED_TRACE(pid);
            EXPECT_TRUE(Ends(pid));
        }
        EXPECT_EQ(HandleCount(), before);
    }
}

} // namespace
