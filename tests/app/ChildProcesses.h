// The test child beside the window tests (RunChild.cpp) as a command line for the interpreter,
// on either build.
#pragma once

#include "rtl/SysUtils.h"

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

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
