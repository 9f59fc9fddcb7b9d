// What a runner backend gives the run loop (RunLoop.cpp): a child started on three pipes, and the
// few things the loop asks of it. Everything the loop decides (how long to wait, how much to take
// at a look, when to ask the child to end and when to force it, when the run is over) is the
// loop's; a backend only turns each call into its system's.
#pragma once

#include "ConsoleReDirect.h"
#include "ConsoleReDirectText.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TChildRun {
public:
    virtual ~TChildRun() = default;

    // Waits at most `timeoutMs` for any of: the child has ended, a stream has output to take, the
    // window has an event (handled meanwhile where the system's wait does that), or `stopHandle`
    // (TRunControl::StopHandle; -1 for none) is signalled. True once the child has ended; from
    // then on a stream offers only what it held at that moment and what came with it.
    virtual bool Wait(int timeoutMs, std::intptr_t stopHandle) = 0;

    // How many bytes `stream` offers now without waiting (0: nothing, or at its end).
    virtual std::size_t Waiting(TRunStream stream) = 0;

    // Takes up to `atMost` bytes (at least one when Waiting said so) of what `stream` offers now
    // into the stream's capture; gives how many were taken from the child (0: nothing was there).
    virtual std::size_t Take(TRunStream stream, std::size_t atMost) = 0;

    // Asks the child and everything it started to end.
    virtual void AskToEnd() = 0;
    // Makes the child and everything it started end, now.
    virtual void ForceEnd() = 0;

    // The run is over. `endedByItself`: the child ended without being asked, so what it left
    // running in the background is the user's and stays; else everything is ended. The child is
    // reaped (as far as the system lets a run wait for it).
    virtual void Finish(bool endedByItself) = 0;

    // How the child ended (Exited or Signalled), once Finish has been called; Unknown when the
    // system no longer tells (the child is still there, or was reaped elsewhere).
    virtual TChildEnd Ended(std::uint32_t &code) const = 0;
};

// Starts `commandLine` on three pipes: its input at end-of-file from the start, its output and
// error taken through the two captures (which outlive the child run). Raises EOSError when the
// child cannot be started. The child run's destructor, when Finish was not called (the run was
// left by an exception), ends everything the child started.
std::unique_ptr<TChildRun> StartChildRun(const AnsiString &commandLine, const TRunControl *control,
                                         TStreamCapture &output, TStreamCapture &error, bool live);

// The clock the run loop reads its moments from: the steady clock in a run, a test's own in the
// loop's tests.
using TRunClock = std::function<std::chrono::steady_clock::time_point()>;
// Called after each drain of a stream (RunChild hands live output on there).
using TDrained = std::function<void(TRunStream stream)>;

// The loop of RunChild on a child already started: waits for its end, its output, the window or
// a stop; drains each stream (at most `drainLimit` bytes at a look while the child runs; once it
// has ended, what was waiting at the first look); asks the child to end when the program ends or
// `control` stops the run, forces it a second later and at every look after that, and gives up
// five seconds after asking. Finish is left to the caller.
struct TLoopEnd {
    // The child ended without being asked (RunChild hands that to Finish).
    bool EndedByItself = false;
    // The loop asked the child to end (the program's end or a stop); false when it ended first.
    bool Asked = false;
    // When the child's end was seen (before what it left was taken in); none when the loop gave
    // up on a child that was still there.
    std::optional<std::chrono::steady_clock::time_point> EndSeen;
};
TLoopEnd RunChildLoop(TChildRun &child, std::size_t drainLimit, const TMessagePump &pump,
                      const TRunControl *control, const TDrained &drained, const TRunClock &now);
