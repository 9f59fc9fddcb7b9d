// How fast RunRedirected takes in a child's output on Windows (run it under wine), against the
// plainest capture: the same child started the same way on the same pipes, its standard output
// read with blocking ReadFile calls until the pipe breaks. Two children of the real cmd.exe: a
// fast producer ("type" of a large file) and a line-by-line one (a "for" loop echoing a line per
// write). Then how soon a message to the window is handled while a silent child runs.
// Usage: bench_runner_throughput_win32.exe [MB] (default 8). Each "ratio=" is the runner's time
// over the read loop's; the last line is the larger of the two.
#include "PlainCaptureWin32.h"
#include "console/ConsoleReDirect.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr double kMiB = 1024.0 * 1024.0;
using Clock = std::chrono::steady_clock;

std::string RunnerCapture(const std::string &commandLine) {
    AnsiString output, error;
    RunRedirected(commandLine, output, error, {});
    return output;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TResult {
    double RunnerSeconds;
    double PlainSeconds;
    std::size_t Bytes;
    double Ratio() const { return RunnerSeconds / PlainSeconds; }
};

// Alternates the two captures so that both see the same state of the machine.
TResult Measure(const std::string &commandLine) {
    std::vector<double> runner, plain;
    std::size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            const auto start = Clock::now();
            const std::string text =
                which == 0 ? RunnerCapture(commandLine) : bench::PlainCapture(commandLine);
            const std::chrono::duration<double> took = Clock::now() - start;
            if (bytes != 0 && text.size() != bytes) {
                std::fprintf(stderr, "captures differ in size: %zu and %zu\n", bytes, text.size());
                std::exit(1);
            }
            bytes = text.size();
            (which == 0 ? runner : plain).push_back(took.count());
        }
    }
    return {Median(runner), Median(plain), bytes};
}

void Print(const char *name, const TResult &r) {
    std::printf("%s, %.2f MB:\n  RunRedirected %8.3f s (%6.1f MB/s)\n"
                "  ReadFile loop %8.3f s (%6.1f MB/s)\n  ratio=%.2f\n",
                name, static_cast<double>(r.Bytes) / kMiB, r.RunnerSeconds,
                static_cast<double>(r.Bytes) / kMiB / r.RunnerSeconds, r.PlainSeconds,
                static_cast<double>(r.Bytes) / kMiB / r.PlainSeconds, r.Ratio());
}

// Posts messages to this thread while a silent child runs and notes how long each waited until
// the runner's message pump took it.
void MessageLatency(const std::string &self) {
    const DWORD threadId = ::GetCurrentThreadId();
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists from here
    std::atomic<long long> postedAt{0};
    std::vector<double> waited;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        for (int i = 0; i < 8 && !done; ++i) {
            ::Sleep(170);
            postedAt = Clock::now().time_since_epoch().count();
            ::PostThreadMessageA(threadId, WM_APP, 0, 0);
        }
    });
    AnsiString output, error;
    RunRedirected("\"" + self + "\" --sleep 2000", output, error, [&] {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_APP)
                waited.push_back(
                    std::chrono::duration<double, std::milli>(
                        Clock::now() - Clock::time_point(Clock::duration(postedAt.load())))
                        .count());
    });
    done = true;
    poster.join();
    if (waited.empty()) {
        std::printf("message while a silent child runs: none handled\n");
        return;
    }
    std::printf("message while a silent child runs: handled after %.1f ms (median of %zu), at "
                "most %.1f ms; the wait slice is 500 ms\n",
                Median(waited), waited.size(), *std::max_element(waited.begin(), waited.end()));
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 2 && std::string(argv[1]) == "--sleep") {
        ::Sleep(std::strtoul(argv[2], nullptr, 10));
        return 0;
    }
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 8;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: %s [MB]\n", argv[0]);
        return 2;
    }

    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    const std::string file = std::string(folder) + "quellun-bench-type.txt";
    {
        std::string line = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcd\r\n";
        std::string text;
        while (text.size() < static_cast<std::size_t>(megabytes) * 1024 * 1024)
            text += line;
        const UniqueHandle out(::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ::WriteFile(out.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    std::printf("median of %d alternating rounds, MB = 2^20 bytes, ratio = the runner's time "
                "over the read loop's\n",
                kRounds);
    const TResult fast = Measure("cmd.exe /c type " + file);
    Print("fast producer (cmd /c type)", fast);
    const TResult lines = Measure("cmd.exe /c for /l %i in (1,1,20000) do @echo line %i");
    Print("line by line (cmd /c for /l ... do @echo, 20000 lines)", lines);
    ::DeleteFileA(file.c_str());

    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    MessageLatency(self);

    std::printf("ratio=%.2f\n", std::max(fast.Ratio(), lines.Ratio()));
    return 0;
}
