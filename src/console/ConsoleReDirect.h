// Runs one command line as a child process whose standard input, output and error are pipes,
// keeping the user interface alive while it waits, and hands back what the child wrote.
#pragma once

#include "rtl/AnsiStrings.h"

#include <cstdint>
#include <functional>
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

// What a run kept of what its child wrote, zero bytes removed.
struct TRunOutput {
    AnsiString Output;
    AnsiString Error;
    // Bytes the child wrote after the run's limit was reached: read (so that the child never
    // waits on a full pipe) and counted, not kept.
    std::uint64_t OutputLeftOut = 0;
    std::uint64_t ErrorLeftOut = 0;
};

// No limit on what a run keeps.
constexpr std::uint64_t kNoOutputLimit = UINT64_MAX;

// Runs `commandLine` through the system's interpreter start (Linux: `/bin/sh -c LINE`;
// Windows: CreateProcessA with the line as given) and returns when the child has ended, with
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

// Asked during a run, after each look at the pipes. When it answers true (the program is
// ending), the child and everything it started are asked to end (and made to, a second later),
// and the run returns with what they had written. Without it a run lasts as long as its child.
using TRunCancelled = std::function<bool()>;
void SetRunCancellation(TRunCancelled cancelled);
