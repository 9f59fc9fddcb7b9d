// The completion look-up against the plain rule: on lists made of letters in both cases,
// double-byte characters whose trail bytes are letters, multi-byte UTF-8 and lead bytes cut off
// by the end of a text, the first entry it finds is the one a scan of every entry finds, in every
// code page kind, whether the look-up was built at once or kept up as entries were appended.
#include "forms/AutoComplete.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// First entry by the rule itself, entry by entry.
int Scan(const std::vector<AnsiString> &items, const AnsiString &prefix, TCodePageKind kind) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (StartsWithIgnoreAsciiCase(items[i], prefix, kind))
            return static_cast<int>(i);
    return -1;
}

// Pieces that text is made of: ASCII letters of both cases and other ASCII, a code page 932
// character whose trail byte is a letter ("\x82" "a" / "\x82" "A" differ), a UTF-8 character,
// and lone lead bytes.
const std::vector<AnsiString> kPieces = {"a",
                                         "A",
                                         "b",
                                         "B",
                                         "z",
                                         "-",
                                         " ",
                                         "\x82"
                                         "a",
                                         "\x82"
                                         "A",
                                         "\xe3\x81\x82",
                                         "\x82",
                                         "\xe3",
                                         "\xe3\x81"};

AnsiString RandomText(std::mt19937 &random, std::size_t most) {
    AnsiString s;
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, most)(random);
    for (std::size_t i = 0; i < n; ++i)
        s += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(random)];
    return s;
}

TEST(CompletionIndex, FindsWhatTheRuleFindsOnTrickyText) {
    std::mt19937 random(20260101);
    for (const TCodePageKind kind :
         {TCodePageKind::Dbcs932, TCodePageKind::Utf8, TCodePageKind::SingleByte}) {
        SCOPED_TRACE(static_cast<int>(kind));
        for (int list = 0; list < 40; ++list) {
            std::vector<AnsiString> items;
            TCompletionIndex built, appended;
            // The second look-up sees the list grow in steps, one entry or several at a time.
            (void)appended.FirstStartingWith(items, "x", kind);
            const int count = std::uniform_int_distribution<int>(0, 60)(random);
            while (static_cast<int>(items.size()) < count) {
                const std::size_t step = std::uniform_int_distribution<std::size_t>(1, 5)(random);
                for (std::size_t i = 0; i < step; ++i)
                    items.push_back(RandomText(random, 4));
                appended.Appended(items, step);
            }
            for (int probe = 0; probe < 60; ++probe) {
                // Prefixes of entries (with their case changed) and random ones.
                AnsiString prefix = RandomText(random, 3);
                if (!items.empty() && probe % 2 == 0) {
                    const AnsiString &item = items[random() % items.size()];
                    prefix = item.substr(0, random() % (item.size() + 1));
                    for (char &c : prefix)
                        if (c >= 'a' && c <= 'z' && random() % 2)
                            c = static_cast<char>(c - 'a' + 'A');
                }
                SCOPED_TRACE(testing::PrintToString(prefix));
                const int expected = Scan(items, prefix, kind);
                EXPECT_EQ(built.FirstStartingWith(items, prefix, kind), expected);
                EXPECT_EQ(appended.FirstStartingWith(items, prefix, kind), expected);
            }
        }
    }
}

TEST(CompletionIndex, AnInvalidatedLookUpIsBuiltAnewFromTheList) {
    std::vector<AnsiString> items = {"cd work", "CD Home", "dir"};
    TCompletionIndex index;
    EXPECT_EQ(index.FirstStartingWith(items, "cd h"), 1);
    // An entry put in front moves the others: the look-up must not keep the old positions.
    items.insert(items.begin(), "cd hidden");
    index.Invalidate();
    EXPECT_EQ(index.FirstStartingWith(items, "cd h"), 0);
    EXPECT_EQ(index.FirstStartingWith(items, "DI"), 3);
    items.clear();
    index.Invalidate();
    EXPECT_EQ(index.FirstStartingWith(items, "d"), -1);
}

TEST(CompletionIndex, TheRuleOverTheLookUpGivesWhatTheRuleOverTheListGives) {
    TStringList list;
    std::vector<AnsiString> items = {"git status", "Git log", "grep -r", "git LOG --stat"};
    for (const AnsiString &s : items)
        list.Add(s);
    TCompletionIndex index;
    struct TCase {
        const char *Text;
        int SelStart, SelLength;
        const char *Ch;
    };
    const TCase cases[] = {{"gi", 2, 0, "t"}, {"git l", 5, 0, "o"}, {"git lx", 5, 1, "O"},
                           {"gr", 2, 0, "x"}, {"abc", 1, 0, "\b"},  {"", 0, 0, "G"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text + std::string("|") + c.Ch);
        const TCompletion byList =
            AutoCompleteChar(list, c.Text, c.SelStart, c.SelLength, c.Ch, TCodePageKind::Utf8);
        const TCompletion byIndex = AutoCompleteChar(items, index, c.Text, c.SelStart, c.SelLength,
                                                     c.Ch, TCodePageKind::Utf8);
        EXPECT_EQ(byIndex.Consumed, byList.Consumed);
        EXPECT_EQ(byIndex.Changed, byList.Changed);
        EXPECT_EQ(byIndex.Text, byList.Text);
        EXPECT_EQ(byIndex.SelStart, byList.SelStart);
        EXPECT_EQ(byIndex.SelLength, byList.SelLength);
        EXPECT_EQ(byIndex.ItemIndex, byList.ItemIndex);
    }
}

} // namespace
