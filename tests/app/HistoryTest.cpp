// The history's merge: which entries count as the same (letters A-Z only, never a byte of a
// multi-byte character), what is kept and in which order, against a plain model of the rule
// made with LowerAscii copies.
#include "app/History.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr auto Sjis = TCodePageKind::Dbcs932;
constexpr auto Utf8 = TCodePageKind::Utf8;
constexpr auto Single = TCodePageKind::SingleByte;

const TCodePageKind kKinds[] = {Sjis, Utf8, Single};

const char *KindName(TCodePageKind kind) {
    return kind == Sjis ? "932" : kind == Utf8 ? "UTF-8" : "single-byte";
}

// Code page 932 characters whose trail byte is a capital or a small letter.
const AnsiString SjisA = "\x83\x41";  // ア: trail byte "A"
const AnsiString SjisSa = "\x83\x61"; // ヂ: trail byte "a"
const AnsiString SjisZe = "\x83\x5A"; // セ: trail byte "Z"
const AnsiString SjisZz = "\x83\x7A"; // ホ: trail byte "z"
const AnsiString Hyo = "\x95\x5C";    // 表
const AnsiString AUml = "\xC3\x84";   // Ä in UTF-8
const AnsiString aUml = "\xC3\xA4";   // ä in UTF-8
const AnsiString EAcute = "\xC3\x89"; // É in UTF-8
const AnsiString eAcute = "\xC3\xA9"; // é in UTF-8

// The rule, plainly: the first entry of each lowered text is kept, the basic ones all stay.
std::vector<AnsiString> ModelMerge(const std::vector<AnsiString> &basic,
                                   const std::vector<AnsiString> &entered, TCodePageKind kind) {
    std::vector<AnsiString> out = basic;
    std::unordered_set<AnsiString> seen;
    for (const AnsiString &e : basic)
        seen.insert(LowerAscii(e, kind));
    for (const AnsiString &e : entered)
        if (seen.insert(LowerAscii(e, kind)).second)
            out.push_back(e);
    return out;
}

TEST(History, LoweredEqual) {
    const AnsiString longUpper(100000, 'Q'), longLower(100000, 'q');
    AnsiString longOther = longLower;
    longOther.back() = 'r';
    struct Case {
        AnsiString a, b;
        TCodePageKind kind;
        bool equal;
    };
    const Case cases[] = {
        {"", "", Utf8, true},
        {"", "a", Utf8, false},
        {"DIR", "dir", Utf8, true},
        {"Dir /W", "dIR /w", Sjis, true},
        {"dir", "dir ", Utf8, false},
        {"dir", "dis", Single, false},
        // Only A-Z: the neighbours of the letters' ranges stay themselves.
        {"@[`{", "`{@[", Utf8, false},
        {"@", "`", Single, false},
        {"[", "{", Single, false},
        {"AZ", "az", Single, true},
        // UTF-8: letters beyond ASCII are not folded.
        {AUml, aUml, Utf8, false},
        {"caf" + EAcute, "CAF" + EAcute, Utf8, true},
        {"caf" + eAcute, "CAF" + EAcute, Utf8, false},
        // Code page 932: a trail byte that is a letter is not one.
        {SjisA, SjisSa, Sjis, false},
        {SjisZe, SjisZz, Sjis, false},
        {"A" + SjisA, "a" + SjisA, Sjis, true},
        {Hyo + "X", Hyo + "x", Sjis, true},
        // The same bytes in a single-byte code page are two characters each, letters lowered.
        {SjisA, SjisSa, Single, true},
        {SjisZe, SjisZz, Single, true},
        // Very long lines, compared to their last byte.
        {longUpper, longLower, Utf8, true},
        {longUpper, longOther, Utf8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " [" + c.a.substr(0, 16) + "] [" +
                     c.b.substr(0, 16) + "]");
        EXPECT_EQ(LoweredEqual(c.a, c.b, c.kind), c.equal);
        EXPECT_EQ(LoweredEqual(c.b, c.a, c.kind), c.equal);
        // The comparison is LowerAscii's, whatever it copies.
        EXPECT_EQ(LowerAscii(c.a, c.kind) == LowerAscii(c.b, c.kind), c.equal);
        if (c.equal) {
            EXPECT_EQ(LoweredHash(c.a, c.kind), LoweredHash(c.b, c.kind));
        }
    }
}

