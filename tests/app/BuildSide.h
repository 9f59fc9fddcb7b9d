// What the window tests need to say differently on each build, in one place: command lines for
// the build's interpreter (/bin/sh on Linux, cmd.exe on Windows) that do the same thing on both,
// and the system's own answers where the two systems give different ones. Lines that need more
// than the interpreter's own commands start the tests' child program (app_test_child.cpp),
// built beside the test program.
//
// Texts of lines written with "\n" come out with the platform's line break; the expected texts
// of the tests go through NativeLines (common/NativeText.h).
#pragma once

#include "forms/Forms.h"

#include "rtl/AnsiStrings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace build {

// True in the Windows build.
bool Windows();

// `posix` on the Linux build, `windows` on the Windows build.
template <class T> T PerBuild(T posix, T windows) {
    return Windows() ? windows : posix;
}

// ---- Command lines --------------------------------------------------------------------------

// Writes `out` to standard output and then `err` to standard error, each a text of whole lines
// ending in "\n" (letters, digits and blanks inside a line; none at its end); either may be
// empty. The interpreter's own commands (printf; echo).
AnsiString PrintLines(const std::string &out, const std::string &err = "");
// Writes `word` (letters and digits) without a line break after it.
AnsiString PrintWithoutLineBreak(const std::string &word);
// Waits `ms` milliseconds, then writes the line `word`.
AnsiString WaitThenPrint(int ms, const std::string &word);
// Waits a minute. `tag` (letters) tells two such lines apart and changes nothing.
AnsiString WaitAMinute(const std::string &tag);
// Writes the numbers 1 to `n`, each on a line of its own, then `err` (whole lines ending in "\n",
// letters and digits) to standard error.
AnsiString Count(int n, const std::string &err = "");
// Writes the letter `letter` `n` times, without a line break, then `err` (as for Count) to
// standard error.
AnsiString Repeat(std::size_t n, char letter, const std::string &err = "");
// Writes the bytes `out` to standard output and then `err` to standard error; a "\n" among them
// is the platform's line break. The line itself holds only ASCII.
AnsiString WriteBytes(const std::string &out, const std::string &err);
// Writes `bytes`, carried on the line itself as they stand, to the file `fileName` in the
// current folder, nothing after them. `bytes` holds no quote, "%" or line break.
AnsiString WriteToFile(const std::string &bytes, const std::string &fileName);
// Writes how many bytes `payload` (letters) has, on a line.
AnsiString CountBytes(const std::string &payload);
// The size of the longest payload for CountBytes that the interpreter takes on one line: 10 MB
// through /bin/sh (its printf takes any length), what cmd.exe reads of a line (8191 characters)
// less room to spare on Windows.
std::size_t LongestPayload();

// ---- The interpreter and what it starts -----------------------------------------------------

// While it lives, the interpreter cannot be started (Linux: the runner is pointed at a program
// that does not exist; Windows: the window is pointed at a "cmd.exe" in the current folder that
// is no program). Code() is the system's error code for the failure.
class TBrokenInterpreter {
public:
    TBrokenInterpreter();
    ~TBrokenInterpreter();
    TBrokenInterpreter(const TBrokenInterpreter &) = delete;
    TBrokenInterpreter &operator=(const TBrokenInterpreter &) = delete;
    int Code() const;

private:
    std::filesystem::path FStandIn;
};

// A line whose child leaves a program running that would outlive it (Linux: in a session of
// its own; Windows: a program the child started), writes the numbers of the processes to end to
// `pidFile`, then waits a minute and writes "never".
AnsiString LeaveAProgramBehind(const std::string &pidFile);
// The processes that file names, once it has been written whole; empty before.
std::vector<long> ProcessesNamedIn(const std::filesystem::path &pidFile);
// Whether the process has gone: ended (on Linux a zombie not yet reaped counts as ended).
bool ProcessGone(long id);
// Ends the process, if it is still there (cleaning up after a failed test).
void EndProcess(long id);

// ---- Folders and files ----------------------------------------------------------------------

// A line of two characters ending in ":" and the folder it changes to, relative to `from`, the
// current folder: a folder named so on Linux; another drive's current folder (its root, for a
// drive this process never went to) on Windows.
struct TDriveLine {
    AnsiString Line;
    std::filesystem::path Folder;
};
TDriveLine DriveLine(const std::filesystem::path &from);

// While it lives, `path` names a file that exists but cannot be opened for reading (Linux: a
// link to a write-only kernel setting, as root reads any ordinary file; Windows: a file held
// open by another handle that shares nothing). Available() is false where this cannot be made.
class TUnreadableFile {
public:
    explicit TUnreadableFile(const std::filesystem::path &path);
    ~TUnreadableFile();
    TUnreadableFile(const TUnreadableFile &) = delete;
    TUnreadableFile &operator=(const TUnreadableFile &) = delete;
    bool Available() const { return FAvailable; }

private:
    bool FAvailable = false;
    std::intptr_t FHandle = 0;
};

// Asks the program to end from outside, as the system does: a termination signal (SIGTERM) on
// Linux, which the window takes as a close; the end of the user's session on Windows
// (WM_QUERYENDSESSION to `form`). The window's events are handled until the request was. The
// answer: whether the program let the session end (a signal asks no answer: true).
bool AskToEndFromOutside(TForm *form);

// The system's error code for a full disk (ENOSPC; ERROR_DISK_FULL).
int DiskFullCode();
// The system's error code for creating a file where a folder stands (EISDIR; ERROR_ACCESS_DENIED).
int FolderInTheWayCode();

} // namespace build
