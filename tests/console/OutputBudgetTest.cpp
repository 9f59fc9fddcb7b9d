// The line limit of a run (TOutputBudget::TakeLines): whole lines are kept while lines are left,
// the start of a line whose end is still to come only while a line is left for it, and nothing
// once none is left. A line ends with LF (CR LF ends one once, by its LF; a CR alone ends none).
#include "console/ConsoleReDirectText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

struct TPiece {
    std::string_view Text;
    std::size_t Kept;
};

struct TCase {
    const char *Name;
    std::uint64_t LinesLeft;
    std::vector<TPiece> Pieces; // taken in turn
    std::uint64_t LinesLeftAfter;
};

TEST(OutputBudget, TakeLinesKeepsWholeLinesWhileLinesAreLeft) {
    const TCase cases[] = {
        {"no line limit", kNoOutputLimit, {{"a\nb\nc", 5}}, kNoOutputLimit},
        {"fewer lines than left", 3, {{"a\nb\n", 4}}, 1},
        {"as many lines as left", 2, {{"a\nb\n", 4}}, 0},
        {"a line's start with no line left for it", 2, {{"a\nb\nc", 4}}, 0},
        {"a line's start with a line left for it", 3, {{"a\nb\nc", 5}}, 1},
        {"more lines than left: cut after the last one", 1, {{"a\nb\nc\n", 2}}, 0},
        {"empty lines count", 2, {{"\n\n\n", 2}}, 0},
        {"no line break, a line left", 1, {{"abc", 3}}, 1},
        {"none left", 0, {{"abc", 0}, {"\n", 0}, {"x\ny\n", 0}}, 0},
        {"nothing to take", 5, {{"", 0}}, 5},
        {"CR LF is one line break", 1, {{"a\r\nb\r\n", 3}}, 0},
        {"CR alone ends no line", 1, {{"1\r2\r3\r", 6}}, 1},
        {"CR alone then LF", 2, {{"x\ry\nz", 5}}, 1},
        {"CR alone beyond the last line", 1, {{"a\nb\rc\r", 2}}, 0},
        {"a line in pieces", 2, {{"abc", 3}, {"def\n", 4}, {"gh", 2}, {"\nij", 1}, {"kl\n", 0}}, 0},
        {"the last line's end in the next piece", 1, {{"ab", 2}, {"c\nd", 2}, {"e", 0}}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOutputBudget budget(kNoOutputLimit, c.LinesLeft);
        for (const TPiece &piece : c.Pieces) {
            SCOPED_TRACE(std::string(piece.Text));
            EXPECT_EQ(budget.TakeLines(piece.Text), piece.Kept);
        }
        EXPECT_EQ(budget.LinesLeft(), c.LinesLeftAfter);
    }
}

} // namespace
