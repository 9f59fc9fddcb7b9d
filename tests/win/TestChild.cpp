// A child for the runner's tests under wine, started through cmd.exe: it writes what a test
// asks for straight to its standard handles (no C runtime buffering), reads its input, or
// starts a program of its own.
//   write OUT ERR     OUT bytes to standard output and ERR to standard error, interleaved
//   zeros             text with zero bytes on both streams
//   stdin             reads its input to the end and says how it ended
//   sleep MS          waits
//   tree              starts "sleep" as a child of its own, says "pids SELF PARENT CHILD",
//                     and waits for it
//   background        the same, but ends at once and leaves its child holding the pipes
//   args ...          writes each further argument on a line of its own, as the C runtime
//                     split the command line
//   exit CODE         ends with the exit code CODE (0x... for hexadecimal), as a program that
//                     an exception ended has its exception status for exit code
//   raise CODE        raises the exception CODE and leaves it unhandled
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "ChildPattern.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Write(DWORD which, const std::string &text) {
    const HANDLE out = ::GetStdHandle(which);
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!::WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                         nullptr))
            std::exit(3);
        done += written;
    }
}

DWORD ParentProcessId() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = ::Process32First(snapshot, &entry); more;
         more = ::Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == ::GetCurrentProcessId())
            parent = entry.th32ParentProcessID;
    ::CloseHandle(snapshot);
    return parent;
}

// Starts this program again with "sleep 60000"; its handles are inherited, the pipes among them.
PROCESS_INFORMATION StartSleeper() {
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\" sleep 60000";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &started))
        std::exit(4);
    return started;
}

// The last handler's answer that ends the program with the exception's status as its exit code
// (a function of the system's calling convention: a lambda converts to none on 32-bit Windows).
LONG WINAPI EndWithTheStatus(EXCEPTION_POINTERS *) {
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc > 3) {
        const std::size_t out = std::strtoul(argv[2], nullptr, 10);
        const std::size_t err = std::strtoul(argv[3], nullptr, 10);
        const std::size_t chunk = 50000;
        for (std::size_t o = 0, e = 0; o < out || e < err;) {
            const std::size_t n = std::min(chunk, out - o);
            Write(STD_OUTPUT_HANDLE, ChildPattern(o, n, 'a'));
            o += n;
            const std::size_t m = std::min(chunk / 3, err - e);
            Write(STD_ERROR_HANDLE, ChildPattern(e, m, 'A'));
            e += m;
        }
    } else if (mode == "zeros") {
        Write(STD_OUTPUT_HANDLE, std::string("a\0b\0\0c\r\n", 8));
        Write(STD_ERROR_HANDLE, std::string("one\0two", 7));
    } else if (mode == "stdin") {
        char buffer[256];
        DWORD got = 0;
        std::size_t total = 0;
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
               got > 0)
            total += got;
        Write(STD_OUTPUT_HANDLE, "end of input after " + std::to_string(total) + " bytes\r\n");
    } else if (mode == "sleep" && argc > 2) {
        ::Sleep(std::strtoul(argv[2], nullptr, 10));
    } else if (mode == "tree" || mode == "background") {
        const PROCESS_INFORMATION child = StartSleeper();
        Write(STD_OUTPUT_HANDLE, "pids " + std::to_string(::GetCurrentProcessId()) + " " +
                                     std::to_string(ParentProcessId()) + " " +
                                     std::to_string(child.dwProcessId) + "\r\n");
        if (mode == "tree")
            ::WaitForSingleObject(child.hProcess, INFINITE);
    } else if (mode == "exit" && argc > 2) {
        ::ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)));
    } else if (mode == "raise" && argc > 2) {
        // The system's last handler ends the program with the exception's status as its exit
        // code; without the filter's answer wine would start its debugger and wait.
        ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        ::SetUnhandledExceptionFilter(EndWithTheStatus);
        ::RaiseException(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0)),
                         EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else if (mode == "args") {
        for (int i = 2; i < argc; ++i)
            Write(STD_OUTPUT_HANDLE, std::string(argv[i]) + "\r\n");
    } else {
        return 2;
    }
    return 0;
}
