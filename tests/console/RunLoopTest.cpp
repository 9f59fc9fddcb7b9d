// The run loop's stop policy, on a scripted child and a clock of the test's own: asked once, forced
// a second after asking and at every look after that, given up five seconds after asking; after
// the child's end only what was waiting is drained; a stop brought in during a flood of output is
// acted on after one take. Real children (RunnerContractTest.cpp) cannot show these moments: the
// system's scheduling blurs them, and a child that goes when forced hides the give-up.
#include "console/ChildRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double kNever = std::numeric_limits<double>::infinity();
// What a look costs on the test's clock: serving the window at each pump, and each take. Not
// whole milliseconds, as on a real machine.
constexpr double kPumpMs = 0.1;
constexpr double kTakeMs = 0.05;
constexpr std::size_t kDrainLimit = 4 * 1024 * 1024;

// What happened in a run, in order, with the test clock's time.
struct TEvent {
    enum TKind { Wait, Stop, Ask, Force, Take } Kind;
    double AtMs;
    TRunStream Stream = TRunStream::Output;
    std::size_t Bytes = 0;
    bool Ended = false; // a take after the child's end
};

struct TScript {
    const char *Name;
    double EndsByItselfAtMs; // kNever: only when made to
    double EndsAfterAskMs;   // kNever: deaf to the request
    bool EndsWhenForced;
    std::size_t OfferWhileRunning; // bytes each stream offers at every look (0: silent)
    std::size_t OfferAfterEnd;     // bytes each stream offers at every look once the child has
                                   // ended: a background program holding the pipes, never dry
    double StopAtMs;               // the user's stop, brought in by the pump (kNever: none)
};

// The child of a script, on the test's clock: it ends when the script says, offers what it says,
// and logs every call of the loop.
class TScriptedChild : public TChildRun {
public:
    TScriptedChild(const TScript &script, TRunControl &control)
        : FScript(script), FControl(control) {}

    double NowMs() const { return FNowMs; }
    Clock::time_point Now() const {
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ms(FNowMs)));
    }
    const std::vector<TEvent> &Events() const { return FEvents; }
    int LongestWaitMs() const { return FLongestWaitMs; }
    bool Finished() const { return FFinished; }

    // The pump: serves the window, and brings in the user's stop when its time has come.
    void Pump() {
        FNowMs += kPumpMs;
        if (FNowMs >= FScript.StopAtMs && !FControl.StopRequested()) {
            FEvents.push_back({TEvent::Stop, FNowMs});
            FControl.Stop();
        }
    }

    bool Wait(int timeoutMs, std::intptr_t stopHandle) override {
        FLongestWaitMs = std::max(FLongestWaitMs, timeoutMs);
        // Output waiting, or a stop watched and made, wakes the wait at once.
        if (!Ended() && FScript.OfferWhileRunning == 0 &&
            !(stopHandle != -1 && FControl.StopRequested()))
            FNowMs = std::min(FNowMs + timeoutMs, EndMs());
        FEvents.push_back({TEvent::Wait, FNowMs});
        FEndSeen = Ended();
        return FEndSeen;
    }
    // The streams change with the end the loop has seen: until then the child's own output, from
    // then on what a background program writes into the pipes.
    std::size_t Waiting(TRunStream) override {
        // A loop that would drain for ever is stopped here, and its takes show it.
        if (FTakes > 100000)
            return 0;
        return FEndSeen ? FScript.OfferAfterEnd : FScript.OfferWhileRunning;
    }
    std::size_t Take(TRunStream stream, std::size_t atMost) override {
        const std::size_t got = std::min(atMost, Waiting(stream));
        ++FTakes;
        FNowMs += kTakeMs;
        FEvents.push_back({TEvent::Take, FNowMs, stream, got, FEndSeen});
        return got;
    }
    void AskToEnd() override {
        FAskedAtMs = FNowMs;
        FEvents.push_back({TEvent::Ask, FNowMs});
    }
    void ForceEnd() override {
        if (!FForcedAtMs)
            FForcedAtMs = FNowMs;
        FEvents.push_back({TEvent::Force, FNowMs});
    }
    void Finish(bool) override { FFinished = true; }
    // How the child ended is RunChild's to ask, after the loop: the loop never does.
    TChildEnd Ended(std::uint32_t &) const override {
        ADD_FAILURE() << "the loop asked how the child ended";
        return TChildEnd::Unknown;
    }

