// A child for the window tests that stop runs and show their output live, the same on both
// builds: the window runs it through the real interpreter (the shell on Linux, cmd.exe under
// wine). It writes straight to its standard handles, so that each write reaches the pipe at once,
// and it waits for files the test creates when it has seen what it waited for.
//   ready PIDFILE            says "ready", then leaves its number in PIDFILE and waits for ever
//   deaf PIDFILE             the same, ignoring the request to end (SIGTERM)
//   grandchild PIDFILE       starts a copy of itself waiting for ever in a session of its own,
//                            says "ready", leaves that copy's number in PIDFILE and waits
//   wait FILE                waits until FILE is there, then says "waited"
//   steps PREFIX             "out1" on standard output, waits for PREFIX1; "err1" on standard
//                            error, waits for PREFIX2; "out2" on standard output
//   split FILE               "abc" and the first byte of a two-byte character (UTF-8: of three
//                            bytes), waits for FILE, then the rest of the character and a line
//   twice FILE               "first", waits for FILE, "second"
//   halfbreak FILE           "one" and CR, waits for FILE, then LF, "two" and a line break (a
//                            CR LF written in two pieces)
//   progress FILE            "10%" after a CR, waits for FILE, then CR, "100%" and a line break
//   colour                   a title, gcc's red "error:", plain text and a 256-colour word, in
//                            escape sequences, and a line break
//   colourenv                the values of FORCE_COLOR and CLICOLOR_FORCE ("-" for none)
//   lonecr                   "abc" and a CR, nothing after
//   bulk N                   N letters "a" and no line break
//   lines N                  the numbers 1 to N, a line each
//   exit CODE                ends at once with the exit code CODE (0x... for hexadecimal): on
//                            Windows an exception status, as a program an exception ended has
// Line breaks are the system's own (CR LF on Windows), as its programs write them.
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

#ifdef _WIN32
const char *const kLineBreak = "\r\n";
// 日 in code page 932, the system's code page of the tests.
const char *const kCharacter = "\x93\xfa";
#else
const char *const kLineBreak = "\n";
const char *const kCharacter = "\xe6\x97\xa5";
#endif

enum TStream { Output, Error };

void Write(TStream stream, const std::string &text) {
#ifdef _WIN32
    const HANDLE h = ::GetStdHandle(stream == Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!::WriteFile(h, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                         nullptr))
            std::exit(3);
        done += written;
    }
#else
    const int fd = stream == Output ? 1 : 2;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            std::exit(3);
        done += static_cast<std::size_t>(n);
    }
#endif
}

void Line(TStream stream, const std::string &text) {
    Write(stream, text + kLineBreak);
}

long OwnId() {
#ifdef _WIN32
    return static_cast<long>(::GetCurrentProcessId());
#else
    return static_cast<long>(::getpid());
#endif
}

// The number, whole or not at all: written beside the file and renamed onto it.
void LeaveNumber(const std::string &file, long number) {
    const std::string part = file + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << number;
    }
    std::filesystem::rename(part, file);
}

void WaitForFile(const std::string &file) {
    // Not for ever: a test that failed before creating the file must not leave this behind.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            std::exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

[[noreturn]] void WaitForEver() {
    // Ten minutes stand for ever: the tests end it long before.
    std::this_thread::sleep_for(std::chrono::minutes(10));
    std::exit(0);
}

// A copy of this program waiting for ever, in a session of its own (Linux) or as a process of
// its own (Windows): it is not ended with the child's process group.
long StartWaitingCopy(const char *self) {
#ifdef _WIN32
    (void)self;
    char path[MAX_PATH];
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string line = std::string("\"") + path + "\" forever";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        std::exit(5);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return static_cast<long>(started.dwProcessId);
#else
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::execl(self, self, "forever", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (pid < 0)
        std::exit(5);
    return static_cast<long>(pid);
#endif
}

} // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string arg = argc > 2 ? argv[2] : "";
    if (mode == "forever") {
        WaitForEver();
    } else if (mode == "exit") {
        const unsigned long code = std::strtoul(arg.c_str(), nullptr, 0);
#ifdef _WIN32
        ::ExitProcess(static_cast<UINT>(code));
#else
        std::_Exit(static_cast<int>(code));
#endif
    } else if (mode == "ready" || mode == "deaf") {
#ifndef _WIN32
        if (mode == "deaf")
            std::signal(SIGTERM, SIG_IGN);
#endif
        Line(Output, "ready");
        LeaveNumber(arg, OwnId());
        WaitForEver();
    } else if (mode == "grandchild") {
        const long copy = StartWaitingCopy(argv[0]);
        Line(Output, "ready");
        LeaveNumber(arg, copy);
        WaitForEver();
    } else if (mode == "wait") {
        WaitForFile(arg);
        Line(Output, "waited");
    } else if (mode == "steps") {
        Line(Output, "out1");
        WaitForFile(arg + "1");
        Line(Error, "err1");
        WaitForFile(arg + "2");
        Line(Output, "out2");
    } else if (mode == "split") {
        const std::string character = kCharacter;
        Write(Output, "abc" + character.substr(0, 1));
        WaitForFile(arg);
        Write(Output, character.substr(1) + kLineBreak);
    } else if (mode == "twice") {
        Line(Output, "first");
        WaitForFile(arg);
        Line(Output, "second");
    } else if (mode == "halfbreak") {
        Write(Output, "one\r");
        WaitForFile(arg);
        Write(Output, std::string("\ntwo") + kLineBreak);
    } else if (mode == "progress") {
        Write(Output, "\r10%");
        WaitForFile(arg);
        Write(Output, std::string("\r100%") + kLineBreak);
    } else if (mode == "colour") {
        Write(Output, std::string("\x1b]0;title\x07\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K plain "
                                  "\x1b[38;5;21mblue\x1b[0m") +
                          kLineBreak);
    } else if (mode == "colourenv") {
        const char *force = std::getenv("FORCE_COLOR");
        const char *clicolor = std::getenv("CLICOLOR_FORCE");
        Line(Output, std::string("FORCE_COLOR=") + (force ? force : "-") +
                         " CLICOLOR_FORCE=" + (clicolor ? clicolor : "-"));
    } else if (mode == "errors") {
        // The error stream after a line of the output, with a CR LF cut in two between its
        // writes and a colour of its own asked for inside it.
        Line(Output, "out1");
        WaitForFile(arg + "1");
        Write(Error, "err1\r");
        WaitForFile(arg + "2");
        Write(Error, std::string("\nerr2 \x1b[32mgreen\x1b[39m back") + kLineBreak);
    } else if (mode == "lonecr") {
        Write(Output, "abc\r");
    } else if (mode == "bulk") {
        Write(Output, std::string(std::strtoul(arg.c_str(), nullptr, 10), 'a'));
    } else if (mode == "lines") {
        std::string text;
        const unsigned long n = std::strtoul(arg.c_str(), nullptr, 10);
        for (unsigned long i = 1; i <= n; ++i)
            text += std::to_string(i) + kLineBreak;
        Write(Output, text);
    } else {
        return 2;
    }
    return 0;
}
