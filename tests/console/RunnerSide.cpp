// The two builds' forms of what RunnerSide.h declares, side by side, so that what a line does on
// one build can be held against the other at a glance.
#include "RunnerSide.h"

#include "rtl/SysUtils.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "rtl/FileStreams.h"
#include "rtl/win32/UniqueHandle.h"
#include "win/ChildPattern.h"
#else
#include "console/posix/ChildWatch.h"
#include "console/posix/Interpreter.h"

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace runner {

namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32

const AnsiString Hyo = "\x95\x5C"; // 表: second byte "\"
const AnsiString So = "\x83\x5C";  // ソ: second byte "\"

// The line that runs the test child beside this program (TestChild.cpp) with `args`. cmd.exe
// takes off the outer pair of quotes, so the child's path may hold blanks.
AnsiString Child(const AnsiString &args) {
    return "cmd.exe /c \"\"" + ExeFolder() + "win_test_child.exe\" " + args + "\"";
}

// The three numbers of the child's "pids SELF PARENT CHILD" line, or none.
std::vector<long> Pids(const AnsiString &output) {
    const std::size_t at = output.find("pids ");
    if (at == AnsiString::npos || output.find('\n', at) == AnsiString::npos)
        return {};
    std::istringstream in(output.substr(at + 5));
    std::vector<long> pids(3);
    in >> pids[0] >> pids[1] >> pids[2];
    return in ? pids : std::vector<long>{};
}

bool Running(long pid) {
    const UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    return process.Valid() && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// The processes whose parent is this one, running now.
std::vector<DWORD> OwnChildren() {
    std::vector<DWORD> children;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot, &entry); more;
         more = ::Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == ::GetCurrentProcessId() && Running(entry.th32ProcessID))
            children.push_back(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return children;
}

#else

// Whether process `pid` has a pipe as its standard output.
bool HoldsAPipeAsOutput(pid_t pid) {
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/1";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && std::string_view(target, static_cast<std::size_t>(n)).starts_with("pipe:");
}

AnsiString Seq(int from, int to) {
    AnsiString text;
    for (int i = from; i <= to; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

#endif

} // namespace

#ifdef _WIN32

std::vector<std::string> WaitWays() {
    return {"Job"};
}

void UseWaitWay(const std::string &) {}

void RestoreDefaults() {}

std::vector<TOutputCase> OutputCases(const TempDir &dir) {
    // Lines of text, more than the pipe and any one read hold. (ASCII: wine's "type" turns a
    // double-byte character that straddles its own 4 KiB blocks into another one.)
    AnsiString big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "line " + std::to_string(i) + " abcdefghijklmnopqrstuvwxyz\r\n";
    WriteFileBytes(dir / "big.txt", big);
    return {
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
}

bool SetVariable(const std::string &name, const AnsiString &value) {
    return ::SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void ClearVariable(const std::string &name) {
    ::SetEnvironmentVariableA(name.c_str(), nullptr);
}

AnsiString VariableValue() {
    return "two  blanks " + Hyo;
}

TOutputCase FolderAndVariable(const std::string &name, const std::string &folder) {
    return {"folder and variable", "cmd.exe /c cd& echo %" + name + "%",
            folder + "\r\n" + VariableValue() + "\r\n", ""};
}

std::vector<TStartFailure> StartFailures(const TempDir &) {
    // An interpreter that is not there: CreateProcessA's code and the system's text for it.
    return {{"no such interpreter", [] {}, "quellun-no-such-interpreter.exe /c echo hi",
             ERROR_FILE_NOT_FOUND, "システムエラー。コード：2.\r\nファイルが見つかりません。"}};
}

std::size_t OpenHandles() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
}

bool NoChildLeft() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!OwnChildren().empty()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int ManyRuns() {
    return 30;
}

TOutputCase NumberAndLetter(int i) {
    const std::string n = std::to_string(i);
    return {n, "cmd.exe /c echo " + n + "& echo e 1>&2", n + "\r\n", "e \r\n"};
}

AnsiString SilentForTwoSeconds() {
    return Child("sleep 2000");
}

AnsiString QuietFor300Ms() {
    return Child("sleep 300");
}

std::vector<TEndCase> EndCases() {
    // cmd.exe hands on the exit code of the program it ran. A program an exception ended has the
    // exception status for exit code: one that ends so by itself and one that leaves an exception
    // unhandled.
    return {
        {"success", "cmd.exe /c exit /b 0", TChildEnd::Exited, 0},
        {"exit code 3", "cmd.exe /c exit /b 3", TChildEnd::Exited, 3},
        {"an exception status as exit code", Child("exit 0xC0000005"), TChildEnd::Exited,
         0xC0000005u},
        {"an unhandled exception", Child("raise 0xC0000094"), TChildEnd::Exited, 0xC0000094u},
    };
}

TOutputCase Hi() {
    return {"hi", "cmd.exe /c echo hi", "hi\r\n", ""};
}

TOutputCase InnerRun() {
    return {"inner", "cmd.exe /c echo inner& echo inner-err 1>&2", "inner\r\n", "inner-err \r\n"};
}

TOutputCase OuterRun() {
    return {"outer", Child("write 100000 1000"), ChildPattern(0, 100000, 'a'),
            ChildPattern(0, 1000, 'A')};
}

std::vector<TOutputCase> LeaveAProgramBehind() {
    return {{"a program the child started", Child("background"), "", ""}};
}

testing::AssertionResult LeftItsProgramRunning(const AnsiString &output) {
    const std::vector<long> pids = Pids(output);
    if (pids.size() != 3)
        return testing::AssertionFailure() << "no pids line: " << output;
    // The child's own end was what the run waited for; what it started lives on, as it would
    // from a shell.
    const bool childEnded = GoneSoon(pids[0]);
    const bool programRunning = Running(pids[2]);
    EndProcess(pids[2]);
    if (!childEnded)
        return testing::AssertionFailure() << "the child is still running";
    if (!programRunning)
        return testing::AssertionFailure() << "the program it left has gone";
    return testing::AssertionSuccess();
}

AnsiString StartATree() {
    return Child("tree");
}

std::vector<long> TreeProcesses(const AnsiString &output) {
    return Pids(output);
}

bool GoneSoon(long pid) {
    const UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    return !process.Valid() || ::WaitForSingleObject(process.Get(), 10000) == WAIT_OBJECT_0;
}

void EndProcess(long pid) {
    const UniqueHandle process(
        ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    if (process.Valid()) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), 10000);
    }
}

std::vector<TOutputCase> ChildrenToStop() {
    // A job cannot be asked to end, nor can a program in it leave it: one case.
    return {{"a child that waits for a program of its own", Child("tree"), "", ""}};
}

#else

std::vector<std::string> WaitWays() {
    return {"Pidfd", "Polling"};
}

void UseWaitWay(const std::string &way) {
    SetChildWatchUsesPidfd(way == "Pidfd");
}

void RestoreDefaults() {
    SetChildWatchUsesPidfd(true);
    SetInterpreterPath("");
}

std::vector<TOutputCase> OutputCases(const TempDir &) {
    return {
        {"silent child", "true", "", ""},
        {"streams stay apart", "echo out1; echo err1 >&2; echo out2; echo err2 >&2", "out1\nout2\n",
         "err1\nerr2\n"},
        {"zero bytes removed, the rest of the write kept", R"(printf 'a\0b\0\0c\n')", "abc\n", ""},
        {"zero bytes removed on the error stream too", R"(printf 'one\0two\0three' >&2)", "",
         "onetwothree"},
        {"standard input is at end-of-file from the start", R"(cat; read x; echo "read:$?")",
         "read:1\n", ""},
        {"bytes unchanged: no code page or line-end conversion",
         R"(printf '\201\202\r\n\377x\n\343\201\202')", "\x81\x82\r\n\xffx\n\xe3\x81\x82", ""},
        {"several hundred kilobytes whole and in order", "seq 1 60000", Seq(1, 60000), ""},
        {"both streams large at the same time", "seq 1 50000 >&2 & seq 1 60000; wait",
         Seq(1, 60000), Seq(1, 50000)},
    };
}

bool SetVariable(const std::string &name, const AnsiString &value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

void ClearVariable(const std::string &name) {
    ::unsetenv(name.c_str());
}

AnsiString VariableValue() {
    return "two  blanks, \xe3\x81\x82 and $dollar";
}

TOutputCase FolderAndVariable(const std::string &name, const std::string &folder) {
    return {"folder and variable", R"(pwd -P; printf '%s\n' "$)" + name + "\"",
            folder + "\n" + VariableValue() + "\n", ""};
}

std::vector<TStartFailure> StartFailures(const TempDir &dir) {
    const fs::path notExecutable = fs::path(dir.Path()) / "sh";
    WriteFile(notExecutable, "#!/bin/sh\necho never\n");
    fs::permissions(notExecutable,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    fs::perm_options::replace);
    const auto interpreter = [](std::string path) { return [path] { SetInterpreterPath(path); }; };
    return {
        {"no such interpreter", interpreter("/nonexistent/sh"), "echo hello", ENOENT,
         AnsiString("システムエラー。コード：2.\r\n") + std::strerror(ENOENT)},
        {"an interpreter that may not be run", interpreter(notExecutable.string()), "echo hello",
         EACCES, AnsiString("システムエラー。コード：13.\r\n") + std::strerror(EACCES)},
    };
}

std::size_t OpenHandles() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A process that came to this one (it keeps what its runs leave behind) and was ended may not
// be reaped yet: it is given a few seconds for that.
bool NoChildLeft() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        errno = 0;
        if (::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD)
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ManyRuns() {
    return 200;
}

TOutputCase NumberAndLetter(int i) {
    const std::string n = std::to_string(i);
    return {n, "echo " + n + "; echo e >&2", n + "\n", "e\n"};
}

AnsiString SilentForTwoSeconds() {
    return "sleep 2";
}

AnsiString QuietFor300Ms() {
    return "sleep 0.3";
}

std::vector<TEndCase> EndCases() {
    return {
        {"success", "exit 0", TChildEnd::Exited, 0},
        {"exit status 3", "exit 3", TChildEnd::Exited, 3},
        {"the largest exit status", "exit 255", TChildEnd::Exited, 255},
        {"a segmentation fault", "kill -SEGV $$", TChildEnd::Signalled, SIGSEGV},
        {"killed", "kill -KILL $$", TChildEnd::Signalled, SIGKILL},
        // The interpreter's own status for a program a signal ended is an exit status.
        {"a program of the line killed", "sh -c 'kill -TERM $$'; exit $?", TChildEnd::Exited,
         128 + SIGTERM},
    };
}

TOutputCase Hi() {
    return {"hi", "echo hi", "hi\n", ""};
}

TOutputCase InnerRun() {
    return {"inner", "echo inner; echo inner-err >&2", "inner\n", "inner-err\n"};
}

TOutputCase OuterRun() {
    return {"outer", "echo before; sleep 0.3; echo after; echo outer-err >&2", "before\nafter\n",
            "outer-err\n"};
}

std::vector<TOutputCase> LeaveAProgramBehind() {
    // Each background program keeps the output pipe open for half a minute. The writing one
    // ignores SIGPIPE, so that the runner closing its end once the run is over does not end it
    // (whether it lives on is not the point; that the run did not wait for the pipe is).
    return {
        {"silent background program", "sleep 30 & echo $!", "", ""},
        {"background program that keeps writing", "{ trap '' PIPE; yes; exec sleep 30; } & echo $!",
         "", ""},
    };
}

testing::AssertionResult LeftItsProgramRunning(const AnsiString &output) {
    const pid_t background = FirstNumberLine(output);
    if (background <= 0)
        return testing::AssertionFailure() << "no number: " << output.substr(0, 200);
    // The run is over (its child reaped) while the background program still holds the pipe:
    // the run did not wait for the pipes to reach end-of-file.
    const bool holds = HoldsAPipeAsOutput(background);
    ::kill(background, SIGKILL);
    if (!holds)
        return testing::AssertionFailure() << "the program it left holds no pipe";
    return testing::AssertionSuccess();
}

AnsiString StartATree() {
    return "sleep 60 & echo $!; sleep 60";
}

std::vector<long> TreeProcesses(const AnsiString &output) {
    const pid_t started = FirstNumberLine(output);
    if (started <= 0)
        return {};
    return {static_cast<long>(started)};
}

// Ended and reaped (by this process, which keeps what its runs leave behind, or by init).
bool GoneSoon(long pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void EndProcess(long pid) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

std::vector<TOutputCase> ChildrenToStop() {
    return {
        {"a waiting child", "sleep 60 & echo $!; sleep 60", "", ""},
        {"a child that ignores SIGTERM", "sleep 60 & echo $!; trap '' TERM; while :; do :; done",
         "", ""},
        {"a program in a session of its own", "setsid sleep 60 & echo $!; sleep 60", "", ""},
        // The trap is set before the number is said, since the number brings the stop. (wait,
        // unlike a command in the foreground, gives way to the trap at once.)
        {"a child that hears the request",
         "trap 'echo asked; exit 0' TERM; sleep 60 & echo $!; sleep 60 & wait $!", "asked\n", ""},
    };
}

#endif

#ifndef _WIN32
pid_t FirstNumberLine(const AnsiString &text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == AnsiString::npos)
            end = text.size();
        const AnsiString line = text.substr(start, end - start);
        if (!line.empty() && line.find_first_not_of("0123456789") == AnsiString::npos)
            return static_cast<pid_t>(std::stol(line));
        start = end + 1;
    }
    return -1;
}
#endif

} // namespace runner