private:
    double EndMs() const {
        double end = FScript.EndsByItselfAtMs;
        if (FAskedAtMs)
            end = std::min(end, *FAskedAtMs + FScript.EndsAfterAskMs);
        if (FForcedAtMs && FScript.EndsWhenForced)
            end = std::min(end, *FForcedAtMs);
        return end;
    }
    bool Ended() const { return FNowMs >= EndMs(); }

    const TScript &FScript;
    TRunControl &FControl;
    double FNowMs = 0;
    std::optional<double> FAskedAtMs, FForcedAtMs;
    std::vector<TEvent> FEvents;
    int FLongestWaitMs = 0;
    std::size_t FTakes = 0;
    bool FEndSeen = false;
    bool FFinished = false;
};

struct TRun {
    std::vector<TEvent> Events;
    bool EndedByItself;
    double ReturnedAtMs;
    int LongestWaitMs;
};

TRun RunScript(const TScript &script) {
    TRunControl control;
    TScriptedChild child(script, control);
    const bool endedByItself = RunChildLoop(
                                   child, kDrainLimit, [&] { child.Pump(); }, &control, nullptr,
                                   [&] { return child.Now(); })
                                   .EndedByItself;
    EXPECT_FALSE(child.Finished()) << "Finish is the caller's";
    return {child.Events(), endedByItself, child.NowMs(), child.LongestWaitMs()};
}

std::optional<double> FirstAt(const TRun &run, TEvent::TKind kind) {
    for (const TEvent &e : run.Events)
        if (e.Kind == kind)
            return e.AtMs;
    return std::nullopt;
}

// Forced a second after asking, not a second and a half: the wait before the force ends at its
// moment, not just short of it (the time left was cut to whole milliseconds, and a last wait of
// 0 ms waited a whole slice).
TEST(RunLoop, AChildDeafToTheRequestIsForcedOneSecondAfterIt) {
    const TScript scripts[] = {
        {"silent", kNever, kNever, true, 0, 0, 0},
        {"silent, stopped later", kNever, kNever, true, 0, 0, 777.7},
    };
    for (const TScript &script : scripts) {
        SCOPED_TRACE(script.Name);
        const TRun run = RunScript(script);
        const std::optional<double> asked = FirstAt(run, TEvent::Ask);
        const std::optional<double> forced = FirstAt(run, TEvent::Force);
        ASSERT_TRUE(asked && forced);
        EXPECT_GE(*forced - *asked, 1000.0);
        EXPECT_LT(*forced - *asked, 1001.0);
        // It goes when forced: the run is over at once.
        EXPECT_LT(run.ReturnedAtMs - *forced, 1.0);
        EXPECT_FALSE(run.EndedByItself);
        EXPECT_LE(run.LongestWaitMs, 500);
    }
}

// A child that ends when asked is never forced, however late in its grace it goes.
TEST(RunLoop, AChildThatEndsWhenAskedIsNeverForced) {
    const TScript scripts[] = {
        {"at once", kNever, 0, true, 0, 0, 0},
        {"after 300 ms", kNever, 300, true, 0, 0, 0},
        {"just within its second", kNever, 999.9, true, 0, 0, 0},
        {"while writing without pause", kNever, 200, true, 64 * 1024, 0, 50},
    };
    for (const TScript &script : scripts) {
        SCOPED_TRACE(script.Name);
        const TRun run = RunScript(script);
        const std::optional<double> asked = FirstAt(run, TEvent::Ask);
        ASSERT_TRUE(asked);
        EXPECT_FALSE(FirstAt(run, TEvent::Force));
        EXPECT_LT(run.ReturnedAtMs - *asked - script.EndsAfterAskMs, 1.0);
        EXPECT_FALSE(run.EndedByItself);
    }
}

