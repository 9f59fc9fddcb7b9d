// A run whose pipe reader cannot find memory for what the child wrote (as a 32-bit program can
// run out of address space on a large output): the reader's thread must not end the program
// (an exception leaving a thread's function calls std::terminate); the run ends its child with
// everything it started and raises an error the user reads. The failure is made real here: while
// the test asks, every allocation outside the test's own thread fails, as the readers' do.
#include "console/ConsoleReDirect.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <set>

namespace {

std::atomic<bool> failOtherThreads{false};
std::atomic<DWORD> testThread{0};

} // namespace

void *operator new(std::size_t size) {
    if (failOtherThreads && ::GetCurrentThreadId() != testThread)
        throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept {
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A copy of the test child under a name of this test's own, so that the children of tests
// running beside it are not counted.
const char *const kChildName = "reader_failure_child.exe";

AnsiString Child(const AnsiString &args) {
    return "cmd.exe /c \"\"" + ExeFolder() + kChildName + "\" " + args + "\"";
}

// The test children running now.
std::set<DWORD> Children() {
    std::set<DWORD> pids;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, L"reader_failure_child.exe") == 0)
            pids.insert(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return pids;
}

// Waits up to ten seconds for the test children to be gone.
bool ChildrenGone() {
    const ULONGLONG end = ::GetTickCount64() + 10000;
    while (!Children().empty()) {
        if (::GetTickCount64() > end)
            return false;
        ::Sleep(20);
    }
    return true;
}

TEST(ReaderFailure, EndsTheRunAndItsChildWithAnErrorTheUserReads) {
    ASSERT_TRUE(::CopyFileA((ExeFolder() + "win_test_child.exe").c_str(),
                            (ExeFolder() + kChildName).c_str(), FALSE));
    ASSERT_TRUE(Children().empty());
    testThread = ::GetCurrentThreadId();
    // The child writes a line and waits for a program it started (a minute's sleeper), which
    // holds the pipes too: only an ended run ends them early.
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "in blocks");
        TRunOutput result;
        TRunControl control;
        if (live)
            control.OnOutput = [](TRunStream, std::string_view) {};
        failOtherThreads = true;
        try {
            RunRedirected(Child("tree"), result, kNoOutputLimit, control);
            failOtherThreads = false;
            ADD_FAILURE() << "the run ended without an error";
        } catch (const Exception &e) {
            failOtherThreads = false;
            EXPECT_EQ(e.Message(), "子プロセスの出力を保持するメモリが足りません");
        }
        EXPECT_TRUE(ChildrenGone());
    }
    // Runs go on as ever afterwards.
    TRunOutput result;
    TRunControl control;
    RunRedirected(Child("args one"), result, kNoOutputLimit, control);
    EXPECT_EQ(result.Output, "one\r\n");
}

} // namespace
