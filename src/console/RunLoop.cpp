// The run of one child, the same on every system: wait for the child's end, its output, the
// window or a stop; take what each stream holds, kept or handed over live; ask the child to end
// when the program ends or the caller stops the run, and force it a second later. The backend
// (ChildRun.h) only carries out each step with its system's calls.
#include "ChildRun.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace {

using Clock = std::chrono::steady_clock;

// Longest time the window goes without its messages being handled while a child runs.
constexpr int kWaitSliceMs = 500;
// How long a child asked to end has before it is made to. One policy on every system, whether
// or not the system can ask (a Windows job cannot: there asking is already forcing).
constexpr auto kEndGrace = std::chrono::seconds(1);
// How long after the request the run waits for a child that was made to end and is still there
// (under wine a program ended while it was still starting has been seen never to go): the run
// returns without it rather than hold the window for ever.
constexpr auto kGiveUpAfter = std::chrono::seconds(5);
// A drain that keeps finding data stops after this much, so that a child writing without pause
// still has its end noticed by the next wait.
constexpr std::size_t kDrainLimit = 4 * 1024 * 1024;
// Live, what a drain takes goes into the view before the next look at the stop: a smaller take
// keeps that look within a frame or two of the user's key.
constexpr std::size_t kLiveDrainLimit = 512 * 1024;

// Takes what `stream` holds. The pump runs before each look at it. While the child runs, the
// drain goes on as long as data keeps coming (up to `limit`); once the child has ended it takes
// only what was there at its first look, because a background program the child left holding
// the pipe could otherwise keep it here for ever. A stop the pump brought in (the user's key)
// ends the drain after one take, so that it is acted on at once however fast the child writes.
void Drain(TChildRun &child, TRunStream stream, std::size_t limit, bool childEnded,
           const TMessagePump &pump, const TRunControl *control) {
    std::size_t taken = 0;
    bool firstLook = true;
    for (;;) {
        if (pump)
            pump();
        if (taken > 0 && !childEnded && control && control->StopRequested())
            return;
        const std::size_t waiting = child.Waiting(stream);
        if (waiting == 0)
            return;
        if (childEnded && firstLook)
            limit = waiting;
        firstLook = false;
        const std::size_t got = child.Take(stream, limit - std::min(limit, taken));
        if (got == 0)
            return;
        taken += got;
        if (taken >= limit)
            return;
    }
}

// When the run asks its child to end and when it forces it: ask once (the program is ending or
// the caller stopped the run), force once the grace is over, and again at every look after that
// (a program the child was just starting may have escaped the first), give up after a while.
class TEndPolicy {
public:
    bool Asked() const { return FAsked; }

    // How long the next wait may last at `now`: not past the next moment the policy acts at (the
    // force, then the give-up). Rounded up to whole milliseconds, so that the wait never ends
    // just short of that moment and the next one waits a whole slice past it.
    int WaitMs(Clock::time_point now) const {
        if (!FAsked)
            return kWaitSliceMs;
        const Clock::time_point next =
            now < FForceAt ? FForceAt : FForceAt - kEndGrace + kGiveUpAfter;
        if (now >= next)
            return 0;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        return static_cast<int>(std::min<long long>(left, kWaitSliceMs));
    }

    // After each look at a child that has not ended, at `now`: true when the run is to be given
    // up.
    bool Act(TChildRun &child, bool endRequested, Clock::time_point now) {
        if (!FAsked) {
            if (endRequested) {
                FAsked = true;
                FForceAt = now + kEndGrace;
                child.AskToEnd();
            }
            return false;
        }
        if (now >= FForceAt)
            child.ForceEnd();
        return now >= FForceAt - kEndGrace + kGiveUpAfter;
    }

private:
    bool FAsked = false;
    Clock::time_point FForceAt;
};

} // namespace

TLoopEnd RunChildLoop(TChildRun &child, std::size_t drainLimit, const TMessagePump &pump,
                      const TRunControl *control, const TDrained &drained, const TRunClock &now) {
    TEndPolicy ending;
    TLoopEnd end;
    for (;;) {
        // A stop already acted on would wake every wait from then on: it is no longer watched.
        const std::intptr_t stop = control && !ending.Asked() ? control->StopHandle() : -1;
        // The end of the child decides, not the end of its pipes: a background program it
        // started may hold them open long after it has gone.
        const bool ended = child.Wait(ending.WaitMs(now()), stop);
        // The run took as long as its child, not as long as taking in what it left.
        if (ended)
            end.EndSeen = now();
        for (const TRunStream stream : {TRunStream::Output, TRunStream::Error}) {
            Drain(child, stream, drainLimit, ended, pump, control);
            if (drained)
                drained(stream);
        }
        if (ended) {
            end.Asked = ending.Asked();
            end.EndedByItself = !end.Asked;
            return end;
        }
        // The program is ending, or the caller stopped the run: a child that would go on (one that
        // never ends, or writes for ever) is ended with everything it started, so that neither a
        // close nor a stop waits for it.
        if (ending.Act(child, RunCancelled() || (control && control->StopRequested()), now())) {
            end.Asked = true;
            return end;
        }
    }
}

TRunEnd RunChild(const AnsiString &commandLine, TStreamTarget output, TStreamTarget error,
                 TOutputBudget &budget, const TMessagePump &pump, TRunControl *control) {
    // Live, each drain's take goes on to the caller at once instead of into the result.
    const bool live = control && control->OnOutput;
    AnsiString liveOutput, liveError;
    const TLiveOutput *sink = live ? &control->OnOutput : nullptr;
    TLiveStream outputLive(TRunStream::Output, sink);
    TLiveStream errorLive(TRunStream::Error, sink);
    TStreamCapture outputCapture(live ? TStreamTarget{liveOutput, output.LeftOut} : output, budget);
    TStreamCapture errorCapture(live ? TStreamTarget{liveError, error.LeftOut} : error, budget);

    TRunEnd end;
    end.Started = Clock::now();
    const std::unique_ptr<TChildRun> child =
        StartChildRun(commandLine, control, outputCapture, errorCapture, live);
    const auto deliver = [&](TRunStream stream) {
        if (stream == TRunStream::Output)
            outputLive.Deliver(liveOutput);
        else
            errorLive.Deliver(liveError);
    };
    const TLoopEnd loop = RunChildLoop(*child, live ? kLiveDrainLimit : kDrainLimit, pump, control,
                                       live ? TDrained(deliver) : TDrained(), &Clock::now);
    outputLive.Finish();
    errorLive.Finish();
    // What the child started in the background goes with it when the run was ended, including
    // what was left to this process when the child ended.
    child->Finish(loop.EndedByItself);
    if (loop.EndSeen) {
        end.Ended = *loop.EndSeen;
        end.EndedAt = std::chrono::system_clock::now() -
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(
                          Clock::now() - *loop.EndSeen);
    } else {
        end.Ended = Clock::now();
        end.EndedAt = std::chrono::system_clock::now();
    }
    end.How = child->Ended(end.Code);
    // A stop the run acted on; a child that ended by itself before that is not counted as
    // stopped, whatever was asked meanwhile.
    end.Stopped = control && control->StopRequested() && loop.Asked;
    return end;
}
