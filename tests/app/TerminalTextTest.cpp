// The terminal text filter on its own: a table of streams, each fed whole, in two pieces cut at
// every byte, and byte by byte, into a stand-in for the view that does what the window does with
// each result (the last line written anew when asked, the text appended, the runs applied).
#include "app/TerminalText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Colour(std::int32_t c) {
    if (c == TTextStyle::kViewText)
        return "text";
    if (c == TTextStyle::kViewBack)
        return "back";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%06x", static_cast<unsigned>(c));
    return buffer;
}

// A look as the expected texts write it: "<f=cd0000 B>" and so on.
std::string Describe(const TTextStyle &look) {
    std::string d;
    const auto add = [&d](const std::string &part) { d += (d.empty() ? "" : " ") + part; };
    if (look.Fore != TTextStyle::kViewText)
        add("f=" + Colour(look.Fore));
    if (look.Back != TTextStyle::kViewBack)
        add("b=" + Colour(look.Back));
    if (look.Bold)
        add("B");
    if (look.Faint)
        add("F");
    if (look.Italic)
        add("I");
    if (look.Underline)
        add("U");
    return "<" + d + ">";
}

// The view: its text, a style for each byte, and how often a line was written anew.
struct TViewStandIn {
    std::string Text;
    std::vector<int> Styles;
    int Rewrites = 0;

    void Take(const TShownText &shown) {
        if (shown.RewriteLastLine) {
            ++Rewrites;
            const std::size_t lf = Text.rfind('\n');
            const std::size_t start = lf == std::string::npos ? 0 : lf + 1;
            Text.resize(start);
            Styles.resize(start);
        }
        const std::size_t base = Text.size();
        Text.append(shown.Text);
        Styles.resize(Text.size(), 0);
        for (const TStyleRun &run : *shown.Runs) {
            ASSERT_LE(run.Start + run.Length, shown.Text.size());
            ASSERT_NE(run.Style, 0);
            for (std::size_t i = 0; i < run.Length; ++i)
                Styles[base + run.Start + i] = run.Style;
        }
    }

    // The text with each styled stretch marked by its look. A line break shows no look, whether
    // a run covers it or not.
    std::string Marked(const TTerminalStyles &styles) const {
        std::string out;
        int current = 0;
        for (std::size_t i = 0; i <= Text.size(); ++i) {
            const bool shows = i < Text.size() && Text[i] != '\n' && Text[i] != '\r';
            const int style = shows ? Styles[i] : 0;
            if (style != current) {
                if (current != 0)
                    out += "</>";
                if (style != 0)
                    out += Describe(styles.Look(style));
                current = style;
            }
            if (i < Text.size())
                out += Text[i];
        }
        return out;
    }
};

struct TCase {
    const char *Name;
    std::string Input;
    std::string Shown; // marked as TViewStandIn::Marked writes it
    TCodePageKind Kind = TCodePageKind::Utf8;
    const char *LineBreak = "\n";
};

std::string Esc(const std::string &s) {
    return "\x1b" + s;
}

