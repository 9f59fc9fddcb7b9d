// The command box's completion rule, as a pure function of the list, the text, the selection
// and the typed character, so that it can be checked without any window.
#pragma once

#include "rtl/AnsiStrings.h"
#include "rtl/Classes.h"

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

// True when `item` begins with `prefix`, single-byte ASCII letters compared without regard to
// case and multi-byte characters byte for byte.
bool StartsWithIgnoreAsciiCase(const AnsiString &item, const AnsiString &prefix,
                               TCodePageKind kind = SystemCodePageKind());
