// String lists and the list-file format: the reading rules for every kind of line end, the bytes
// written, and the failures of reading and writing real files.
#include "rtl/Classes.h"
#include "common/NativeText.h"
#include "common/TestFiles.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Entries = std::vector<AnsiString>;

// Keeps all n bytes, so a NUL inside the literal stays part of the text instead of ending it, as
// it would for a plain C string.
AnsiString Bytes(const char *s, std::size_t n) {
    return AnsiString(s, n);
}

// Reads the entries back through Count and operator[] only, so any TStrings, including the test's
// own plain list, can be compared with a vector of expected entries.
Entries EntriesOf(const TStrings &list) {
    Entries entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.push_back(list[i]);
    return entries;
}

// CR LF, a lone LF and a lone CR each end one entry, and a break at the very end adds no entry;
// "a\n\rb" gives "a", then an empty entry closed by the CR, then "b". A NUL byte ends the whole
// text, so "\0a" gives nothing. Shift-JIS trail bytes of 0x5C are kept as they are.
TEST(ListFormat, ParseTextReadingRules) {
    struct Case {
        AnsiString text;
        Entries expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},           // last line without a break
        {"a\r\n\r\n", {"a", ""}},         // two breaks at the end: an empty last entry
        {"a\n\n\nb", {"a", "", "", "b"}}, // empty lines inside
        {"a\n\rb", {"a", "", "b"}},       // LF CR: an entry, then an empty one
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\n\r", {"", ""}},
        {" dir \r\n\tx\t", {" dir ", "\tx\t"}}, // blanks are part of the entry
        {Bytes("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
        {Bytes("a\0", 2), {"a"}},
        {Bytes("\0a", 2), {}},
        {Bytes("a\r\0b", 4), {"a"}},
        {"\x95\x5C\r\n\x83\x5C", {"\x95\x5C", "\x83\x5C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(TStrings::ParseText(c.text), c.expected);
        TStringList list;
        // The entry added before SetText must be gone afterwards, so each case also shows that
        // SetText replaces the list rather than appending to it.
        list.Add("old");
        list.SetText(c.text);
        EXPECT_EQ(EntriesOf(list), c.expected);
    }
}

// Every entry, the last one and a lone empty one included, is followed by a break: {""} gives
// "\n", and {} gives the empty string.
TEST(ListFormat, TextPutsTheLineBreakAfterEveryEntry) {
    struct Case {
        Entries entries;
        AnsiString text;
    };
    const Case cases[] = {
        {{}, ""},
        {{""}, "\n"},
        {{"a", "", "b"}, "a\n\nb\n"},
        {{" x ", "\x95\x5C"}, " x \n\x95\x5C\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.entries));
        TStringList list;
        for (const AnsiString &e : c.entries)
            list.Add(e);
        EXPECT_EQ(list.Text(), NativeLines(c.text));
        // Reading the written text back gives the same entries, because a break at the end adds no
        // entry.
        EXPECT_EQ(TStrings::ParseText(list.Text()), c.entries);
    }
}

// Each load replaces the entry added beforehand, and every kind of line end gives the same three
// commands.
TEST(ListFiles, LoadFromFileWithEachLineEnd) {
    TempDir dir;
    struct Case {
        AnsiString content;
        Entries expected;
    };
    const Case cases[] = {
        {"dir\r\ncls\r\ncd ..\r\n", {"dir", "cls", "cd .."}},
        {"dir\ncls\ncd ..\n", {"dir", "cls", "cd .."}},
        {"dir\rcls\rcd ..\r", {"dir", "cls", "cd .."}},
        {"dir\r\ncls", {"dir", "cls"}},
        {Bytes("dir\r\n\0cls\r\n", 11), {"dir"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        WriteFile(dir / "default.ini", c.content);
        TStringList list;
        list.Add("replaced");
        list.LoadFromFile(dir / "default.ini");
        EXPECT_EQ(EntriesOf(list), c.expected);
    }
}

TEST(ListFiles, SaveToFileWritesExactBytes) {
    TempDir dir;
    const AnsiString path = dir / "cmdList.ini";
    // The old file is longer than the new text, so any tail left over from the old content would
    // show up in the exact byte comparison below.
    WriteFile(path, AnsiString(1000, 'z')); // replaced, not merged
    TStringList list;
    for (const AnsiString &e : Entries{"dir", " cd .. ", "", "echo \x95\x5C"})
        list.Add(e);
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), NativeLines("dir\n cd .. \n\necho \x95\x5C\n"));

    TStringList loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(EntriesOf(loaded), EntriesOf(list));

    // An empty list still writes a file, and that file has no bytes at all.
    list.Clear();
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_TRUE(FileExists(path));
}

// A missing file and a folder both fail to open; a path inside a missing folder and a folder's own
// name both fail to create. Each message names the full path.
TEST(ListFiles, FailuresNameThePath) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    TStringList list;
    list.Add("keep");
    struct Case {
        AnsiString path;
        bool loading;
        AnsiString message;
    };
    const Case cases[] = {
        {dir / "missing.ini", true, "ファイル " + (dir / "missing.ini") + " は開けません"},
        {dir / "folder.ini", true, "ファイル " + (dir / "folder.ini") + " は開けません"},
        {dir / "no/cmdList.ini", false,
         "ファイル " + (dir / "no/cmdList.ini") + " を作成できません"},
        {dir / "folder.ini", false, "ファイル " + (dir / "folder.ini") + " を作成できません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        try {
            if (c.loading)
                list.LoadFromFile(c.path);
            else
                list.SaveToFile(c.path);
            // Reached only when the call raised nothing.
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError &e) {
            EXPECT_TRUE(c.loading);
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EFCreateError &e) {
            EXPECT_FALSE(c.loading);
            EXPECT_EQ(e.Message(), c.message);
        }
        // A failed load leaves the list as it was.
        EXPECT_EQ(EntriesOf(list), Entries{"keep"});
    }
}

TEST(StringList, InsertDeleteAndIndexRange) {
    TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("d"), 1);
    list.Insert(0, "a");
    list.Insert(2, "c");
    list.Insert(4, "e");
    EXPECT_EQ(EntriesOf(list), (Entries{"a", "b", "c", "d", "e"}));
    list.Delete(1);
    EXPECT_EQ(EntriesOf(list), (Entries{"a", "c", "d", "e"}));

    // Four entries remain, so 4 is still a valid place for Insert (it appends there); 5 is the
    // first index past that, and -1 and 100 lie further outside.
    for (int bad : {-1, 5, 100}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(list.Insert(bad, "x"), EStringListError);
        EXPECT_THROW(list.Get(bad), Exception);
        EXPECT_THROW(list.Delete(bad), Exception);
    }
    // None of the refused calls changed the list.
    EXPECT_EQ(list.Count(), 4);

    TStringList copy;
    copy.Add("gone");
    copy.Assign(list);
    EXPECT_EQ(EntriesOf(copy), EntriesOf(list));
    // Assigning a list to itself keeps its entries and does not empty it first.
    copy.Assign(copy);
    EXPECT_EQ(EntriesOf(copy), EntriesOf(list));
}

// A list that has only the one-entry operations: AddStrings falls back to adding one by one.
class TPlainList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    // at() raises std::out_of_range for a bad index rather than reading past the end.
    AnsiString Get(int index) const override { return FItems.at(static_cast<std::size_t>(index)); }
    void Insert(int index, const AnsiString &s) override {
        // Counts every insertion, so the test can see how many single-entry operations AddStrings
        // used.
        ++Inserts;
        FItems.insert(FItems.begin() + index, s);
    }
    void Delete(int index) override { FItems.erase(FItems.begin() + index); }
    void Clear() override { FItems.clear(); }
    int Inserts = 0;

private:
    std::vector<AnsiString> FItems;
};

TEST(StringList, AddStringsAppendsAllInTheirOrder) {
    struct TCase {
        const char *Name;
        Entries Before, Added, After;
    };
    const TCase cases[] = {
        {"onto an empty list", {}, {"a", "b", ""}, {"a", "b", ""}},
        {"after what is there", {"x"}, {"a", "x"}, {"x", "a", "x"}},
        {"nothing", {"x"}, {}, {"x"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TStringList list;
        TPlainList plain;
        for (const std::string &e : c.Before) {
            list.Add(e);
            plain.Add(e);
        }
        // The entries added beforehand are not counted, so Inserts holds only what AddStrings
        // does.
        plain.Inserts = 0;
        list.AddStrings(std::vector<AnsiString>(c.Added.begin(), c.Added.end()));
        plain.AddStrings(std::vector<AnsiString>(c.Added.begin(), c.Added.end()));
        EXPECT_EQ(EntriesOf(list), c.After);
        EXPECT_EQ(EntriesOf(plain), c.After);
        // One Insert for each added string, duplicates and empty strings included: three for {"a",
        // "b", ""} and none for an empty vector.
        EXPECT_EQ(plain.Inserts, static_cast<int>(c.Added.size()));
    }
}

} // namespace
