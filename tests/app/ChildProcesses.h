// The test child beside the window tests (RunChild.cpp) as a command line for the interpreter,
// and whether a process it left is gone, on either build.
#pragma once

#include "rtl/SysUtils.h"

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <fstream>
#include <sys/types.h>
#endif

#include <cerrno>
#include <cstdlib>

// The line that runs the test child with `args`. The child's folder (the test program's) is put
// on the search path first, once, so that the line is short and as a user would type it.
inline AnsiString ChildLine(const AnsiString &args) {
    static const bool onPath = [] {
        const AnsiString folder = ExeFolder();
#ifdef _WIN32
        char current[32767] = {};
        ::GetEnvironmentVariableA("PATH", current, sizeof current);
        return ::SetEnvironmentVariableA("PATH", (folder + ";" + current).c_str()) != FALSE;
#else
        const char *current = std::getenv("PATH");
        return ::setenv("PATH", (folder + ":" + (current ? current : "/usr/bin:/bin")).c_str(),
                        1) == 0;
#endif
    }();
    (void)onPath;
    return "app_run_child " + args;
}

// True when the process is gone: ended (a zombie nobody has reaped yet counts as ended) or
// never there.
inline bool ProcessGone(long pid) {
#ifdef _WIN32
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
#else
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
#endif
}

// Ends a process a test left behind when it failed.
inline void EndProcess(long pid) {
#ifdef _WIN32
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
#else
    ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
}
