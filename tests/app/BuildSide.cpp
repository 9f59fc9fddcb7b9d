// The two builds' forms of what BuildSide.h declares, side by side, so that what a line does on
// one build can be held against the other at a glance.
#include "BuildSide.h"

#include "rtl/SysUtils.h"

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "app/win32/InterpreterProgram.h"
#else
#include "console/posix/Interpreter.h"

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace build {

namespace {

// The lines of a text of whole lines.
std::vector<std::string> LinesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size())
        throw std::invalid_argument("not whole lines: " + text);
    return lines;
}

// One argument for the interpreter, taken literally: single quotes for /bin/sh, double quotes
// for cmd.exe and the C runtime's split of the child's command line. The text holds no quote.
std::string Quoted(const std::string &text) {
    return Windows() ? "\"" + text + "\"" : "'" + text + "'";
}

// The test child, started by its full path. Not quoted on Windows: cmd.exe takes the quotes
// off a line that starts with one and holds more than two.
std::string Child(const std::string &arguments) {
    const std::string program =
        ExeFolder() + PerBuild<std::string>("app_test_child", "app_test_child.exe");
    if (Windows() && program.find_first_of(" &()[]{}^=;!'+,`~%") != std::string::npos)
        throw std::runtime_error("the test child's path needs quotes: " + program);
    return (Windows() ? program : Quoted(program)) + " " + arguments;
}

// `bytes` in the escapes of the test child: letters, digits and a few plain signs as they are,
// "\n" as \n, every other byte as \xHH.
std::string Escaped(const std::string &bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                   c == ' ' || c == '.' || c == '_' || c == '-') {
            text += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            text += hex;
        }
    }
    return text;
}

// Two commands one after the other, the second whatever the first gave.
// (cmd.exe: "&" right after the first, as echo would write a blank before it.)
std::string Then(const std::string &first, const std::string &second) {
    return first + PerBuild<std::string>("; ", "& ") + second;
}

} // namespace

#ifdef _WIN32
bool Windows() {
    return true;
}
#else
bool Windows() {
    return false;
}
#endif

// ---- Command lines --------------------------------------------------------------------------

AnsiString PrintLines(const std::string &out, const std::string &err) {
    std::vector<std::string> commands;
    if (Windows()) {
        for (const std::string &line : LinesOf(out))
            commands.push_back("echo " + line);
        for (const std::string &line : LinesOf(err))
            commands.push_back("echo " + line + ">&2");
    } else {
        std::string outText, errText;
        for (const std::string &line : LinesOf(out))
            outText += line + "\\n";
        for (const std::string &line : LinesOf(err))
            errText += line + "\\n";
        if (!outText.empty())
            commands.push_back("printf '" + outText + "'");
        if (!errText.empty())
            commands.push_back("printf '" + errText + "' >&2");
    }
    std::string line;
    for (const std::string &command : commands)
        line = line.empty() ? command : Then(line, command);
    return line;
}

AnsiString PrintWithoutLineBreak(const std::string &word) {
    // cmd.exe's echo always ends the line; "set /p" writes its prompt alone.
    return PerBuild<std::string>("printf " + word, "<nul set /p =" + word);
}

AnsiString WaitThenPrint(int ms, const std::string &word) {
    return Then(Child("sleep " + std::to_string(ms)), "echo " + word);
}

AnsiString WaitAMinute(const std::string &tag) {
    return Child("sleep 60000 " + tag);
}

AnsiString Count(int n, const std::string &err) {
    return Child("count " + std::to_string(n) + (err.empty() ? "" : " " + Quoted(Escaped(err))));
}

AnsiString Repeat(std::size_t n, char letter, const std::string &err) {
    return Child("repeat " + std::to_string(n) + " " + letter +
                 (err.empty() ? "" : " " + Quoted(Escaped(err))));
}

AnsiString WriteBytes(const std::string &out, const std::string &err) {
    return Child("bytes " + Quoted(Escaped(out)) + " " + Quoted(Escaped(err)));
}

AnsiString WriteToFile(const std::string &bytes, const std::string &fileName) {
    return PerBuild<std::string>("printf '%s' '" + bytes + "' > " + fileName,
                                 "<nul set /p =" + bytes + "> " + fileName);
}

AnsiString CountBytes(const std::string &payload) {
    return PerBuild<std::string>("printf '%s' '" + payload + "' | wc -c",
                                 Child("length " + payload));
}

std::size_t LongestPayload() {
    return PerBuild<std::size_t>(10 * 1024 * 1024, 8000 - Child("length ").size());
}

