// The parts of the runner that are the same on every system: the default message pump and event
// wait, and how what a child wrote is kept (zero bytes removed, the run's limit applied).
#include "ConsoleReDirect.h"

#include "ConsoleReDirectText.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

TMessagePump &DefaultMessagePump() {
    static TMessagePump pump;
    return pump;
}

TEventWait &EventWait() {
    static TEventWait wait;
    return wait;
}

TRunCancelled &RunCancellation() {
    static TRunCancelled cancelled;
    return cancelled;
}

} // namespace

void SetRunCancellation(TRunCancelled cancelled) {
    RunCancellation() = std::move(cancelled);
}

bool RunCancelled() {
    const TRunCancelled &cancelled = RunCancellation();
    return cancelled && cancelled();
}

void SetDefaultMessagePump(TMessagePump pump) {
    DefaultMessagePump() = std::move(pump);
}

void SetDefaultEventWait(TEventWait wait) {
    EventWait() = std::move(wait);
}

TEventWait DefaultEventWait() {
    return EventWait();
}

namespace {

// The run, with a failure to find memory for what the child wrote told in words the user reads
// (a 32-bit program can run out of address space on a large output); the child has been ended
// with everything it started by then, as on any failure of a run.
TRunEnd RunChildReported(const AnsiString &commandLine, TStreamTarget output, TStreamTarget error,
                         TOutputBudget &budget, const TMessagePump &pump, TRunControl *control) {
    try {
        return RunChild(commandLine, output, error, budget, pump, control);
    } catch (const std::bad_alloc &) {
        throw Exception("子プロセスの出力を保持するメモリが足りません");
    }
}

} // namespace

void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error) {
    // A copy, so that a pump which installs another default pump during a nested run does not
    // pull the function out from under the run that is calling it.
    const TMessagePump pump = DefaultMessagePump();
    RunRedirected(commandLine, output, error, pump);
}

void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error,
                   const TMessagePump &pump) {
    output.clear();
    error.clear();
    std::uint64_t outputLeftOut = 0, errorLeftOut = 0;
    TOutputBudget budget(kNoOutputLimit);
    RunChildReported(commandLine, {output, outputLeftOut}, {error, errorLeftOut}, budget, pump,
                     nullptr);
}

void RunRedirected(const AnsiString &commandLine, TRunOutput &result, std::uint64_t limit,
                   const TMessagePump &pump) {
    result.Output.clear();
    result.Error.clear();
    result.OutputLeftOut = result.ErrorLeftOut = 0;
    result.End = {};
    TOutputBudget budget(limit);
    result.End = RunChildReported(commandLine, {result.Output, result.OutputLeftOut},
                                  {result.Error, result.ErrorLeftOut}, budget, pump, nullptr);
}

void RunRedirected(const AnsiString &commandLine, TRunOutput &result, std::uint64_t limit,
                   TRunControl &control) {
    // A copy, for the same reason as above.
    const TMessagePump pump = DefaultMessagePump();
    result.Output.clear();
    result.Error.clear();
    result.OutputLeftOut = result.ErrorLeftOut = 0;
    result.End = {};
    TOutputBudget budget(limit, control.LineLimit);
    result.End = RunChildReported(commandLine, {result.Output, result.OutputLeftOut},
                                  {result.Error, result.ErrorLeftOut}, budget, pump, &control);
}

std::vector<AnsiString> ChildEnvironment(const std::vector<std::string_view> &current,
                                         const std::vector<AnsiString> &additions,
                                         bool namesIgnoreCase) {
    const auto nameOf = [](std::string_view entry) {
        // A name may start with "=" (Windows keeps a drive's folder as "=C:=C:\\").
        return entry.substr(0, entry.find('=', 1));
    };
    const auto sameName = [namesIgnoreCase](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (namesIgnoreCase) {
                x = static_cast<char>(x >= 'a' && x <= 'z' ? x - 'a' + 'A' : x);
                y = static_cast<char>(y >= 'a' && y <= 'z' ? y - 'a' + 'A' : y);
            }
            if (x != y)
                return false;
        }
        return true;
    };
    std::vector<AnsiString> result(current.begin(), current.end());
    for (const AnsiString &addition : additions) {
        const std::string_view name = nameOf(addition);
        const auto found = std::find_if(result.begin(), result.end(), [&](const AnsiString &e) {
            return sameName(nameOf(e), name);
        });
        if (found != result.end())
            *found = addition;
        else
            result.push_back(addition);
    }
    return result;
}

