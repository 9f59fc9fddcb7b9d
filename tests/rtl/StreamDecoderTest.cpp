// The stream decoder and the save's choice, against the system's own code pages (iconv on Linux,
// wine's tables under wine): what a stream shows in the view, whatever the sizes of the reads
// that brought it, and which bytes a save writes back.
#include "rtl/StreamDecoder.h"

#include "rtl/CodePages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

constexpr auto Auto = TStreamEncoding::Auto;
constexpr auto Utf8 = TStreamEncoding::Utf8;
constexpr auto Ansi = TStreamEncoding::Ansi;
constexpr auto Oem = TStreamEncoding::Oem;
constexpr auto Undecided = TStreamReading::Undecided;
constexpr auto ReadUtf8 = TStreamReading::Utf8;
constexpr auto ReadCodePage = TStreamReading::CodePage;

constexpr TStreamCodePages Japanese{932, 932};
constexpr TStreamCodePages Western{1252, 850};
constexpr TStreamCodePages Chinese{936, 936};

// The word joiner that follows a kept byte which could start a UTF-8 sequence.
const std::string Wj = "\xE2\x81\xA0";

// Shift-JIS (code page 932) and the same text in UTF-8.
const std::string SjisNihongo = "\x93\xFA\x96\x7B\x8C\xEA"; // 日本語: 本's trail byte is "{"
const std::string SjisHyo = "\x95\x5C";                     // 表: trail byte "\"
const std::string SjisKana = "\xB1";                        // ｱ: one byte
const std::string SjisA = "\x82\xA0";                       // あ
const std::string Nihongo = "日本語";

struct TRun {
    std::string Text;
    TStreamReading Reading;
    unsigned CodePage;
};

TRun Decode(TStreamEncoding encoding, TStreamCodePages pages, const Pieces &pieces) {
    TStreamDecoder decoder(encoding, pages);
    std::string out;
    for (const std::string &piece : pieces)
        decoder.Decode(piece, out);
    decoder.Finish(out);
    return {out, decoder.Reading(), decoder.CodePage()};
}

std::string Hex(const std::string &s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            hex += static_cast<char>(c);
        } else {
            hex += "\\x";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
    }
    return hex;
}

// One stream, the whole of it in one read, and what the view shows of it.
struct TWholeCase {
    const char *Name;
    TStreamEncoding Encoding;
    TStreamCodePages Pages;
    std::string Bytes;
    std::string Shown;
    TStreamReading Reading;
};

