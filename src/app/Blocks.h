// Each run of the interpreter as a block of the output view: where its typed line is, how and
// when it ended, and the words the user reads of that (beside the line, in the status bar). The
// view's text never holds any of it; the view tells the blocks where lines come and go.
#pragma once

#include "console/ConsoleReDirect.h"
#include "rtl/AnsiStrings.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

// ---- The words of a run's end (UTF-8, in the window's Japanese) ----

// A signal by its name ("SIGSEGV"), as Linux numbers them; "SIGRTMIN+n" for the real-time ones;
// empty for a number that names none.
AnsiString SignalName(std::uint32_t signal);
// The name of an exception status that ends a Windows program ("アクセス違反" for 0xC0000005);
// empty for a code that is none of the ones a user meets.
AnsiString ExceptionName(std::uint32_t code);

// How the run ended, short: "成功", "終了コード 3", "シグナル SIGSEGV", "0xC0000005 アクセス違反",
// "中止" when the user stopped it, "終了状態不明" when the system did not say.
AnsiString RunStatusText(const TRunEnd &end);
// How long it took: "120 ms" under a second, "1.2 秒" under a minute (tenths, cut, not rounded,
// so that 59.96 s never reads as a minute), then "2 分 5 秒".
AnsiString DurationText(std::chrono::steady_clock::duration duration);
// The time so far of a run going on, in whole seconds ("0 秒", "59 秒", "1 分 0 秒"): it ticks
// once a second.
AnsiString ElapsedText(std::chrono::steady_clock::duration elapsed);
// A time of day, "HH:MM:SS".
AnsiString TimeOfDayText(const std::tm &time);
// When the run ended, in local time, "HH:MM:SS".
AnsiString EndTimeText(std::chrono::system_clock::time_point endedAt);
// The status bar's words for a run that ended: "終了コード 3、1.2 秒、14:03:07 に終了".
AnsiString RunSummaryText(const TRunEnd &end);

// Whether a run's end is told of outside the window (a desktop notification, the taskbar): it
// lasted at least `notifyAfterSeconds` ([option] NotifyAfter; 0: never) and the window was not
// the active one when it ended.
bool NotifiesEnd(const TRunEnd &end, int notifyAfterSeconds, bool windowActive);

// ---- The blocks of the view ----

using TBlockId = std::uint64_t;

// What a block's mark in the margin tells, each drawn in a shape of its own.
enum class TBlockMark { Running, Success, Failure, Stopped };

struct TBlock {
    TBlockId Id = 0;
    // Lines of the view (0 the first): the typed line, the first line of what the run wrote,
    // and the prompt after it (-1 while the run goes on).
    int Line = 0;
    int OutputLine = 0;
    int PromptLine = -1;
    bool Running = true;
    // The end, once the run is over; while it goes on, End.Started is when it began.
    TRunEnd End;
};

TBlockMark MarkOf(const TBlock &block);
// The words beside the typed line: while the run goes on "実行中 5 秒" (the time at `now`); once
// it is over "終了コード 3  1.2 秒  14:03:07".
AnsiString AnnotationText(const TBlock &block, std::chrono::steady_clock::time_point now);

// The blocks of the view, in the order of their typed lines. Runs may nest (one started while
// another waits), so a block is finished by its id; a block the view dropped meanwhile (the
// view was cleared) is finished by nobody.
class TBlocks {
public:
    // A run begins: its typed line is `line`, what it writes starts at `outputLine`.
    TBlockId Start(int line, int outputLine, std::chrono::steady_clock::time_point started);
    // The run is over; its prompt is at `promptLine`. Null when the block is gone.
    const TBlock *Finish(TBlockId id, const TRunEnd &end, int promptLine);
    // The run never got to its end (its child could not start): it has no block.
    void Remove(TBlockId id);
    // The view was emptied.
    void Clear() { FBlocks.clear(); }

    // The view took `count` new lines: every line from `firstMoved` on moves down by that many
    // (`firstMoved` is the line after the one typed into, or that line itself when the text went
    // in at its start).
    void LinesInserted(int firstMoved, int count);
    // The view lost the `count` lines after `line` (joined into it): what was on them is now on
    // `line`, and the lines after them move up.
    void LinesRemoved(int line, int count);

    // The block whose typed line, output or prompt is on `line` (the innermost of nested runs);
    // null on a line of no block (the first prompt, a built-in command).
    const TBlock *At(int line) const;
    // The nearest typed line above or below `line`, for moving between commands.
    std::optional<int> PreviousTypedLine(int line) const;
    std::optional<int> NextTypedLine(int line) const;
    const TBlock *Find(TBlockId id) const;

    const std::vector<TBlock> &Items() const { return FBlocks; }
    bool AnyRunning() const;

private:
    TBlock *FindMutable(TBlockId id);
    std::vector<TBlock> FBlocks;
    TBlockId FNextId = 1;
};