// ---- The interpreter and what it starts -----------------------------------------------------

std::vector<long> ProcessesNamedIn(const fs::path &pidFile) {
    std::ifstream in(pidFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Written whole once its line has ended.
    if (text.empty() || text.back() != '\n')
        return {};
    std::istringstream words(text);
    std::vector<long> ids;
    for (std::string word; words >> word;)
        if (word.find_first_not_of("0123456789") == std::string::npos)
            ids.push_back(std::stol(word));
    return ids;
}

#ifdef _WIN32

TBrokenInterpreter::TBrokenInterpreter() : FStandIn(fs::current_path() / "cmd.exe") {
    std::ofstream(FStandIn, std::ios::binary) << "no program";
    SetInterpreterProgramForTesting(FStandIn.string());
}

TBrokenInterpreter::~TBrokenInterpreter() {
    SetInterpreterProgramForTesting("");
    std::error_code ignored;
    fs::remove(FStandIn, ignored);
}

int TBrokenInterpreter::Code() const {
    return ERROR_BAD_EXE_FORMAT;
}

AnsiString LeaveAProgramBehind(const std::string &pidFile) {
    // The runner's test child of the Windows tests starts a sleeping copy of itself and writes
    // "pids SELF PARENT CHILD": itself, the cmd.exe that started it, and the sleeper.
    const std::string child = ExeFolder() + "..\\win\\win_test_child.exe";
    return "\"" + child + "\" tree > " + pidFile + "& echo never";
}

bool ProcessGone(long id) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

void EndProcess(long id) {
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id))) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

TDriveLine DriveLine(const fs::path &from) {
    // The first other drive there is; this process never went to it, so its current folder is
    // its root. The program lowers the line, and the system keeps the letter as it was given.
    const char own = static_cast<char>(std::toupper(from.string()[0]));
    const DWORD drives = ::GetLogicalDrives();
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        if (letter != own && (drives & (1u << (letter - 'A')))) {
            const std::string drive(1, static_cast<char>(std::tolower(letter)));
            return {drive + ":", fs::path(drive + ":\\")};
        }
    throw std::runtime_error("no other drive");
}

TUnreadableFile::TUnreadableFile(const fs::path &path) {
    const HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    FHandle = reinterpret_cast<std::intptr_t>(file);
    FAvailable = true;
}

TUnreadableFile::~TUnreadableFile() {
    if (FAvailable)
        ::CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

bool AskToEndFromOutside(TForm *form) {
    const LRESULT answer = ::SendMessageW(static_cast<HWND>(form->Handle()), WM_QUERYENDSESSION,
                                          0, ENDSESSION_LOGOFF);
    Application->ProcessMessages();
    return answer != FALSE;
}

int DiskFullCode() {
    return ERROR_DISK_FULL;
}

int FolderInTheWayCode() {
    return ERROR_ACCESS_DENIED;
}

#else

TBrokenInterpreter::TBrokenInterpreter() {
    SetInterpreterPath("/nonexistent/interpreter");
}

TBrokenInterpreter::~TBrokenInterpreter() {
    SetInterpreterPath("");
}

int TBrokenInterpreter::Code() const {
    return ENOENT;
}

AnsiString LeaveAProgramBehind(const std::string &pidFile) {
    return "setsid sleep 1000 & echo $! > " + pidFile + "; sleep 60; echo never";
}

bool ProcessGone(long id) {
    if (::kill(static_cast<pid_t>(id), 0) == -1 && errno == ESRCH)
        return true;
    // Ended and waiting to be reaped (by init, or by the program that took in the orphans below
    // it): nothing of it runs any more.
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

void EndProcess(long id) {
    ::kill(static_cast<pid_t>(id), SIGKILL);
}

TDriveLine DriveLine(const fs::path &from) {
    fs::create_directories(from / "D:");
    return {"D:", from / "D:"};
}

TUnreadableFile::TUnreadableFile(const fs::path &path) {
    if (!fs::exists("/proc/sys/vm/compact_memory"))
        return;
    fs::create_symlink("/proc/sys/vm/compact_memory", path);
    FAvailable = true;
}

TUnreadableFile::~TUnreadableFile() = default;

bool AskToEndFromOutside(TForm *form) {
    if (::raise(SIGTERM) != 0)
        return false;
    // The signal reaches the window through its event loop; the close is the answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (form->Visible() && std::chrono::steady_clock::now() < deadline)
        Application->ProcessMessages();
    return true;
}

int DiskFullCode() {
    return ENOSPC;
}

int FolderInTheWayCode() {
    return EISDIR;
}

#endif

} // namespace build