const TWholeCase kWholeCases[] = {
    {"UTF-8 text", Auto, Japanese, "日本語テキスト ☃ é\r\n", "日本語テキスト ☃ é\r\n", ReadUtf8},
    {"an emoji (four bytes)", Auto, Japanese, "a😀b", "a😀b", ReadUtf8},
    {"code page 932 text", Auto, Japanese, SjisNihongo + SjisHyo + SjisKana + "\r\n",
     Nihongo + "表ｱ\r\n", ReadCodePage},
    {"ASCII only stays undecided", Auto, Japanese, "dir /b\r\n", "dir /b\r\n", Undecided},
    {"code page 936 text", Auto, Chinese, "\xD6\xD0\xCE\xC4", "中文", ReadCodePage},
    {"OEM 850 text with the console's code page 850", Auto, Western, "Caf\x82 \x94 \xC9\xCD\xBB",
     "Café ö ╔═╗", ReadCodePage},
    {"forced OEM reads the console's code page", Oem, Western, "\x82\xA0", "éá", ReadCodePage},
    {"forced ANSI reads the ANSI code page", Ansi, Western, "\x82\xA0", "‚\xC2\xA0", ReadCodePage},
    {"forced ANSI reads UTF-8 as the code page", Ansi, Japanese, "\xC3\xA9", "ﾃｩ", ReadCodePage},
    {"forced OEM keeps 932 as the console's", Oem, Japanese, SjisA, "あ", ReadCodePage},
    {"forced UTF-8 reads UTF-8", Utf8, Western, "é", "é", ReadUtf8},
    {"forced UTF-8 reads a byte that is none as the console's code page", Utf8, Western, "é\x82",
     "éé", ReadUtf8},
    {"half-width kana that are also UTF-8 read as UTF-8", Auto, Japanese, "\xC3\xBD", "ý",
     ReadUtf8},
    // Bytes that are no character: kept as themselves, a joiner after a byte that could start a
    // UTF-8 sequence.
    {"a lead byte before a byte that is no trail", Auto, Japanese, "\x82 x", "\x82 x",
     ReadCodePage},
    {"a lead byte 0xC2-0xF4 kept takes the joiner", Auto, Japanese, "\xEF x", "\xEF" + Wj + " x",
     ReadCodePage},
    {"a lead byte at the stream's end", Auto, Japanese, "a\x88", "a\x88", ReadCodePage},
    {"a lead byte 0xE0 at the stream's end", Auto, Japanese, "a\xE0", "a\xE0" + Wj, ReadCodePage},
    {"two pairs of no character stay apart", Ansi, Japanese, "\xEF\x85\x85\x40",
     "\xEF" + Wj + "\x85\x85@", ReadCodePage},
    {"a console in UTF-8 keeps what is not UTF-8", Auto, TStreamCodePages{932, 65001}, "é\x82 ",
     "é\x82 ", ReadUtf8},
    {"a lone UTF-8 start at the end reads as the code page", Auto, Japanese, "ab\xEF\xBF",
     "ab\xEF" + Wj + "ｿ", ReadCodePage},
};

void PrintTo(const TWholeCase &c, std::ostream *os) {
    *os << c.Name;
}

class WholeStream : public testing::TestWithParam<TWholeCase> {};

