// Drop-effect conversions and the mapping of format names to ids.
#include "oledrop/OleDnDUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Each TDropEffect ordinal owns one bit: ekNone 1, ekCopy 2, ekMove 4, ekLink 8, so {ekMove,
// ekLink} is 4 + 8 = 12.
TEST(DropEffects, StoredAsOneByteWithBitPerOrdinal) {
    EXPECT_EQ(TDropEffects{ekCopy}.Byte(), 2);
    EXPECT_EQ(TDropEffects{ekNone}.Byte(), 1);
    EXPECT_EQ((TDropEffects{ekMove, ekLink}.Byte()), 12);
    EXPECT_EQ(TDropEffects{}.Byte(), 0);
    EXPECT_EQ(sizeof(TDropEffects), 1u);
    // Operator * is the intersection: {copy, move} and {move, link} share only move.
    EXPECT_EQ((TDropEffects{ekCopy, ekMove} * TDropEffects{ekMove, ekLink}), TDropEffects{ekMove});
}

// Only the COPY, MOVE and LINK bits count: 0 gives the empty set rather than {ekNone}, the SCROLL
// bit is dropped, and 0x70, which holds none of the three, gives nothing.
TEST(DropEffects, FromEffectWord) {
    struct Case {
        DWORD effect;
        TDropEffects expected;
    } cases[] = {
        {0, {}},
        {7, {ekCopy, ekMove, ekLink}},
        {DROPEFFECT_SCROLL | DROPEFFECT_COPY, {ekCopy}},
        {DROPEFFECT_MOVE, {ekMove}},
        {DROPEFFECT_LINK | DROPEFFECT_COPY, {ekCopy, ekLink}},
        {0x70, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.effect);
        EXPECT_EQ(EffectToDropEffects(c.effect), c.expected);
    }
}

// ekNone adds no bit, so {ekNone} and {} both give 0; copy, move and link give 1, 2 and 4, as
// {ekCopy, ekLink} gives 5.
TEST(DropEffects, ToEffectWord) {
    struct Case {
        TDropEffects effects;
        DWORD expected;
    } cases[] = {
        {{}, 0},       {{ekNone}, 0}, {{ekCopy, ekLink}, 5},
        {{ekCopy}, 1}, {{ekMove}, 2}, {{ekNone, ekCopy, ekMove, ekLink}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effects.Byte()));
        EXPECT_EQ(DropEffectsToEffect(c.effects), c.expected);
    }
}

// Shift (4) alone means move, Control (8) alone keeps copy, both (12) mean link; the left button
// (1) and the Alt bit (0x20) change nothing, so 13 is still link.
TEST(DropEffects, FromKeyState) {
    struct Case {
        std::uint8_t keys;
        TDropEffect expected;
    } cases[] = {
        {0, ekCopy}, {8, ekCopy},  {4, ekMove},    {12, ekLink},   {1, ekCopy}, {9, ekCopy},
        {5, ekMove}, {13, ekLink}, {0x20, ekCopy}, {0x24, ekMove}, // the Alt bit is not looked at
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.keys));
        EXPECT_EQ(KeyStateToDropEffect(c.keys), c.expected);
    }
}

TEST(ClipFormats, TablesHaveTheStandardRows) {
    // Two tables of 22 names and ids, read row by row; the set catches any name that appears
    // twice.
    EXPECT_EQ(ClipFormatCount, 22);
    std::set<std::string> names;
    for (int row = 0; row < ClipFormatCount; ++row)
        names.insert(ClipFormatNames[row]);
    EXPECT_EQ(names.size(), 22u);
    EXPECT_STREQ(ClipFormatNames[0], "CF_BITMAP");
    EXPECT_EQ(ClipFormatIds[0], 2);
    EXPECT_STREQ(ClipFormatNames[21], "CF_WAVE");
    EXPECT_EQ(ClipFormatIds[21], 12);
    EXPECT_EQ(ShellFormatCount, 18);
    EXPECT_STREQ(ShellFormatNames[0], "Shell IDList Array");
    EXPECT_STREQ(ShellFormatNames[17], "Link Source Descriptor");
}

// Names found in the table give its fixed id instead of a registered one.
TEST(ClipFormats, TableNamesGiveFixedIds) {
    struct Case {
        const char *name;
        CLIPFORMAT id;
    } cases[] = {
        {"CF_UNICODETEXT", 13},   {"CF_TEXT", 1},   {"CF_HDROP", 15},
        {"CF_WAVE", 12},          {"CF_BITMAP", 2}, {"CF_DSPENHMETAFILE", 142},
        {"CF_OWNERDISPLAY", 128}, {"CF_MAX", 17},   {"CF_LOCALE", 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipFormatFromName(c.name), c.id);
    }
    // Every row takes part.
    for (int row = 0; row < ClipFormatCount; ++row)
        EXPECT_EQ(ClipFormatFromName(ClipFormatNames[row]), ClipFormatIds[row]);
}

// Any name not in the table, also a near miss in letter case or a shell name, gets a registered id
// in the 0xC000 and up range, and the same one on every call.
TEST(ClipFormats, OtherNamesAreRegistered) {
    for (const char *name :
         {"CF_", "CF_Text", "cf_hdrop", "CF_NOSUCH", "FileGroupDescriptor", "Shell IDList Array"}) {
        SCOPED_TRACE(name);
        const CLIPFORMAT id = ClipFormatFromName(name);
        EXPECT_GE(id, 0xC000);
        EXPECT_EQ(ClipFormatFromName(name), id);
    }
    // Different names get different registered ids.
    EXPECT_NE(ClipFormatFromName("CF_"), ClipFormatFromName("CF_Text"));
}

TEST(ClipFormats, RegistrationIgnoresLetterCase) {
    // Registration compares names without regard to letter case, unlike the table lookup, where
    // "CF_Text" and "cf_hdrop" are not found.
    const CLIPFORMAT a = ClipFormatFromName("Quellun Test Format");
    EXPECT_EQ(ClipFormatFromName("QUELLUN test FORMAT"), a);
    EXPECT_EQ(RegisterClipboardFormatA("quellun test format"), a);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(ClipFormatFromName(""), 0);
}

} // namespace
