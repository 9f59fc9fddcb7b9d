// What the runner's tests need to say differently on each build, in one place: the command lines
// for the build's interpreter (/bin/sh on Linux; cmd.exe on Windows, with the test child beside
// the test program where cmd.exe's own commands do not do) with what each must hand back, and the
// system's own ways to count handles and see processes. The tests themselves are one source for
// both builds (RunnerContractTest.cpp).
#pragma once

#include "common/TestFiles.h"

#include "console/ConsoleReDirect.h"
#include "rtl/AnsiStrings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace runner {

// The ways a run can notice its child's end on this build; each contract test runs once per way
// (Linux: through a pidfd, and by polling as on kernels without one; Windows: one way).
std::vector<std::string> WaitWays();
void UseWaitWay(const std::string &way);
// Back to what a run uses when no test has changed it.
void RestoreDefaults();

// A command line and what the run must hand back for it.
struct TOutputCase {
    std::string Name;
    AnsiString Line;
    AnsiString Output;
    AnsiString Error;
};

// Children that write: nothing; both streams apart; zero bytes; read their input; bytes the
// system's code page and line ends would change if the runner converted anything; more than a
// pipe holds, on one stream and on both at once. `dir` is the test's folder for files they read.
std::vector<TOutputCase> OutputCases(const TempDir &dir);

// Sets the variable `name` of this process's environment (children inherit it); false when the
// system refuses. ClearVariable takes it out again.
bool SetVariable(const std::string &name, const AnsiString &value);
void ClearVariable(const std::string &name);
// The value the environment test gives a variable: blanks and a character of two bytes.
AnsiString VariableValue();
// A line that prints the current folder and then the variable `name`'s value, each on a line.
TOutputCase FolderAndVariable(const std::string &name, const std::string &folder);

// A start that cannot succeed: `Arrange` makes it so (and is undone by RestoreDefaults), `Line`
// is then run, and the system answers `Code` with the message `Message`.
struct TStartFailure {
    std::string Name;
    std::function<void()> Arrange;
    AnsiString Line;
    unsigned Code;
    AnsiString Message;
};
std::vector<TStartFailure> StartFailures(const TempDir &dir);

// Descriptors (Linux) or handles (Windows) this process holds now.
std::size_t OpenHandles();
// True when no process started by this one is left, running or not reaped, within a few
// seconds.
bool NoChildLeft();

// How many runs the test of many runs makes (wine starts a program far more slowly), and the
// line of the run `i` of them: its number on the output, a letter on the error.
int ManyRuns();
TOutputCase NumberAndLetter(int i);

// A child that writes nothing and ends after two seconds.
AnsiString SilentForTwoSeconds();
// A child that writes nothing and ends after about 300 ms with exit status 0.
AnsiString QuietFor300Ms();

// Children that end in each of the ways a run tells apart, and what the run must say of it.
struct TEndCase {
    std::string Name;
    AnsiString Line;
    TChildEnd How;
    std::uint32_t Code;
};
std::vector<TEndCase> EndCases();
// A child that writes "hi" on a line.
TOutputCase Hi();
// The run started from the pump of another, and that other, which goes on for a while.
TOutputCase InnerRun();
TOutputCase OuterRun();

// Children that end at once and leave a program in the background holding their pipes; each
// names it on its output.
std::vector<TOutputCase> LeaveAProgramBehind();
// After such a run: the child itself is gone, the program it left still there holding the
// pipes. The program is then ended.
testing::AssertionResult LeftItsProgramRunning(const AnsiString &output);

// A child that starts a program of its own, names on its output the processes to end (once the
// line is whole), and waits for ever; and those processes.
AnsiString StartATree();
std::vector<long> TreeProcesses(const AnsiString &output);
// Whether the process has gone (ended, and on Linux reaped), within ten seconds.
bool GoneSoon(long pid);
// Ends the process if it is still there (cleaning up after a failed test).
void EndProcess(long pid);

// Children that go on for ever once they have named what they started (TreeProcesses reads
// it), in the ways a stop must deal with on this build: a child that waits, one that ignores the
// request to end, one whose program has left its process group, one that answers the request.
// `Output`: what the child writes after the stop (on Linux, a child that hears the request says
// so; a Windows job cannot be asked, only ended).
std::vector<TOutputCase> ChildrenToStop();

#ifndef _WIN32
// The first line of `text` made only of digits, as a pid; -1 when there is none.
pid_t FirstNumberLine(const AnsiString &text);
#endif

} // namespace runner