const std::vector<TCase> &Cases() {
    static const std::vector<TCase> cases = {
        {"colour", "a" + Esc("[31m") + "red" + Esc("[0m") + "b\n", "a<f=cd0000>red</>b\n"},
        {"hex-like text stays", "0xAB xA [31m\n", "0xAB xA [31m\n"},
        {"gcc error", Esc("[01;31m") + Esc("[K") + "error:" + Esc("[m") + Esc("[K") + " x\n",
         "<f=cd0000 B>error:</> x\n"},
        {"CR overwrites the start", "abcdef\rxy\n", "xycdef\n"},
        {"progress", "10%\r100%\n", "100%\n"},
        {"progress among lines", "one\n10%\r20%\r30%\ndone\n", "one\n30%\ndone\n"},
        {"CR LF is a line break", "a\r\nb\r\n", "a\nb\n"},
        {"CR LF for a CR LF view", "a\r\nb\nc", "a\r\nb\r\nc", TCodePageKind::Utf8, "\r\n"},
        {"CR CR LF", "a\r\r\nb\n", "a\nb\n"},
        {"lone CR at the end", "abc\r", "abc"},
        {"OSC title ended by BEL", Esc("]0;title") + "\x07text\n", "text\n"},
        {"OSC title ended by ST", Esc("]2;title") + Esc("\\") + "text\n", "text\n"},
        {"hyperlink", Esc("]8;;http://x/") + Esc("\\") + "link" + Esc("]8;;") + Esc("\\") + "\n",
         "link\n"},
        {"DCS", Esc("P1$r0m") + Esc("\\") + "x\n", "x\n"},
        {"256 colours", Esc("[38;5;196m") + "X" + Esc("[48;5;21m") + "Y" + Esc("[0m") + "\n",
         "<f=ff0000>X</><f=ff0000 b=0000ff>Y</>\n"},
        {"256 greys and 16", Esc("[38;5;232m") + "g" + Esc("[38;5;9m") + "r" + Esc("[m"),
         "<f=080808>g</><f=ff0000>r</>"},
        {"24-bit", Esc("[38;2;1;2;3m") + "Z" + Esc("[48:2::10:20:30m") + "W" + Esc("[m") + "\n",
         "<f=010203>Z</><f=010203 b=0a141e>W</>\n"},
        {"bright", Esc("[92;101m") + "k" + Esc("[39;49m") + "n", "<f=00ff00 b=ff0000>k</>n"},
        {"inverse", Esc("[7m") + "I" + Esc("[27m") + "J" + Esc("[31;7m") + "K" + Esc("[m") + "\n",
         "<f=back b=text>I</>J<f=back b=cd0000>K</>\n"},
        {"faces", Esc("[1;2;3;4m") + "a" + Esc("[22;23m") + "b" + Esc("[24m") + "c" + Esc("[4:0m"),
         "<B F I U>a</><U>b</>c"},
        {"style across lines", Esc("[1m") + "ab\ncd" + Esc("[0m") + "\n", "<B>ab</>\n<B>cd</>\n"},
        {"overwrite in colour", "aaaa\r" + Esc("[32m") + "bb" + Esc("[m") + "\n",
         "<f=00cd00>bb</>aa\n"},
        {"backspace", "abc\b\bX\n", "aXc\n"},
        {"backspace at the start", "\b\bA\n", "A\n"},
        {"backspace over UTF-8", "a\xe3\x81\x82\bb\n", "ab\n"},
        {"erase to the end", "abcdef\r" + Esc("[K") + "xy\n", "xy\n"},
        {"erase to the cursor", "abc" + Esc("[1K") + "d\n", "   d\n"},
        {"erase to the cursor on a character", "abc\b" + Esc("[1K") + "d\n", "  d\n"},
        {"erase the line", "abc" + Esc("[2K") + "d\n", "   d\n"},
        {"erase the line after CR", "abc\r" + Esc("[2K") + "d\n", "d\n"},
        {"cursor movement and charsets go",
         Esc("(B") + "a" + Esc("[2A") + "b" + Esc("[10;5H") + Esc(")0") + Esc("7") + Esc("[?25l") +
             "\n",
         "ab\n"},
        {"BEL dropped",
         "a\x07"
         "b\n",
         "ab\n"},
        {"lone ESC stays",
         "a\x1b\x01"
         "b\n",
         "a\x1b\x01"
         "b\n"},
        {"ESC at the end stays", "a\x1b", "a\x1b"},
        {"unterminated sequence", "a" + Esc("[12"), "a\x1b[12"},
        {"sequence broken by a line", "x" + Esc("[1") + "\nb\n", "x\x1b[1\nb\n"},
        {"sequence too long", Esc("]") + std::string(5000, 'x') + "\n",
         "\x1b]" + std::string(5000, 'x') + "\n"},
        {"cp932", "\x82\xa0\x82\xa2\n", "\x82\xa0\x82\xa2\n", TCodePageKind::Dbcs932},
        {"cp932 overwritten by a character", "\x82\xa0\x82\xa2\rX\n", "X\x82\xa2\n",
         TCodePageKind::Dbcs932},
        {"cp932 trail byte like a lead", "\x81\x81\x81\x5c\b!\n", "\x81\x81!\n",
         TCodePageKind::Dbcs932},
        {"UTF-8 split", "\xe3\x81\x82\xe3\x81\x84\n", "\xe3\x81\x82\xe3\x81\x84\n"},
    };
    return cases;
}