TEST(History, HashOfEveryByteAtEveryPlaceIsTheLoweredTextsHash) {
    // Every byte value at each place of the eight-byte words and of the tail after them, in
    // texts with and without bytes above 0x7F: a text and its lowered copy hash alike.
    for (TCodePageKind kind : kKinds) {
        for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 21u}) {
            for (std::size_t at = 0; at < length; ++at) {
                for (int b = 0; b < 256; ++b) {
                    AnsiString s(length, 'M');
                    s[at] = static_cast<char>(b);
                    const AnsiString lowered = LowerAscii(s, kind);
                    if (LoweredHash(s, kind) != LoweredHash(lowered, kind)) {
                        FAIL() << KindName(kind) << " length " << length << " byte " << b
                               << " at " << at;
                    }
                }
            }
        }
    }
}

TEST(History, Merge) {
    const AnsiString longLine(100000, 'L');
    AnsiString longLineOther = longLine;
    longLineOther[50000] = 'M';
    struct Case {
        const char *what;
        std::vector<AnsiString> basic, entered;
        TCodePageKind kind;
        std::vector<AnsiString> expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}, Utf8, {}},
        {"no entered ones", {"dir", "DIR"}, {}, Utf8, {"dir", "DIR"}},
        {"no basic ones", {}, {"b", "a", "c"}, Utf8, {"b", "a", "c"}},
        {"the basic one wins", {"dir"}, {"DIR", "ls"}, Utf8, {"dir", "ls"}},
        {"first entered one kept, order kept",
         {},
         {"b", "a", "B", "c", "A", "b"},
         Utf8,
         {"b", "a", "c"}},
        {"basic duplicates stay", {"x", "X", "x"}, {"x", "y"}, Utf8, {"x", "X", "x", "y"}},
        {"empty lines once", {"", "a"}, {"", "", "b", ""}, Utf8, {"", "a", "b"}},
        {"empty entered lines once", {}, {"", "a", ""}, Utf8, {"", "a"}},
        {"spaces are not trimmed", {"dir"}, {"dir ", " dir"}, Utf8, {"dir", "dir ", " dir"}},
        {"UTF-8 letters not folded", {AUml}, {aUml, AUml}, Utf8, {AUml, aUml}},
        {"UTF-8 text with ASCII letters folded",
         {"type " + EAcute},
         {"TYPE " + EAcute, "TYPE " + eAcute},
         Utf8,
         {"type " + EAcute, "TYPE " + eAcute}},
        {"932 trail bytes not folded", {SjisA}, {SjisSa, SjisA}, Sjis, {SjisA, SjisSa}},
        {"932 letters around a double-byte character folded",
         {"cd " + Hyo + "X"},
         {"CD " + Hyo + "x"},
         Sjis,
         {"cd " + Hyo + "X"}},
        {"single-byte: the same bytes are letters", {SjisA}, {SjisSa}, Single, {SjisA}},
        {"very long lines", {longLine}, {longLineOther, longLine}, Utf8, {longLine, longLineOther}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + KindName(c.kind) + ")");
        EXPECT_EQ(ModelMerge(c.basic, c.entered, c.kind), c.expected);
        std::vector<AnsiString> history = c.basic, entered = c.entered;
        MergeHistory(history, entered, c.kind);
        EXPECT_EQ(history, c.expected);
    }
}

TEST(History, HundredThousandEntriesAsTheModelMergesThem) {
    // Basic commands, then entered ones of which every third is a basic one in other letter
    // cases, every fifth one entered before, and the rest new: far more entries than the
    // batches and the table's first size, with its probes going round its end.
    for (TCodePageKind kind : kKinds) {
        SCOPED_TRACE(KindName(kind));
        std::vector<AnsiString> basic, entered;
        for (int i = 0; i < 20000; ++i)
            basic.push_back("Command " + std::to_string(i) + (i % 7 ? "" : " " + Hyo));
        for (int i = 0; i < 100000; ++i) {
            AnsiString e;
            if (i % 3 == 0)
                e = "COMMAND " + std::to_string(i % 20000) + (i % 7 ? "" : " " + Hyo);
            else if (i % 5 == 0)
                e = entered.empty() ? AnsiString("first") : LowerAscii(entered[i / 2], kind);
            else
                e = "entered " + std::to_string(i) + (i % 11 ? "" : " " + AUml + SjisA);
            entered.push_back(e);
        }
        const std::vector<AnsiString> expected = ModelMerge(basic, entered, kind);
        ASSERT_GT(expected.size(), basic.size() + 50000);
        ASSERT_LT(expected.size(), basic.size() + entered.size());
        std::vector<AnsiString> history = basic;
        MergeHistory(history, entered, kind);
        EXPECT_EQ(history, expected);
    }
}

} // namespace
