// Character-wise stepping in the three code-page kinds, and the path and text helpers built on
// it. Code page 932 is tested on every build: its trail bytes include "\" and the letters A-Z.
#include "rtl/AnsiStrings.h"

#include <gtest/gtest.h>

namespace {

constexpr auto Sjis = TCodePageKind::Dbcs932;
constexpr auto Utf8 = TCodePageKind::Utf8;
constexpr auto Single = TCodePageKind::SingleByte;
constexpr auto npos = AnsiString::npos;

// Shift-JIS characters whose second byte is "\" (0x5C) or a capital letter.
const AnsiString Hyo = "\x95\x5C";     // 表
const AnsiString So = "\x83\x5C";      // ソ
const AnsiString A = "\x83\x41";       // ア: trail byte "A"
const AnsiString Ze = "\x83\x5A";      // ゼ: trail byte "Z"
const AnsiString FullDot = "\x81\x44"; // ．: a full-width dot
const AnsiString AUml = "\xC3\x84";    // Ä in UTF-8

TEST(CodePage, LeadBytesOf932AreExactlyTheTwoRanges) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b), Sjis), lead);
        EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(b), Single));
    }
}

TEST(CodePage, CharLength) {
    struct Case {
        AnsiString s;
        std::size_t index;
        TCodePageKind kind;
        std::size_t expected;
    };
    const Case cases[] = {
        {Hyo, 0, Sjis, 2},
        {Hyo, 0, Single, 1},
        {"a" + Hyo, 0, Sjis, 1},
        {"\x95", 0, Sjis, 1},             // lead byte cut off by the end
        {"\xB1", 0, Sjis, 1},             // half-width katakana is one byte
        {"\xE3\x81\x82", 0, Utf8, 3},     // あ
        {"\xE3\x81", 0, Utf8, 1},         // cut short: each byte stands alone
        {"\xC3]", 0, Utf8, 1},             // a lead byte before no continuation
        {"\xC0\x80", 0, Utf8, 1},          // an overlong form of NUL
        {"\xED\xA0\x80", 0, Utf8, 1},      // a surrogate
        {"\xF4\x90\x80\x80", 0, Utf8, 1},  // beyond U+10FFFF
        {"\xC3\xA4", 0, Utf8, 2},         // ä
        {"\xF0\x9F\x98\x80", 0, Utf8, 4}, // an emoji
        {"\x80", 0, Utf8, 1},             // a stray continuation byte
        {"ab", 5, Utf8, 1},               // past the end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s) + " at " + std::to_string(c.index));
        EXPECT_EQ(CharLength(c.s, c.index, c.kind), c.expected);
    }
}

TEST(CodePage, LastDelimiterNeverStopsOnATrailByte) {
    struct Case {
        AnsiString delimiters;
        AnsiString s;
        TCodePageKind kind;
        std::size_t expected;
    };
    const Case cases[] = {
        {"\\", "C:\\" + Hyo, Sjis, 2},
        {"\\", "C:\\" + Hyo, Single, 4}, // the same bytes read byte-wise: the trail is taken
        {"\\:", Hyo, Sjis, npos},
        {"\\:", "C:" + Hyo + So, Sjis, 1},
        {"\\", "a\\" + So + So, Sjis, 1},
        {"\\.", "x." + Hyo, Sjis, 1},
        {"\\.", "x" + Hyo + ".", Sjis, 3},
        {"/", "a/\xC3\xA4/b", Utf8, 4},
        {"/", "", Utf8, npos},
        {"\\", "ab\x95", Sjis, npos},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        EXPECT_EQ(LastDelimiter(c.delimiters, c.s, c.kind), c.expected);
    }
}

