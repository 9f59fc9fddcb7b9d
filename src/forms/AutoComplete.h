// The command box's completion rule, as a pure function of the list, the text, the selection
// and the typed character, so that it can be checked without any window.
#pragma once

#include "rtl/AnsiStrings.h"
#include "rtl/Classes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TCompletion {
    // The character is used up: the text field's own editing must not see it.
    bool Consumed = false;
    // Text, selection and current item below are to be applied.
    bool Changed = false;
    AnsiString Text;
    int SelStart = 0;
    int SelLength = 0;
    // The list entry that becomes current; -1 for none.
    int ItemIndex = -1;
};

// One character `ch` (all bytes of one character) typed into a box holding `text` with the
// selection (selStart, selLength):
// - Backspace (8): removes the selection, else the whole character before the caret; no entry
//   is current any more; always consumed.
// - Tab (9), Escape (27): no completion.
// - Any other character: P = the text before the selection + ch when there is a selection, else
//   the whole text + ch. The first entry beginning with P (ASCII letters without regard to
//   case) becomes current, the text becomes P + the rest of the entry with the rest selected,
//   and the character is consumed. No such entry: not consumed (plain editing).
TCompletion AutoCompleteChar(const TStrings &items, const AnsiString &text, int selStart,
                             int selLength, const AnsiString &ch,
                             TCodePageKind kind = SystemCodePageKind());

// A look-up of a list's entries by their beginnings, so that a keystroke does not compare the
// typed text with every entry: the entries' texts with every ASCII letter lowered, kept one after
// the other in one buffer, and sorted references to them. The entries that begin with a text (by
// StartsWithIgnoreAsciiCase) are among those whose lowered texts begin with the lowered text,
// one run of the sorted references, found by binary search; the smallest position of that run
// is the answer.
class TCompletionIndex {
public:
    // `count` entries were appended at the end of `items` (merged in at once when the index is
    // built), or the list changed in another way (the index is built anew when next asked).
    void Appended(const std::vector<AnsiString> &items, std::size_t count);
    void Invalidate();
    // The first of `items` (the list this index follows) that begins with `prefix`, ASCII letters
    // compared without regard to case; -1 for none.
    int FirstStartingWith(const std::vector<AnsiString> &items, const AnsiString &prefix,
                          TCodePageKind kind = SystemCodePageKind());

private:
    struct TKey {
        std::uint32_t Offset; // of the lowered text in FLowered
        std::uint32_t Size;
        int Index; // of the entry in the list
    };
    std::string_view Lowered(const TKey &key) const {
        return std::string_view(FLowered).substr(key.Offset, key.Size);
    }
    std::string FLowered;
    std::vector<TKey> FOrder;
    bool FValid = false;
    bool FTooLarge = false;
};

// The completion rule over a list kept in `items`, the look-up done by `index`.
TCompletion AutoCompleteChar(const std::vector<AnsiString> &items, TCompletionIndex &index,
                             const AnsiString &text, int selStart, int selLength,
                             const AnsiString &ch, TCodePageKind kind = SystemCodePageKind());

// True when `item` begins with `prefix`, single-byte ASCII letters compared without regard to
// case and multi-byte characters byte for byte.
bool StartsWithIgnoreAsciiCase(const AnsiString &item, const AnsiString &prefix,
                               TCodePageKind kind = SystemCodePageKind());
