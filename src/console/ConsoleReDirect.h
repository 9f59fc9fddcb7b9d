// Runs one command line as a child process whose standard input, output and error are pipes,
// keeping the user interface alive while it waits, and hands back what the child wrote.
#pragma once

#include "rtl/AnsiStrings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Called before each look at a pipe, so that the window keeps handling its messages.
using TMessagePump = std::function<void()>;

// The pump RunRedirected uses when it is given none (the application installs its own).
void SetDefaultMessagePump(TMessagePump pump);

// Waits until one of `handles` is ready or `timeoutMs` has passed, handling the window's events
// as they come meanwhile. On POSIX the handles are descriptors, ready when they can be read (or
// are at their end). The POSIX runner waits through it when one is set (the application sets
// the window's own event loop), so that the window answers at once while a child runs; without
// one it waits in poll(). The Windows runner has the system's own wait for that
// (MsgWaitForMultipleObjects) and does not use it.
using TEventWait = std::function<void(const std::vector<std::intptr_t> &handles, int timeoutMs)>;
void SetDefaultEventWait(TEventWait wait);

// How a run's child ended, as far as the system tells.
enum class TChildEnd {
    // Not known: the child was not there to be waited for (the run gave it up, or someone else
    // reaped it).
    Unknown,
    // It ended with an exit status (POSIX: 0 to 255; Windows: its exit code, which is the
    // exception status when an exception ended it, 0xC0000005 and the like).
    Exited,
    // POSIX: a signal ended it.
    Signalled,
};

// The end of a run: how its child ended, whether the caller's stop ended it, and when.
struct TRunEnd {
    TChildEnd How = TChildEnd::Unknown;
    // The exit status or exit code (Exited), or the signal's number (Signalled).
    std::uint32_t Code = 0;
    // The run ended the child because TRunControl::Stop asked it to (How then tells what the
    // child made of that).
    bool Stopped = false;
    // The run's start and the moment its child's end was seen: the steady clock for how long it
    // took, the system's clock for the time of day it ended.
    std::chrono::steady_clock::time_point Started;
    std::chrono::steady_clock::time_point Ended;
    std::chrono::system_clock::time_point EndedAt;

    std::chrono::steady_clock::duration Duration() const { return Ended - Started; }
};

// What a run kept of what its child wrote, zero bytes removed, and how it ended.
struct TRunOutput {
    AnsiString Output;
    AnsiString Error;
    // Bytes the child wrote after the run's limit was reached: read (so that the child never
    // waits on a full pipe) and counted, not kept.
    std::uint64_t OutputLeftOut = 0;
    std::uint64_t ErrorLeftOut = 0;
    TRunEnd End;
};

// No limit on what a run keeps.
constexpr std::uint64_t kNoOutputLimit = UINT64_MAX;

// Runs `commandLine` through the system's interpreter start (Linux: `SHELL -c LINE` with the
// user's shell of the POSIX family, else `/bin/sh -c LINE`; Windows: CreateProcessA with the line
// as given) and returns when the child has ended, with
// everything it wrote to standard output in `output` and to standard error in `error`, zero
// bytes removed. Standard input is at end-of-file from the start. A child that cannot be
// started raises EOSError; both texts are then empty.
void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error);
void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error,
                   const TMessagePump &pump);
// The same, keeping at most `limit` bytes of the two streams together: each stream keeps what
// arrives while the limit is not reached, and counts the rest in `result`. Without a pump, the
// default one.
void RunRedirected(const AnsiString &commandLine, TRunOutput &result, std::uint64_t limit);
void RunRedirected(const AnsiString &commandLine, TRunOutput &result, std::uint64_t limit,
                   const TMessagePump &pump);

// Which of the child's streams a piece of its output comes from.
enum class TRunStream { Output, Error };

// Hands over what a run's child writes while the run goes on: each piece as the runner takes it
// in, zero bytes removed and the run's limit applied, the two streams in the order the runner
// found their output. A piece ends where a character ends (in the system's code page): the bytes
// of a character whose end has not been read yet wait for the next piece.
using TLiveOutput = std::function<void(TRunStream stream, std::string_view text)>;

// What the caller of one run can do while it goes on: ask it to stop, and take its output as it
// arrives. Made by the caller, one for each run, and alive until the run has returned.
class TRunControl {
public:
    TRunControl();
    ~TRunControl();
    TRunControl(const TRunControl &) = delete;
    TRunControl &operator=(const TRunControl &) = delete;

    // Asks the run to end its child with everything the child started, as the program's end
    // does: asked at once, made to a second later (POSIX: SIGTERM, then SIGKILL; Windows: the
    // job object is ended both times, as a job cannot be asked). The run's wait wakes for it at
    // once; the run then returns as any run does, with what was written so far.
    // Safe from any thread.
    void Stop();
    bool StopRequested() const { return FStopRequested.load(); }

    // When set, what the child writes goes here as it arrives (TLiveOutput) instead of into the
    // result's texts, which stay empty; what goes beyond the run's limit is counted there as ever.
    TLiveOutput OnOutput;

    // At most this many lines of the two streams together are kept, beside the run's limit in
    // bytes: whole lines as they arrive, the rest counted as left out like the bytes beyond that
    // limit (a child writing millions of short lines costs whoever shows them by the line, and
    // what would be dropped later is not kept meanwhile).
    std::uint64_t LineLimit = kNoOutputLimit;

    // When set, the program the command line starts, by its full path, whatever the line's first
    // word finds (Windows: the application name of CreateProcessA, so that the system's cmd.exe
    // runs and never one in the current folder; the line itself is handed over unchanged). The
    // POSIX runner starts the shell by its absolute path already and does not use it.
    AnsiString Program;

    // Variables the child's environment holds beside the program's own, each "NAME=value"; a
    // variable of the program's of the same name gives way to it (FORCE_COLOR=1 asks many
    // programs for their colours though their output is no terminal).
    std::vector<AnsiString> Environment;

    // Backend: what the run's wait watches for Stop (POSIX: a descriptor that can be read once
    // Stop was called; Windows: an event that Stop signals).
    std::intptr_t StopHandle() const { return FStopHandle; }

private:
    std::atomic<bool> FStopRequested{false};
    std::intptr_t FStopHandle = -1;
};

// A run with its own control, the default pump serving the window meanwhile.
void RunRedirected(const AnsiString &commandLine, TRunOutput &result, std::uint64_t limit,
                   TRunControl &control);

// Asked during a run, after each look at the pipes. When it answers true (the program is
// ending), the child and everything it started are asked to end (and made to, a second later),
// and the run returns with what they had written. Without it a run lasts as long as its child.
using TRunCancelled = std::function<bool()>;
void SetRunCancellation(TRunCancelled cancelled);