void TLiveStream::Deliver(AnsiString &text) {
    if (text.empty())
        return;
    if (!FHeld.empty()) {
        text.insert(0, FHeld);
        FHeld.clear();
    }
    const std::size_t whole = WholeCharactersLength(text);
    FHeld.assign(text, whole);
    text.resize(whole);
    if (!text.empty() && FSink && *FSink)
        (*FSink)(FStream, text);
    text.clear();
}

void TLiveStream::Finish() {
    if (!FHeld.empty() && FSink && *FSink)
        (*FSink)(FStream, FHeld);
    FHeld.clear();
}

void RunRedirected(const AnsiString &commandLine, TRunOutput &result, std::uint64_t limit) {
    // A copy, for the same reason as above.
    const TMessagePump pump = DefaultMessagePump();
    RunRedirected(commandLine, result, limit, pump);
}

std::uint64_t TOutputBudget::Take(std::uint64_t wanted) {
    std::uint64_t left = FLeft.load(std::memory_order_relaxed);
    std::uint64_t taken;
    do
        taken = std::min(left, wanted);
    while (taken != 0 &&
           !FLeft.compare_exchange_weak(left, left - taken, std::memory_order_relaxed));
    return taken;
}

std::size_t TOutputBudget::TakeLines(std::string_view text) {
    if (!FLimitsLines || text.empty())
        return text.size();
    // Once the lines are all taken nothing more is kept, and a child writing on is not counted.
    if (FLinesLeft.load(std::memory_order_relaxed) == 0)
        return 0;
    const auto breaks = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    std::uint64_t left = FLinesLeft.load(std::memory_order_relaxed);
    std::uint64_t taken;
    do
        taken = std::min(left, breaks);
    while (taken != 0 &&
           !FLinesLeft.compare_exchange_weak(left, left - taken, std::memory_order_relaxed));
    if (taken == breaks && left > taken)
        return text.size();
    // The cut: just after the last line break taken.
    std::size_t end = 0;
    for (std::uint64_t i = 0; i < taken; ++i)
        end = text.find('\n', end) + 1;
    return end;
}

TStreamCapture::TStreamCapture(TStreamTarget target, TOutputBudget &budget)
    : FText(target.Text), FLeftOut(target.LeftOut), FBudget(budget),
      FBuffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

void TStreamCapture::Keep(std::size_t size) {
    char *data = FBuffer.get();
    // Most output holds no zero byte at all; memchr finds that out far faster than a
    // byte-by-byte compaction would.
    if (std::memchr(data, 0, size) != nullptr)
        size = static_cast<std::size_t>(std::remove(data, data + size, '\0') - data);
    const std::size_t kept =
        FBudget.TakeLines({data, static_cast<std::size_t>(FBudget.Take(size))});
    // A large text outgrowing its room is copied whole into a new one twice its size: tens of
    // megabytes copied in one go, a pause of the window of tens of milliseconds. Past the first
    // megabyte, room for what the limit still allows (up to kRoomAtOnce) is made at once; the
    // memory not yet written to is only reserved, not used.
    constexpr std::size_t kGrowAtOnceFrom = 1024 * 1024;
    constexpr std::uint64_t kRoomAtOnce = 64 * 1024 * 1024;
    if (FText.size() + kept > FText.capacity() && FText.size() >= kGrowAtOnceFrom)
        FText.reserve(FText.size() + kept +
                      static_cast<std::size_t>(std::min(FBudget.Left(), kRoomAtOnce)));
    FText.append(data, kept);
    FLeftOut += size - kept;
}
