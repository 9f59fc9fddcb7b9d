// The history's merge: lowered hashing and comparison, the set of entries held, and the merge.
#include "app/History.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {

// A text as LowerAscii gives it, byte by byte, while hashing and comparing, never into a copy:
// letters lowered character by character, no trail byte of a double-byte character changed.
class TLoweredView {
public:
    TLoweredView(const AnsiString &s, TCodePageKind kind) : FText(s), FKind(kind) {}
    // The next byte as LowerAscii gives it, or -1 at the end.
    int Next() {
        if (FPos >= FText.size())
            return -1;
        if (FPos >= FCharEnd) {
            // A byte below 0x80 is a character of its own in every code page the program knows.
            const bool ascii = static_cast<unsigned char>(FText[FPos]) < 0x80;
            const std::size_t len = ascii ? 1 : CharLength(FText, FPos, FKind);
            FCharEnd = FPos + len;
            FSingle = len == 1;
        }
        char c = FText[FPos++];
        if (FSingle && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        return static_cast<unsigned char>(c);
    }

private:
    const AnsiString &FText;
    TCodePageKind FKind;
    std::size_t FPos = 0, FCharEnd = 0;
    bool FSingle = true;
};

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes below 0x80 with their capital letters lowered, all at once: a byte gets its high
// bit from the first sum when it is 'A' or above and from the second when it is above 'Z' (no
// sum carries into the next byte), and a capital's 0x20 bit comes from the difference.
std::uint64_t LowerAsciiWord(std::uint64_t w) {
    const std::uint64_t fromA = w + 0x3F3F3F3F3F3F3F3Full; // 0x80 - 'A' in each byte
    const std::uint64_t pastZ = w + 0x2525252525252525ull; // 0x80 - 'Z' - 1 in each byte
    return w | (((fromA ^ pastZ) & kHighBits) >> 2);
}

std::uint64_t MixWord(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

} // namespace

std::uint64_t LoweredHash(const AnsiString &s, TCodePageKind kind) {
    const char *p = s.data();
    const std::size_t n = s.size();
    // One pass, eight bytes at a time, as if every byte were below 0x80, as most commands are:
    // each is then a character of its own in every code page the program knows, so eight at a
    // time are lowered and hashed. The high bits seen on the way tell at the end whether that
    // held; such a text is never equal to one with a byte above (lowering changes only
    // capitals), so the two ways of hashing never meet.
    std::uint64_t any = 0;
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
        h = (h ^ LowerAsciiWord(w)) * 0x9FB21C651E98DF25ull;
        h ^= h >> 29;
    }
    if (i < n) {
        // The last bytes: read as the last eight of the text where it has eight, shifted so
        // that only the ones not yet hashed are left (a word read in one step, where a copy of
        // a varying length would call a function); byte by byte in a shorter text.
        std::uint64_t w = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (n >= 8) {
                std::memcpy(&w, p + n - 8, 8);
                w >>= 8 * (8 - (n - i));
            } else {
                for (std::size_t k = n; k > i; --k)
                    w = (w << 8) | static_cast<unsigned char>(p[k - 1]);
            }
        } else {
            std::memcpy(&w, p + i, n - i);
        }
        any |= w;
        h = (h ^ LowerAsciiWord(w)) * 0x9FB21C651E98DF25ull;
    }
    if ((any & kHighBits) == 0)
        return MixWord(h);
    // FNV-1a over the lowered bytes.
    h = 1469598103934665603ull;
    TLoweredView v(s, kind);
    for (int c; (c = v.Next()) >= 0;)
        h = (h ^ static_cast<std::uint64_t>(c)) * 1099511628211ull;
    return h;
}

bool LoweredEqual(const AnsiString &a, const AnsiString &b, TCodePageKind kind) {
    if (a.size() != b.size())
        return false;
    TLoweredView x(a, kind), y(b, kind);
    for (;;) {
        const int c = x.Next();
        if (c != y.Next())
            return false;
        if (c < 0)
            return true;
    }
}

TLoweredSet::TLoweredSet(const std::vector<AnsiString> &first,
                         const std::vector<AnsiString> &second, std::size_t most,
                         TCodePageKind kind)
    : FFirst(first), FSecond(second), FKind(kind) {
    std::size_t size = 16;
    while (size < most * 2)
        size *= 2;
    // A slot holds the position plus one (0 is an empty slot) in its low bits, and in the bits
    // left of its 32 the hash's highest ones.
    while (FPositionBits < 32 && (std::uint64_t{1} << FPositionBits) <= most)
        ++FPositionBits;
    FSlots.assign(size, 0);
}

const AnsiString &TLoweredSet::Entry(std::size_t position) const {
    return position < FFirst.size() ? FFirst[position] : FSecond[position - FFirst.size()];
}

bool TLoweredSet::Add(const AnsiString &s, std::uint64_t hash, std::size_t position) {
    const std::uint32_t positions =
        FPositionBits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << FPositionBits) - 1;
    const std::uint32_t tag =
        FPositionBits >= 32 ? 0
                            : static_cast<std::uint32_t>(hash >> (32 + FPositionBits))
                                  << FPositionBits;
    const std::size_t mask = FSlots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    for (; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        const std::uint32_t held = FSlots[slot];
        if ((held & ~positions) == tag && LoweredEqual(Entry((held & positions) - 1), s, FKind))
            return false;
    }
    FSlots[slot] = tag | static_cast<std::uint32_t>(position + 1);
    return true;
}

void MergeHistory(std::vector<AnsiString> &history, std::vector<AnsiString> &entered,
                  TCodePageKind kind) {
    // The set looks at the entries themselves, lowered as they are hashed and compared: no
    // lowered copy of any entry is made. The entered ones taken are gathered at the front of
    // their own list, each moved at most once and most not at all, and that list becomes the
    // history when there were no basic commands (the usual case); else it is appended.
    const std::size_t basic = history.size();
    TLoweredSet present(history, entered, basic + entered.size(), kind);
    // In batches: the hashes of a batch first, their slots asked for, then the look-ups.
    constexpr std::size_t kBatch = 16;
    std::uint64_t hashes[kBatch];
    std::size_t kept = 0;
    const auto addAll = [&](std::vector<AnsiString> &from, bool gather) {
        for (std::size_t start = 0; start < from.size(); start += kBatch) {
            const std::size_t n = std::min(kBatch, from.size() - start);
            for (std::size_t i = 0; i < n; ++i) {
                hashes[i] = LoweredHash(from[start + i], kind);
                present.Prefetch(hashes[i]);
            }
            for (std::size_t i = 0; i < n; ++i) {
                AnsiString &entry = from[start + i];
                if (!gather) {
                    present.Add(entry, hashes[i], start + i);
                } else if (present.Add(entry, hashes[i], basic + kept)) {
                    // Entries before `kept` are the ones taken; the place it moves to held
                    // one skipped, which the set never names.
                    if (start + i != kept)
                        from[kept] = std::move(entry);
                    ++kept;
                }
            }
        }
    };
    addAll(history, false);
    addAll(entered, true);
    entered.resize(kept);
    if (basic == 0) {
        history.swap(entered);
        entered.clear();
    } else {
        history.insert(history.end(), std::make_move_iterator(entered.begin()),
                       std::make_move_iterator(entered.end()));
        entered.clear();
    }
}