TEST(CodePage, FindCharFromStepsByCharacters) {
    struct Case {
        char c;
        AnsiString s;
        std::size_t from;
        TCodePageKind kind;
        std::size_t expected;
    };
    const Case cases[] = {
        {'\\', Hyo + "\\", 0, Sjis, 2}, {'\\', Hyo + "\\", 0, Single, 1},
        {'\\', "a\\b\\c", 2, Sjis, 3},  {'\\', "a\\b\\c", 4, Sjis, npos},
        {'\\', So + So, 0, Sjis, npos}, {'/', "\xE3\x81\x82/", 0, Utf8, 3},
        {'x', "abc", 10, Utf8, npos},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s) + " from " + std::to_string(c.from));
        EXPECT_EQ(FindCharFrom(c.c, c.s, c.from, c.kind), c.expected);
    }
}

TEST(Text, LowerAsciiKeepsDoubleByteCharactersWhole) {
    struct Case {
        AnsiString s;
        TCodePageKind kind;
        AnsiString expected;
    };
    const Case cases[] = {
        {"CD C:\\DIR", Sjis, "cd c:\\dir"},
        {"@[`{AZaz", Sjis, "@[`{azaz"},
        {A + "BC", Sjis, A + "bc"},
        {"CD " + Ze + A + "X", Sjis, "cd " + Ze + A + "x"},
        {A, Single, "\x83\x61"}, // byte-wise the trail is a letter
        {"\xB1Q", Sjis, "\xB1q"},
        {AUml + "B", Utf8, AUml + "b"},
        {"", Utf8, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        EXPECT_EQ(LowerAscii(c.s, c.kind), c.expected);
    }
}

TEST(Text, TrimControlDropsBytesUpToBlank) {
    struct Case {
        AnsiString s;
        AnsiString expected;
    };
    const Case cases[] = {
        {" \t\r\ncls \x01", "cls"},
        {"a b", "a b"},
        {"  ", ""},
        {"", ""},
        {"!x!", "!x!"},
        {"\x81\x40x\x81\x40", "\x81\x40x\x81\x40"}, // a full-width blank is not a control byte
        {AnsiString("\0a\0", 3), "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        EXPECT_EQ(TrimControl(c.s), c.expected);
    }
}

TEST(Text, ErrorDisplayTextAddsDotAfterCharactersSortingAfterIt) {
    struct Case {
        AnsiString message;
        TCodePageKind kind;
        AnsiString expected;
    };
    const Case cases[] = {
        {"", Utf8, ""},
        {"abc", Utf8, "abc."},
        {"abc.", Utf8, "abc."},
        {"abc-", Utf8, "abc-"}, // 0x2D sorts before "."
        {"abc,", Utf8, "abc,"},
        {"abc!", Utf8, "abc!"},
        {"abc/", Utf8, "abc/."}, // 0x2F sorts after it
        {"abc0", Utf8, "abc0."},
        {"x\r\n", Utf8, "x\r\n"},
        {"x ", Utf8, "x "},
        {"ファイルが見つかりません", Utf8, "ファイルが見つかりません."},
        {"I/O エラー (5)", Utf8, "I/O エラー (5)"},
        {"\x82\xF1", Sjis, "\x82\xF1."},   // ん
        {"a\x81\x42", Sjis, "a\x81\x42."}, // 。 is double-byte and counts as after "."
        {"\xB1", Sjis, "\xB1."},           // half-width katakana, single byte above 0x2E
        {"\xC3\xA4", Utf8, "\xC3\xA4."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.message));
        EXPECT_EQ(ErrorDisplayText(c.message, c.kind), c.expected);
    }
}

// The folder part and the name part of a path split at the same place.
TEST(Paths, ExtractFilePathAndName) {
    struct Case {
        AnsiString path;
        AnsiString delimiters;
        TCodePageKind kind;
        AnsiString folder, name;
    };
    const Case cases[] = {
        {"C:\\dir\\file.txt", "\\:", Sjis, "C:\\dir\\", "file.txt"},
        {"C:\\dir\\" + Hyo, "\\:", Sjis, "C:\\dir\\", Hyo},
        {"C:\\dir\\" + Hyo, "\\:", Single, "C:\\dir\\" + Hyo, ""},
        {"C:\\" + Hyo + "\\x", "\\:", Sjis, "C:\\" + Hyo + "\\", "x"},
        {"C:file", "\\:", Sjis, "C:", "file"},
        {"name", "\\:", Sjis, "", "name"},
        {"C:\\dir\\", "\\:", Sjis, "C:\\dir\\", ""},
        {"/usr/bin/quellun", "/", Utf8, "/usr/bin/", "quellun"},
        {"/", "/", Utf8, "/", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(ExtractFilePath(c.path, c.delimiters, c.kind), c.folder);
        EXPECT_EQ(ExtractFileName(c.path, c.delimiters, c.kind), c.name);
        EXPECT_EQ(c.folder + c.name, c.path);
    }
}

// The three extension helpers on one table: the settings name (".ini" replacing or appended)
// and the save name (".txt" only when there is no extension at all).
TEST(Paths, ExtensionRules) {
    struct Case {
        AnsiString path;
        AnsiString delimiters;
        TCodePageKind kind;
        AnsiString ext;      // ExtractFileExt
        AnsiString settings; // ChangeFileExt(".ini")
        AnsiString save;     // DefaultFileExt(".txt")
    };
    const Case cases[] = {
        {"C:\\work\\result", "\\:", Sjis, "", "C:\\work\\result.ini", "C:\\work\\result.txt"},
        {"C:\\work\\result.log", "\\:", Sjis, ".log", "C:\\work\\result.ini",
         "C:\\work\\result.log"},
        {"C:\\work\\result.", "\\:", Sjis, ".", "C:\\work\\result.ini", "C:\\work\\result."},
        {"C:\\ver1.2\\out", "\\:", Sjis, "", "C:\\ver1.2\\out.ini", "C:\\ver1.2\\out.txt"},
        {"C:\\x\\" + Hyo, "\\:", Sjis, "", "C:\\x\\" + Hyo + ".ini", "C:\\x\\" + Hyo + ".txt"},
        {"C:\\a.b" + Hyo, "\\:", Sjis, ".b" + Hyo, "C:\\a.ini", "C:\\a.b" + Hyo},
        // Byte-wise, the trail "\" of 表 would end the folder part and hide the extension.
        {"C:\\a.b" + Hyo, "\\:", Single, "", "C:\\a.b" + Hyo + ".ini", "C:\\a.b" + Hyo + ".txt"},
        // A full-width dot is no extension.
        {"C:\\a\\b" + FullDot + "c", "\\:", Sjis, "", "C:\\a\\b" + FullDot + "c.ini",
         "C:\\a\\b" + FullDot + "c.txt"},
        {"C:a.b.c", "\\:", Sjis, ".c", "C:a.b.ini", "C:a.b.c"},
        {"C:.\\x", "\\:", Sjis, "", "C:.\\x.ini", "C:.\\x.txt"},
        {"/usr/bin/quellun", "/", Utf8, "", "/usr/bin/quellun.ini", "/usr/bin/quellun.txt"},
        {"/opt/q.1/quellun", "/", Utf8, "", "/opt/q.1/quellun.ini", "/opt/q.1/quellun.txt"},
        {"/opt/quellun.bin", "/", Utf8, ".bin", "/opt/quellun.ini", "/opt/quellun.bin"},
        {"/home/u/.hidden", "/", Utf8, ".hidden", "/home/u/.ini", "/home/u/.hidden"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        EXPECT_EQ(ExtractFileExt(c.path, c.delimiters, c.kind), c.ext);
        EXPECT_EQ(ChangeFileExt(c.path, ".ini", c.delimiters, c.kind), c.settings);
        EXPECT_EQ(DefaultFileExt(c.path, ".txt", c.delimiters, c.kind), c.save);
    }
}

TEST(Text, FormatOfAnyLength) {
    EXPECT_EQ(Format("%d-%s", -5, "a"), "-5-a");
    EXPECT_EQ(Format("%s", ""), "");
    const AnsiString longText(100000, 'x');
    const AnsiString formatted = Format("[%s]", longText.c_str());
    ASSERT_EQ(formatted.size(), longText.size() + 2);
    EXPECT_EQ(formatted, "[" + longText + "]");
}

TEST(CodePage, WholeCharactersLengthLeavesOutOnlyACharacterCutShortByTheEnd) {
    struct Case {
        AnsiString s;
        TCodePageKind kind;
        std::size_t expected;
    };
    const Case cases[] = {
        {"", Utf8, 0},
        {"abc", Utf8, 3},
        {"ab\xE3", Utf8, 2},           // あ's first byte
        {"ab\xE3\x81", Utf8, 2},       // two of its three
        {"ab\xE3\x81\x82", Utf8, 5},   // whole
        {"\xF0\x9F\x98", Utf8, 0},     // three of an emoji's four
        {"\xF0\x9F\x98\x80", Utf8, 4}, // whole
        {"a\xC3", Utf8, 1},            // ä's first byte
        {"a\x80", Utf8, 2},            // a stray continuation byte is no start of anything
        {"a\xE3"
         "b",
         Utf8, 3},                 // a broken character followed by more: nothing waits
        {"ab" + Hyo, Sjis, 4},     // 表 whole
        {"ab\x95", Sjis, 2},       // its lead byte alone
        {Hyo + So, Sjis, 4},       // "\" as trail bytes: whole
        {A + "\x83", Sjis, 2},     // ア, then a lead byte
        {"\x83\x83", Sjis, 2},     // ャ: its trail byte looks like a lead byte
        {"\x83\x83\x83", Sjis, 2}, // ャ, then a lead byte
        {"\xB1\x95", Sjis, 1},     // half-width katakana, then a lead byte
        {"ab\x95", Single, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        EXPECT_EQ(WholeCharactersLength(c.s, c.kind), c.expected);
    }
}

TEST(Text, FindTextStepsByCharactersAndFoldsOnlyAsciiLetters) {
    struct Case {
        const char *Name;
        AnsiString Text, Pattern;
        std::size_t From;
        bool MatchCase;
        TCodePageKind Kind;
        std::size_t Forward;  // FindTextForward from `From`
        std::size_t Backward; // FindTextBackward before `From`
    };
    const Case cases[] = {
        {"plain", "abcabc", "bc", 0, true, Utf8, 1, npos},
        {"from the middle", "abcabc", "bc", 2, true, Utf8, 4, 1},
        {"before the end", "abcabc", "bc", 6, true, Utf8, npos, 4},
        {"case counts", "ABC abc", "abc", 0, true, Utf8, 4, npos},
        {"case folded", "ABC abc", "abc", 0, false, Utf8, 0, npos},
        {"case folded back", "ABC abc", "aBc", 7, false, Utf8, npos, 4},
        {"empty pattern", "abc", "", 0, false, Utf8, npos, npos},
        {"longer than the text", "ab", "abc", 0, false, Utf8, npos, npos},
        {"UTF-8 whole", "x\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x9C\xAC", 0, true, Utf8, 4, npos},
        {"UTF-8 not folded", "\xC3\x84", "\xC3\xA4", 0, false, Utf8, npos, npos},
        {"932: no \\ in a trail byte", Hyo + So + "\\", "\\", 0, true, Sjis, 4, npos},
        {"932: back past trail bytes", "\\" + Hyo + So, "\\", 5, true, Sjis, npos, 0},
        {"932: no letter in a trail byte", A + Ze + "a", "a", 0, false, Sjis, 4, npos},
        {"932: no letter in a trail byte, folded", A + Ze + "Z", "z", 0, false, Sjis, 4, npos},
        // ∵A is 81 E6 41, and E6 41 is a character of its own.
        {"932: not across two characters", "\x81\xE6\x41\xE6\x41", "\xE6\x41", 0, true, Sjis, 3,
         npos},
        {"932: a character's bytes as two", "\x81\xE6\x41", "\xE6\x41", 0, true, Sjis, npos, npos},
        {"single-byte: every byte", Hyo, "\\", 0, true, Single, 1, npos},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindTextForward(c.Text, c.Pattern, c.From, c.MatchCase, c.Kind), c.Forward);
        EXPECT_EQ(FindTextBackward(c.Text, c.Pattern, c.From, c.MatchCase, c.Kind), c.Backward);
    }
}

} // namespace