std::string Through(const TCase &c, const std::vector<std::string_view> &pieces, int *rewrites,
                    TTerminalStyles &styles) {
    TTerminalText filter(styles, c.LineBreak, c.Kind);
    TViewStandIn view;
    for (std::string_view piece : pieces)
        view.Take(filter.Feed(piece));
    view.Take(filter.Finish());
    if (rewrites)
        *rewrites = view.Rewrites;
    return view.Marked(styles);
}

TEST(TerminalText, TableWholeAndCutAtEveryByte) {
    for (const TCase &c : Cases()) {
        SCOPED_TRACE(c.Name);
        TTerminalStyles styles;
        {
            TTerminalText filter(styles, c.LineBreak, c.Kind);
            TViewStandIn view;
            view.Take(filter.FeedAll(c.Input));
            EXPECT_EQ(view.Marked(styles), c.Shown) << "all at once";
            EXPECT_EQ(view.Rewrites, 0);
        }
        EXPECT_EQ(Through(c, {c.Input}, nullptr, styles), c.Shown) << "one piece";
        const std::string_view in = c.Input;
        const std::size_t step = in.size() > 600 ? 97 : 1;
        for (std::size_t cut = 0; cut <= in.size(); cut += step) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_EQ(Through(c, {in.substr(0, cut), in.substr(cut)}, nullptr, styles), c.Shown);
        }
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < in.size(); ++i)
            bytes.push_back(in.substr(i, 1));
        EXPECT_EQ(Through(c, bytes, nullptr, styles), c.Shown) << "byte by byte";
    }
}

TEST(TerminalText, LiveProgressRewritesOnlyTheLastLine) {
    TTerminalStyles styles;
    TTerminalText filter(styles, "\n", TCodePageKind::Utf8);
    TViewStandIn view;
    view.Take(filter.Feed("before\n"));
    const char *const steps[] = {"\r0%", "\r50%", "\r100%"};
    for (const char *step : steps) {
        view.Take(filter.Feed(step));
        EXPECT_EQ(view.Text, "before\n" + std::string(step + 1));
    }
    view.Take(filter.Feed("\n"));
    view.Take(filter.Finish());
    EXPECT_EQ(view.Text, "before\n100%\n");
    // The first step only adds to an empty line; the next two write it anew.
    EXPECT_EQ(view.Rewrites, 2);

    // Text that only grows a line never has it written anew.
    TViewStandIn grow;
    for (const std::string &piece : {std::string("ab"), std::string("cd"), Esc("[31m"),
                                     std::string("ef\n"), std::string("gh")})
        grow.Take(filter.Feed(piece));
    grow.Take(filter.Finish());
    EXPECT_EQ(grow.Marked(styles), "abcd<f=cd0000>ef</>\n<f=cd0000>gh</>");
    EXPECT_EQ(grow.Rewrites, 0);
}

TEST(TerminalText, PlainTextPassesUncopied) {
    TTerminalStyles styles;
    TTerminalText filter(styles, "\n", TCodePageKind::Utf8);
    const std::string text = "plain line\tone\nline two\n";
    const TShownText shown = filter.Feed(text);
    EXPECT_EQ(shown.Text.data(), text.data());
    EXPECT_EQ(shown.Text.size(), text.size());
    // A view whose line break is CR LF takes text made of such lines as it is too.
    TTerminalText crLf(styles, "\r\n", TCodePageKind::Dbcs932);
    const std::string lines = "one\r\n\x93\xfa\x96\x7b\r\n";
    EXPECT_EQ(crLf.FeedAll(lines).Text.data(), lines.data());
    EXPECT_EQ(crLf.Feed(lines).Text.data(), lines.data());
    // A character cut by the piece's end waits.
    const std::string cut = "x\xe3\x81";
    EXPECT_EQ(filter.Feed(cut).Text, "x");
    EXPECT_EQ(filter.Feed("\x82\n").Text, "\xe3\x81\x82\n");
}