// The same stream cut into two reads at every byte, and read a byte at a time: a character cut by
// a read is held back for the next, so the view shows the same text (the reading being decided
// by the first non-ASCII text, which every cut delivers whole to the decision).
TEST_P(WholeStream, ShowsTheSameTextWhereverTheReadsAreCut) {
    const TWholeCase &c = GetParam();
    const TRun whole = Decode(c.Encoding, c.Pages, {c.Bytes});
    EXPECT_EQ(Hex(whole.Text), Hex(c.Shown));
    EXPECT_EQ(whole.Reading, c.Reading);
    for (std::size_t cut = 0; cut <= c.Bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const TRun two = Decode(c.Encoding, c.Pages, {c.Bytes.substr(0, cut), c.Bytes.substr(cut)});
        EXPECT_EQ(Hex(two.Text), Hex(c.Shown));
        EXPECT_EQ(two.Reading, c.Reading);
    }
    Pieces bytes;
    for (char b : c.Bytes)
        bytes.push_back(std::string(1, b));
    const TRun single = Decode(c.Encoding, c.Pages, bytes);
    EXPECT_EQ(Hex(single.Text), Hex(c.Shown));
    // What was read in the ANSI code page goes back to the same bytes in an ANSI save, the kept
    // bytes as they came.
    if (whole.Reading == ReadCodePage && whole.CodePage == c.Pages.Ansi) {
        const TSavedText saved = EncodeForSave(whole.Text, c.Pages.Ansi);
        EXPECT_EQ(saved.Encoding, TSavedEncoding::Ansi);
        EXPECT_EQ(Hex(saved.Bytes), Hex(c.Bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Decoder, WholeStream, testing::ValuesIn(kWholeCases),
                         [](const testing::TestParamInfo<TWholeCase> &info) {
                             std::string name;
                             for (const char *p = info.param.Name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Streams whose reads decide: what the first read holds is all the decoder knows when it
// chooses, and the choice holds.
TEST(Decoder, TheChoiceIsMadeFromWhatHasArrivedAndHolds) {
    struct TCase {
        const char *Name;
        Pieces Reads;
        std::string Shown;
        TStreamReading Reading;
    };
    const TCase cases[] = {
        {"ASCII first, UTF-8 in the next read", {"dir\r\n", "日本 é"}, "dir\r\n日本 é", ReadUtf8},
        {"ASCII first, code page 932 in the next read",
         {"dir\r\n", SjisNihongo},
         "dir\r\n" + Nihongo,
         ReadCodePage},
        // UTF-8 chosen, then bytes that are not: each byte where no sequence starts is read as one
        // character of the code page (a lead byte with the byte after it), and UTF-8 reading goes
        // on after it.
        {"invalid UTF-8 after UTF-8 was chosen",
         {"é\r\n", SjisA + SjisHyo + "x ☃"},
         "é\r\nあ表x ☃",
         ReadUtf8},
        {"a byte that is no character after UTF-8 was chosen: no joiner",
         {"é", "\x82 \xEF z"},
         "é\x82 \xEF z",
         ReadUtf8},
        {"code page 932 chosen, then UTF-8 bytes read as the code page",
         {SjisA, "\xC3\xA9"},
         "あﾃｩ",
         ReadCodePage},
        {"a UTF-8 character cut before the choice", {"ab\xE6\x97", "\xA5"}, "ab日", ReadUtf8},
        {"a UTF-8 start cut, then bytes that are not UTF-8",
         {"ab\xEF", "\xBF "},
         "ab\xEF" + Wj + "ｿ ",
         ReadCodePage},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = Decode(Auto, Japanese, c.Reads);
        EXPECT_EQ(Hex(run.Text), Hex(c.Shown));
        EXPECT_EQ(run.Reading, c.Reading);
    }
}

// A read's text reaches the view at once; only what cannot be shown yet waits.
TEST(Decoder, PassesOnAllButACutCharacterAtOnce) {
    TStreamDecoder decoder(Auto, Japanese);
    std::string out;
    decoder.Decode("C:\\>", out);
    EXPECT_EQ(out, "C:\\>");
    EXPECT_EQ(decoder.Reading(), Undecided);
    decoder.Decode("\xE6\x97", out); // the first two bytes of 日
    EXPECT_EQ(out, "C:\\>");
    EXPECT_EQ(decoder.Reading(), Undecided);
    decoder.Decode("\xA5", out); // its last byte
    EXPECT_EQ(Hex(out), Hex("C:\\>日"));
    EXPECT_EQ(decoder.Reading(), ReadUtf8);
    decoder.Decode("\x93", out); // no UTF-8: a Shift-JIS lead byte, which waits for its trail
    decoder.Decode("", out);
    EXPECT_EQ(Hex(out), Hex("C:\\>日"));
    decoder.Finish(out);
    EXPECT_EQ(Hex(out), Hex("C:\\>日\x93"));
}

// A long stream read in pieces of every small size gives the text read whole.
TEST(Decoder, LongStreamsInPiecesOfEverySize) {
    std::string sjis, expected;
    for (int i = 0; i < 3000; ++i) {
        sjis += SjisNihongo + SjisKana + SjisHyo + " " + std::to_string(i) + "\r\n";
        expected += Nihongo + "ｱ表 " + std::to_string(i) + "\r\n";
    }
    std::string utf8 = expected;
    for (const auto &[bytes, shown] : {std::pair{sjis, expected}, std::pair{utf8, expected}}) {
        for (std::size_t size = 1; size <= 7; ++size) {
            SCOPED_TRACE(size);
            Pieces reads;
            for (std::size_t i = 0; i < bytes.size(); i += size)
                reads.push_back(bytes.substr(i, size));
            EXPECT_TRUE(Decode(Auto, Japanese, reads).Text == shown);
        }
        EXPECT_TRUE(Decode(Auto, Japanese, {bytes}).Text == shown);
    }
}

// Random bytes, read in random pieces, saved again in the code page they were read in: the same
// bytes. In UTF-8 (a console in code page 65001) every byte that is not UTF-8 is kept; in the code
// pages every character goes back to its bytes, and every byte that is none is kept. (The rows
// whose characters 932 holds twice, 0x87, 0xED, 0xEE and 0xFA-0xFC, are left out: a character goes
// back to the system's own one of its two forms.)
TEST(Save, RandomBytesReadAndSavedAreTheBytesThatCame) {
    std::mt19937 random(26);
    struct TCase {
        TStreamEncoding Encoding;
        TStreamCodePages Pages;
        unsigned SavedIn;
    };
    const TCase cases[] = {{Auto, {932, 65001}, 65001},
                           {Ansi, Japanese, 932},
                           {Ansi, Chinese, 936},
                           {Oem, Western, 850},
                           {Ansi, Western, 1252}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.SavedIn);
        for (int round = 0; round < 2000; ++round) {
            std::string bytes;
            const std::size_t size = random() % 40;
            while (bytes.size() < size) {
                const unsigned char b = static_cast<unsigned char>(random());
                if (b == 0 || b == 0x87 || b == 0xED || b == 0xEE || b >= 0xFA)
                    continue;
                bytes += static_cast<char>(b);
            }
            Pieces reads;
            for (std::size_t i = 0; i < bytes.size();) {
                const std::size_t n = 1 + random() % 4;
                reads.push_back(bytes.substr(i, n));
                i += n;
            }
            const TRun run = Decode(c.Encoding, c.Pages, reads);
            // A forced reading does not depend on where the reads were cut.
            ASSERT_EQ(Hex(run.Text), Hex(Decode(c.Encoding, c.Pages, {bytes}).Text));
            const TSavedText saved = EncodeForSave(run.Text, c.SavedIn);
            ASSERT_EQ(Hex(saved.Bytes), Hex(bytes)) << "shown: " << Hex(run.Text);
            ASSERT_EQ(saved.Encoding, TSavedEncoding::Ansi);
        }
    }
}

// The save: ANSI when every character has an exact form in the code page, else UTF-8 with a
// byte-order mark.
TEST(Save, WritesAnsiWhenEveryCharacterFitsElseUtf8WithABom) {
    struct TCase {
        const char *Name;
        std::string View;
        unsigned CodePage;
        std::string Bytes; // empty: the view's text after a byte-order mark
        TSavedEncoding Encoding;
    };
    const TSavedEncoding ansi = TSavedEncoding::Ansi;
    const TSavedEncoding utf8 = TSavedEncoding::Utf8WithBom;
    const TCase cases[] = {
        {"an empty view", "", 932, "", ansi},
        {"code page 932 text", Nihongo + "ｱ表\r\nC:\\>", 932,
         SjisNihongo + SjisKana + SjisHyo + "\r\nC:\\>", ansi},
        {"a character 932 lacks", Nihongo + " ☃", 932, "", utf8},
        {"é has no form in 932 (no look-alike e)", "caf\xC3\xA9", 932, "", utf8},
        {"¥ is no 0x5C: the bytes must read back as the text", "\xC2\xA5", 932, "", utf8},
        {"é in 1252", "café", 1252, "caf\xE9", ansi},
        {"characters 932 holds twice go in the form the system writes", "≒∵", 932,
         "\x81\xE0\x81\xE6", ansi},
        {"kept bytes go back as they came", "a\x82 b\xEF" + Wj + "c", 932,
         "a\x82 b\xEF"
         "c",
         ansi},
        {"a joiner the decoder did not put stays a character", "a" + Wj + "b", 932, "", utf8},
        {"kept bytes beside a character that does not fit", "\x82☃", 932, "", utf8},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TSavedText saved = EncodeForSave(c.View, c.CodePage);
        EXPECT_EQ(saved.Encoding, c.Encoding);
        const std::string bytes = c.Encoding == utf8 ? "\xEF\xBB\xBF" + c.View : c.Bytes;
        EXPECT_EQ(Hex(saved.Bytes), Hex(bytes));
    }
}

} // namespace
