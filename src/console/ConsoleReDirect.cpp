// The parts of the runner that are the same on every system: the default message pump and the
// removal of zero bytes from what a child wrote.
#include "ConsoleReDirect.h"

#include "ConsoleReDirectText.h"

#include <algorithm>
#include <cstring>

namespace {

TMessagePump &DefaultMessagePump() {
    static TMessagePump pump;
    return pump;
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

void RunRedirected(const AnsiString &commandLine, AnsiString &output, AnsiString &error) {
    // A copy, so that a pump which installs another default pump during a nested run does not
    // pull the function out from under the run that is calling it.
    const TMessagePump pump = DefaultMessagePump();
    RunRedirected(commandLine, output, error, pump);
}

void RemoveZeroBytesFrom(AnsiString &text, std::size_t from) {
    if (from >= text.size())
        return;
    // Most output holds no zero byte at all; memchr finds that out far faster than a
    // byte-by-byte compaction would.
    const char *start = text.data() + from;
    if (std::memchr(start, 0, text.size() - from) == nullptr)
        return;
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(from);
    text.erase(std::remove(first, text.end(), '\0'), text.end());
}
