// Runs one command line as a child process whose standard input, output and error are pipes,
// keeping the user interface alive while it waits, and hands back what the child wrote.
#pragma once

#include "rtl/AnsiStrings.h"

#include <functional>

// Called before each look at a pipe, so that the window keeps handling its messages.
using TMessagePump = std::function<void()>;

// The pump RunRedirected uses when it is given none (the application installs its own).
void SetDefaultMessagePump(TMessagePump pump);

// Runs `commandLine` through the system's interpreter start (Linux: `/bin/sh -c LINE`;
// Windows: CreateProcessA with the line as given) and returns when the child has ended, with
// everything it wrote to standard output in `output` and to standard error in `error`, zero
// bytes removed. Standard input is at end-of-file from the start. A child that cannot be
// started raises EOSError; both texts are then empty.
void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error);
void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error,
                   const TMessagePump &pump);

// Asked during a run, after each look at the pipes. When it answers true (the program is
// ending), the child and everything it started are asked to end (and made to, a second later),
// and the run returns with what they had written. Without it a run lasts as long as its child.
using TRunCancelled = std::function<bool()>;
void SetRunCancellation(TRunCancelled cancelled);