TEST(TerminalText, LineMovedOffStartsAfterOtherText) {
    TTerminalStyles styles;
    TTerminalText filter(styles, "\n", TCodePageKind::Utf8);
    TViewStandIn view;
    view.Take(filter.Feed("10%"));
    view.Text += "\nother\n";
    filter.LineMovedOff();
    view.Take(filter.Feed("\r20%\n"));
    EXPECT_EQ(view.Text, "10%\nother\n20%\n");
    EXPECT_EQ(view.Rewrites, 0);
}

TEST(TerminalText, StylesAreBoundedAndSkipTheViewsOwn) {
    TTerminalStyles styles;
    std::vector<int> numbers;
    for (int i = 0; i < 300; ++i) {
        TTextStyle look;
        look.Fore = i * 3;
        look.Underline = i % 2 == 1;
        numbers.push_back(styles.StyleOf(look));
    }
    EXPECT_EQ(styles.Count(), TTerminalStyles::kMostLooks);
    for (int n : numbers) {
        EXPECT_TRUE((n >= 1 && n <= 31) || (n >= 40 && n <= 255)) << n;
    }
    EXPECT_EQ(styles.TakeNew().size(), static_cast<std::size_t>(TTerminalStyles::kMostLooks));
    EXPECT_TRUE(styles.TakeNew().empty());
    // Past the bound a look takes the nearest one with the same faces.
    TTextStyle late;
    late.Fore = 0x000258;
    late.Underline = true;
    const TTextStyle &near = styles.Look(styles.StyleOf(late));
    EXPECT_TRUE(near.Underline);
    // 0x000159 (115 * 3) is one off in green and in blue; 600 itself is not underlined.
    EXPECT_EQ(near.Fore, 0x000159);
    // The plain look is 0 and never takes a number.
    EXPECT_EQ(styles.StyleOf(TTextStyle{}), 0);
    styles.Reset();
    EXPECT_EQ(styles.Count(), 0);
}

} // namespace

TEST(TerminalText, AStreamsOwnColourStandsInForThePlainOne) {
    // One filter for both streams, as the window's live output has it: the error stream's plain
    // text in its colour, the program's own colour (and its reset to the default) winning, a CR
    // LF cut in two by a change of stream still one line break, and the output plain again.
    constexpr std::int32_t kError = 0xA00000;
    TTerminalStyles styles;
    TTerminalText filter(styles, "\n", TCodePageKind::Utf8);
    TViewStandIn view;
    view.Take(filter.Feed("out1\n"));
    filter.SetPlainFore(kError);
    view.Take(filter.Feed("err1\r"));
    view.Take(filter.Feed("\nerr2 " + Esc("[32m") + "green" + Esc("[39m") + " back " + Esc("[7m") +
                          "inv" + Esc("[0m") + "\n"));
    filter.SetPlainFore(TTextStyle::kViewText);
    view.Take(filter.Feed("out2\n"));
    view.Take(filter.Finish());
    EXPECT_EQ(view.Marked(styles), "out1\n<f=a00000>err1</>\n<f=a00000>err2 </><f=00cd00>green</>"
                                   "<f=a00000> back </><f=back b=a00000>inv</>\nout2\n");
    // Whole, as a collected stream goes.
    TTerminalText whole(styles, "\n", TCodePageKind::Utf8);
    whole.SetPlainFore(kError);
    TViewStandIn collected;
    collected.Take(whole.FeedAll("e1\r\ne2\n"));
    collected.Take(whole.FeedAll("e3\n"));
    EXPECT_EQ(collected.Marked(styles), "<f=a00000>e1</>\n<f=a00000>e2</>\n<f=a00000>e3</>\n");
}
