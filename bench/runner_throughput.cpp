// How fast RunRedirected takes in a child's output, against the plainest possible capture: the
// same child started the same way, its standard output read with blocking 64 KiB reads into one
// string. Usage: bench_runner_throughput [MB] (default 50). The last line is `ratio=R`.
#include "console/ConsoleReDirect.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// Passed to posix_spawn so the child gets this process's environment.
extern char **environ;

namespace {

// An odd count, so Median takes the middle value. Each round starts both captures, so every
// command runs 14 children.
constexpr int kRounds = 7;
constexpr double kMiB = 1024.0 * 1024.0;

// Owns one descriptor; -1 means none held. Copying is deleted so no descriptor is closed twice,
// and Close may be called again safely.
struct TFd {
    int Fd = -1;
    TFd() = default;
    explicit TFd(int fd) : Fd(fd) {}
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd() { Close(); }
    void Close() {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
};

// Overwrites Fd without closing it, so both must hold -1 on entry. O_CLOEXEC keeps the ends out of
// the child; only the dup2 copies on 0, 1 and 2 reach it.
void MakePipe(TFd &read, TFd &write) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    read.Fd = fds[0];
    write.Fd = fds[1];
}

// The reference: `/bin/sh -c LINE` on three pipes in a process group of its own, exactly as the
// runner starts it, then nothing but blocking reads of standard output until end-of-file.
std::string PlainCapture(const std::string &commandLine) {
    TFd outRead, outWrite, inRead, inWrite, errRead, errWrite;
    MakePipe(outRead, outWrite);
    MakePipe(inRead, inWrite);
    MakePipe(errRead, errWrite);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.Fd, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Fd, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child's own pid its group id.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::string program = "/bin/sh", option = "-c", line = commandLine;
    // posix_spawn takes non-const char pointers, hence the mutable string copies.
    char *argv[] = {program.data(), option.data(), line.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("posix_spawn failed");
    // Until this process drops its copy of the write end, read never returns 0 and the loop below
    // would block forever. Closing inWrite gives the child end-of-file on its standard input.
    outWrite.Close();
    inRead.Close();
    inWrite.Close();
    errWrite.Close();

    std::string text;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // A read cut short by a signal (EINTR) is retried. Any other error ends the loop like
        // end-of-file.
        const ssize_t got = ::read(outRead.Fd, buffer.data(), buffer.size());
        if (got > 0)
            text.append(buffer.data(), static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

std::string RunnerCapture(const std::string &commandLine) {
    // Standard error is captured but dropped; only the output's size is checked.
    AnsiString output, error;
    RunRedirected(commandLine, output, error, {});
    return output;
}

// CPU time this process has used so far (the reader's own cost, the child's not included).
double OwnCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Joins seconds and microseconds, e.g. tv_sec 2 and tv_usec 500000 give 2.5.
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Expects a non-empty vector; here it always gets kRounds values, so with 7 it returns sorted
// index 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TResult {
    double RunnerMBs;
    double PlainMBs;
    double RunnerCpuMs;
    double PlainCpuMs;
    std::size_t Bytes;
    // Throughput over throughput: above 1 means the runner took in bytes faster.
    double Ratio() const { return RunnerMBs / PlainMBs; }
};

// Alternates the two captures so that both see the same state of the machine.
TResult Measure(const std::string &commandLine) {
    std::vector<double> runner, plain, runnerCpu, plainCpu;
    std::size_t bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        // which 0 is the runner, 1 the plain loop, so the runner always goes first in a round.
        for (int which = 0; which < 2; ++which) {
            const double cpuStart = OwnCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            const std::string text =
                which == 0 ? RunnerCapture(commandLine) : PlainCapture(commandLine);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            (which == 0 ? runnerCpu : plainCpu).push_back((OwnCpuSeconds() - cpuStart) * 1000);
            // The first capture sets the size; each later one, of either kind, must match it.
            if (bytes != 0 && text.size() != bytes) {
                std::fprintf(stderr, "captures differ in size: %zu and %zu\n", bytes, text.size());
                std::exit(1);
            }
            bytes = text.size();
            (which == 0 ? runner : plain)
                .push_back(static_cast<double>(bytes) / kMiB / took.count());
        }
    }
    return {Median(runner), Median(plain), Median(runnerCpu), Median(plainCpu), bytes};
}

void Print(const char *name, const TResult &r) {
    std::printf("%s, %.2f MB:\n  RunRedirected %7.1f MB/s (reader CPU %6.1f ms)\n"
                "  read loop     %7.1f MB/s (reader CPU %6.1f ms)\n  ratio %.2f\n",
                name, static_cast<double>(r.Bytes) / kMiB, r.RunnerMBs, r.RunnerCpuMs, r.PlainMBs,
                r.PlainCpuMs, r.Ratio());
}

} // namespace

int main(int argc, char **argv) {
    // strtol yields 0 for text that is not a number, which leads to the usage message.
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 50;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: %s [MB]\n", argv[0]);
        return 2;
    }
    std::printf("median of %d alternating rounds, MB = 2^20 bytes\n", kRounds);

    // Each line is 63 characters plus a newline, 64 bytes, so 50 MB gives exactly 819200 lines cut
    // by head at 52428800 bytes.
    const std::string bulk =
        "yes 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde | head -c " +
        std::to_string(megabytes * 1024 * 1024);
    const TResult bulkResult = Measure(bulk);
    Print("bulk (yes | head -c)", bulkResult);

    Print("short lines (seq 1 2000000)", Measure("seq 1 2000000"));
    // stdbuf -oL line-buffers seq, so each line arrives through its own write.
    Print("one write per line (stdbuf -oL seq 1 200000)", Measure("stdbuf -oL seq 1 200000"));

    // Only the bulk figure goes into the final line.
    std::printf("ratio=%.2f\n", bulkResult.Ratio());
    return 0;
}
