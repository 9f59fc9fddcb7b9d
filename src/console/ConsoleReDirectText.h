// What the runner backends share: how a stream's reads are kept (zero bytes dropped, as they
// would end the text early wherever it is shown as a C string; the run's limit applied and the
// rest counted), the event wait the application set, and whether the program has asked for the
// running child to be ended.
#pragma once

#include "ConsoleReDirect.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// One stream of a run as the shared code hands it to the runner backend: the text it fills as the
// run goes, and the count of what was left out.
struct TStreamTarget {
    AnsiString &Text;
    std::uint64_t &LeftOut;
};

// What is left of a run's limits, in bytes and in lines, shared by its two streams (on Windows
// their reader threads).
class TOutputBudget {
public:
    explicit TOutputBudget(std::uint64_t limit, std::uint64_t lineLimit = kNoOutputLimit)
        : FLeft(limit), FLinesLeft(lineLimit), FLimitsLines(lineLimit != kNoOutputLimit) {}
    // Takes up to `wanted` bytes of what is left; gives how many it took.
    std::uint64_t Take(std::uint64_t wanted);
    std::uint64_t Left() const { return FLeft.load(std::memory_order_relaxed); }
    // Of `text` (bytes Take granted), how much the lines left allow: whole lines, each taken
    // from them, and the start of a line whose end is still to come only while a line is left
    // for it. Once none is left, nothing more is kept of either stream.
    std::size_t TakeLines(std::string_view text);
    std::uint64_t LinesLeft() const { return FLinesLeft.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> FLeft;
    std::atomic<std::uint64_t> FLinesLeft;
    const bool FLimitsLines;
};

// One stream of a run. A read goes into the capture's own buffer, allocated once and never
// cleared (the read overwrites it), and Keep appends it to the text: one copy, as a plain read
// loop makes, plus a search for zero bytes that finds none in most output.
class TStreamCapture {
public:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    TStreamCapture(TStreamTarget target, TOutputBudget &budget);

    char *Buffer() { return FBuffer.get(); }
    // The text the capture fills, its count of what was left out, and the limit it keeps to: a
    // backend that reads on threads of its own keeps there through captures of its own.
    AnsiString &Text() { return FText; }
    std::uint64_t &LeftOut() { return FLeftOut; }
    TOutputBudget &Budget() { return FBudget; }
    // Keeps the first `size` bytes of Buffer(), zero bytes removed, as far as the budget goes;
    // what goes beyond it is counted as left out.
    void Keep(std::size_t size);

private:
    AnsiString &FText;
    std::uint64_t &FLeftOut;
    TOutputBudget &FBudget;
    std::unique_ptr<char[]> FBuffer;
};

// One stream's output on its way to a run's live output: what was read is handed on up to the
// end of its last whole character; the bytes of a character whose end has not been read yet are
// held back for the next piece (the view would show each half as a broken character).
class TLiveStream {
public:
    // `sink` may be null: nothing is handed on.
    TLiveStream(TRunStream stream, const TLiveOutput *sink) : FStream(stream), FSink(sink) {}
    // Hands on what `text` holds after the bytes held back from before, and empties it.
    void Deliver(AnsiString &text);
    // The run's end: what is held back goes as it is.
    void Finish();

private:
    TRunStream FStream;
    const TLiveOutput *FSink;
    AnsiString FHeld;
};

// The run itself (RunLoop.cpp), its streams kept within `budget`; with a control, stopped when it
// asks and its output handed over live when it takes it. Gives how the child ended.
TRunEnd RunChild(const AnsiString &commandLine, TStreamTarget output, TStreamTarget error,
                 TOutputBudget &budget, const TMessagePump &pump, TRunControl *control);

// The environment a child gets: `current` (the program's, each "NAME=value") with `additions`
// put in, each in place of a variable of the same name (the name's case ignored where the system
// ignores it) or at the end.
std::vector<AnsiString> ChildEnvironment(const std::vector<std::string_view> &current,
                                         const std::vector<AnsiString> &additions,
                                         bool namesIgnoreCase);

// The event wait set by SetDefaultEventWait (empty when none is set).
TEventWait DefaultEventWait();

// What the cancellation set by SetRunCancellation answers now (false when none is set).
bool RunCancelled();
