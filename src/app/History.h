// The command box's history as the start builds it: the basic commands followed by the entered
// ones that are not in it yet, where two entries are the same when they differ only in the
// letter case of A to Z (the dispatcher's lowering, LowerAscii). Nothing here knows the window:
// the lists go in and come out as vectors.
#pragma once

#include "rtl/AnsiStrings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// True when `a` and `b` are the same text once LowerAscii has lowered both: single-byte A-Z
// match a-z, every other byte only itself, and no trail byte of a double-byte character is
// taken for a letter. Nothing is copied.
bool LoweredEqual(const AnsiString &a, const AnsiString &b,
                  TCodePageKind kind = SystemCodePageKind());

// A hash of the text as LoweredEqual sees it: texts it calls equal hash alike.
std::uint64_t LoweredHash(const AnsiString &s, TCodePageKind kind = SystemCodePageKind());

// The entries of a list, each held once whatever the letter case: an open-addressing table of
// positions in the list, made once at its full size, so that adding an entry allocates nothing.
// A slot holds a position and half of the entry's hash, so that a probe reads one slot only.
class TLoweredSet {
public:
    // A set over the entries of two lists, which must outlive it: positions count through
    // `first` and on into `second`. It will hold at most `most` entries.
    TLoweredSet(const std::vector<AnsiString> &first, const std::vector<AnsiString> &second,
                std::size_t most, TCodePageKind kind = SystemCodePageKind());
    // Asks for the slot where a probe for `hash` begins, so that it is at hand when Add comes
    // to it: the table is larger than the processor's caches, and a batch of look-ups that
    // wait for memory together waits about as long as one.
    void Prefetch(std::uint64_t hash) const {
        __builtin_prefetch(&FSlots[static_cast<std::size_t>(hash) & (FSlots.size() - 1)]);
    }
    // Takes `s` (its LoweredHash is `hash`), which is or is about to be the entry at `position`
    // (its place there must not move while the set is in use), unless the lists hold an equal
    // entry already at a position taken before; true when taken.
    bool Add(const AnsiString &s, std::uint64_t hash, std::size_t position);

private:
    const AnsiString &Entry(std::size_t position) const;

    const std::vector<AnsiString> &FFirst, &FSecond;
    // 0: empty; else the hash's high bits above the position plus one (four bytes a slot, so
    // that the table of a large history stays small).
    std::vector<std::uint32_t> FSlots;
    int FPositionBits = 1;
    TCodePageKind FKind;
};

// Appends to `history` every entry of `entered`, in its order, that `history` as it grows does
// not hold yet (LoweredEqual): the entered commands after the basic ones, each once, the first
// of equal ones kept as it was written. The entries already in `history` all stay, equal ones
// among them included. The entries taken are moved out of `entered`, which is left empty.
void MergeHistory(std::vector<AnsiString> &history, std::vector<AnsiString> &entered,
                  TCodePageKind kind = SystemCodePageKind());
