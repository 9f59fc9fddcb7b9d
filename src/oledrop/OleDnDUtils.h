// Drop effects and clipboard format names for the drop-target components: the effect set and
// its conversions to and from the OLE effect word and a drag's modifier keys, and the mapping
// of a format name to a clipboard format id.
#pragma once

#include "oledrop/com/ComTypes.h"
#include "rtl/AnsiStrings.h"

#include <cstdint>
#include <initializer_list>

// A point in pixels (screen or client coordinates, as each use says).
struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

enum TDropEffect : std::uint8_t { ekNone, ekCopy, ekMove, ekLink };

// A set of drop effects kept in one byte, bit n standing for the effect of ordinal n, so that
// [ekCopy] is the byte 2.
class TDropEffects {
public:
    constexpr TDropEffects() = default;
    constexpr TDropEffects(std::initializer_list<TDropEffect> effects) {
        for (TDropEffect e : effects)
            FBits |= Bit(e);
    }
    static constexpr TDropEffects FromByte(std::uint8_t bits) {
        TDropEffects s;
        s.FBits = bits;
        return s;
    }

    constexpr std::uint8_t Byte() const { return FBits; }
    constexpr bool Contains(TDropEffect e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }

    constexpr TDropEffects &Include(TDropEffect e) {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TDropEffects &Exclude(TDropEffect e) {
        FBits &= static_cast<std::uint8_t>(~Bit(e));
        return *this;
    }
    // Intersection.
    friend constexpr TDropEffects operator*(TDropEffects a, TDropEffects b) {
        return FromByte(a.FBits & b.FBits);
    }
    // Union.
    friend constexpr TDropEffects operator+(TDropEffects a, TDropEffects b) {
        return FromByte(a.FBits | b.FBits);
    }
    friend constexpr bool operator==(TDropEffects, TDropEffects) = default;

private:
    static constexpr std::uint8_t Bit(TDropEffect e) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(e));
    }
    std::uint8_t FBits = 0;
};

// Only the copy (1), move (2) and link (4) bits are looked at; ekNone is never in the result.
TDropEffects EffectToDropEffects(DWORD effect);
// ekNone adds nothing, so [] and [ekNone] both give DROPEFFECT_NONE.
DWORD DropEffectsToEffect(TDropEffects effects);
// Shift alone asks for move, Shift with Ctrl for link, anything else for copy.
TDropEffect KeyStateToDropEffect(std::uint8_t keyState);

inline constexpr int ClipFormatCount = 22;
// The standard clipboard format names and, row by row, their ids.
extern const char *const ClipFormatNames[ClipFormatCount];
extern const CLIPFORMAT ClipFormatIds[ClipFormatCount];

inline constexpr int ShellFormatCount = 18;
// Ready-made names of the shell's registered formats, for users of the drop targets.
extern const char *const ShellFormatNames[ShellFormatCount];

// A table name (exact, with case) gives its fixed id; any other name is registered and gives
// the registered id (from 0xC000), or 0 when the registration fails.
CLIPFORMAT ClipFormatFromName(const AnsiString &name);