// A child that outlives even the force (seen under wine: a program ended while it was still
// starting) is forced at every look from the first second on, and the run gives up on it five
// seconds after asking, not later.
TEST(RunLoop, AChildThatNeverGoesIsForcedAtEveryLookAndGivenUpAtFiveSeconds) {
    const TScript script = {"deaf and unkillable", kNever, kNever, false, 0, 0, 0};
    const TRun run = RunScript(script);
    const std::optional<double> asked = FirstAt(run, TEvent::Ask);
    const std::optional<double> forced = FirstAt(run, TEvent::Force);
    ASSERT_TRUE(asked && forced);
    EXPECT_GE(*forced - *asked, 1000.0);
    EXPECT_LT(*forced - *asked, 1001.0);
    EXPECT_GE(run.ReturnedAtMs - *asked, 5000.0);
    EXPECT_LT(run.ReturnedAtMs - *asked, 5002.0);
    // Every wait after the first force is followed by a force of its own.
    int waits = 0, forces = 0;
    for (const TEvent &e : run.Events) {
        if (e.AtMs <= *forced)
            continue;
        waits += e.Kind == TEvent::Wait;
        forces += e.Kind == TEvent::Force;
    }
    EXPECT_GT(waits, 0);
    EXPECT_EQ(forces, waits);
    EXPECT_FALSE(run.EndedByItself);
    EXPECT_LE(run.LongestWaitMs, 500);
}

// After the child's end each stream gives up what it held at the first look, and no more: a
// background program the child left writing into the pipes cannot hold the run.
TEST(RunLoop, AfterTheEndOnlyWhatWasWaitingIsDrained) {
    const TScript scripts[] = {
        {"silent until its end", 200.0, kNever, true, 0, 1000, kNever},
        {"writing until its end", 200.0, kNever, true, 4096, 1000, kNever},
    };
    for (const TScript &script : scripts) {
        SCOPED_TRACE(script.Name);
        const TRun run = RunScript(script);
        std::size_t afterEnd[2] = {0, 0};
        for (const TEvent &e : run.Events)
            if (e.Kind == TEvent::Take && e.Ended)
                afterEnd[e.Stream == TRunStream::Error] += e.Bytes;
        EXPECT_EQ(afterEnd[0], 1000u);
        EXPECT_EQ(afterEnd[1], 1000u);
        EXPECT_TRUE(run.EndedByItself);
        EXPECT_FALSE(FirstAt(run, TEvent::Ask));
        if (script.OfferWhileRunning == 0) {
            EXPECT_LT(run.ReturnedAtMs - 200.0, 1.0);
        }
    }
}

// A stop brought in by the pump in the middle of a flood ends each stream's drain after one take:
// the child is asked within a look of the user's key, not after 4 MB more of each stream.
TEST(RunLoop, AFloodIsStoppedAfterOneTake) {
    const TScript script = {"flood", kNever, 0, true, 64 * 1024, 0, 20.0};
    const TRun run = RunScript(script);
    const std::optional<double> stopped = FirstAt(run, TEvent::Stop);
    const std::optional<double> asked = FirstAt(run, TEvent::Ask);
    ASSERT_TRUE(stopped && asked);
    int takes[2] = {0, 0};
    for (const TEvent &e : run.Events)
        if (e.Kind == TEvent::Take && e.AtMs > *stopped && e.AtMs <= *asked)
            ++takes[e.Stream == TRunStream::Error];
    EXPECT_LE(takes[0], 1);
    EXPECT_LE(takes[1], 1);
    EXPECT_FALSE(FirstAt(run, TEvent::Force));
    EXPECT_FALSE(run.EndedByItself);
}

} // namespace
