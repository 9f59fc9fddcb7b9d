// The plainest capture of a child's output on Windows, the reference the benchmarks hold the
// program against: three pipes and CreateProcessA as the runner makes them, then nothing but
// blocking ReadFile calls on standard output until every writer has gone.
#pragma once

#include "rtl/win32/UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline void MakePipe(UniqueHandle &read, UniqueHandle &write, bool childReads) {
    ::CreatePipe(read.Receive(), write.Receive(), nullptr, 0);
    UniqueHandle &childEnd = childReads ? read : write;
    HANDLE copy = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), childEnd.Release(), ::GetCurrentProcess(), &copy, 0,
                      TRUE, DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS);
    childEnd.Reset(copy);
}

// The child's standard output, whole. `extraFlags` adds creation flags: CREATE_NEW_CONSOLE
// gives the child the console of its own that the system gives the child of a window program
// (which has none to pass on), where this console program would otherwise pass on its own.
inline std::string PlainCapture(const std::string &commandLine, DWORD extraFlags = 0) {
    UniqueHandle outRead, outWrite, inRead, inWrite, errRead, errWrite;
    MakePipe(outRead, outWrite, false);
    MakePipe(inRead, inWrite, true);
    MakePipe(errRead, errWrite, false);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_MINIMIZE;
    startup.hStdInput = inRead.Get();
    startup.hStdOutput = outWrite.Get();
    startup.hStdError = errWrite.Get();
    std::string line = commandLine;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                          NORMAL_PRIORITY_CLASS | extraFlags, nullptr, nullptr, &startup,
                          &started)) {
        std::fprintf(stderr, "cannot start %s\n", commandLine.c_str());
        std::exit(1);
    }
    const UniqueHandle process(started.hProcess);
    UniqueHandle(started.hThread).Reset();
    outWrite.Reset();
    errWrite.Reset();
    inRead.Reset();
    inWrite.Reset();
    std::string text;
    std::vector<char> buffer(64 * 1024);
    DWORD got = 0;
    while (
        ::ReadFile(outRead.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
        text.append(buffer.data(), got);
    ::WaitForSingleObject(process.Get(), INFINITE);
    return text;
}

} // namespace bench
