// The profile rules on text (reading, replacing in place, adding keys and sections), the integer
// reading rule, and TIniFile on real files in a temporary folder.
#include "rtl/IniFiles.h"
#include "common/NativeText.h"
#include "common/TestFiles.h"
#include "rtl/FileStreams.h"
#include "rtl/FileSys.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// The system's error number for a file in a folder that does not exist.
#ifdef _WIN32
constexpr unsigned MissingFolderError = 3; // ERROR_PATH_NOT_FOUND
#else
constexpr unsigned MissingFolderError = ENOENT;
#endif

std::set<std::string> Names(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

constexpr auto Sjis = TCodePageKind::Dbcs932;
constexpr auto Utf8 = TCodePageKind::Utf8;

TEST(TryStrToInt, DecimalAndHexadecimalForms) {
    struct Case {
        AnsiString s;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"  900", true, 900},
        {"+5", true, 5},
        {"-20", true, -20},
        {"0001", true, 1},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"000000000000002147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0x320", true, 800},
        {"0X320", true, 800},
        {"$320", true, 800},
        {"x320", true, 800},
        {"X320", true, 800},
        {"$ff", true, 255},
        {"  $aB", true, 0xAB},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT_MIN},
        {"$7FFFFFFF", true, INT_MAX},
        {"$00000000FF", true, 255},
        {"-$10", true, 16}, // a sign before the prefix is ignored
        {"+0x10", true, 16},
        {"-0xFFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"x", false, 0},
        {"$G", false, 0},
        {"0x-1", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"700px", false, 0},
        {"12 ", false, 0},
        {"- 5", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"1e3", false, 0},
        {"\t5", false, 0},
        {"yes", false, 0},
        {"true", false, 0},
        {"$ 1", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        int value = 12345;
        EXPECT_EQ(TryStrToInt(c.s, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 12345);
    }
}

const AnsiString Sample = "; settings\r\n"
                          "[Form]\r\n"
                          "Top=10\r\n"
                          "  Left  =  20  \r\n"
                          "Height=\"700\"\r\n"
                          "Width='800'\r\n"
                          "q1=\"x'\r\n"
                          "q2=\"\"\r\n"
                          "q3=\"\r\n"
                          "q4= \" a \" \r\n"
                          "eq=a=b\r\n"
                          "empty=\r\n"
                          "bare\r\n"
                          "=nokey\r\n"
                          "[menu]\r\n"
                          "CmdSave=1\r\n";

TEST(Profile, GetStringReadingRules) {
    struct Case {
        AnsiString text;
        AnsiString section;
        AnsiString key;
        std::optional<AnsiString> expected;
    };
    const Case cases[] = {
        {Sample, "Form", "Top", "10"},
        {Sample, "form", "TOP", "10"},
        {Sample, " Form ", " Top ", "10"},
        {Sample, "Form", "Left", "20"},
        {Sample, "Form", "Height", "700"},
        {Sample, "Form", "Width", "800"},
        {Sample, "Form", "q1", "\"x'"}, // quotes that do not match stay
        {Sample, "Form", "q2", ""},
        {Sample, "Form", "q3", "\""},
        {Sample, "Form", "q4", " a "},
        {Sample, "Form", "eq", "a=b"},
        {Sample, "Form", "empty", ""},
        {Sample, "Form", "bare", std::nullopt},
        {Sample, "Form", "", std::nullopt},
        {Sample, "Form", "CmdSave", std::nullopt},
        {Sample, "MENU", "cmdsave", "1"},
        {Sample, "menu", "Top", std::nullopt},
        {Sample, "option", "Auto", std::nullopt},
        {"", "a", "k", std::nullopt},
        {"[a]\nk=1\nj=2", "a", "j", "2"},
        {"[a]\rk=1\rj=2\r", "a", "j", "2"},
        {"[a]\n\rk=1\r\n", "a", "k", "1"},
        {"k=0\n[a]\nk=1\n", "a", "k", "1"},
        {"[a]\nk=1\nk=2\n[A]\nk=3\nm=4\n", "a", "k", "1"},
        {"[a]\nk=1\nk=2\n[A]\nk=3\nm=4\n", "A", "m", std::nullopt}, // the first [a] only
        {"[a]\nj=1\n[a]\nk=2\n", "a", "k", std::nullopt},
        {"[ a ] trailing\nk=v\n", "a", "k", "v"},
        {"[a\nk=v\n", "a", "k", std::nullopt}, // no "]": no section
        {"[p]\n[a=1\n", "p", "[a", "1"},       // but a key line
        {"[a]]\nk=v\n", "a]", "k", "v"},       // the name runs to the last "]"
        {"[a]x]\nk=v\n", "a]x", "k", "v"},
        {"k=0\n[a]\nk=1\n", "", "k", std::nullopt},
        {"[a]\n=v\n", "a", "", std::nullopt},
        {"[]\nk=v\n", "", "k", std::nullopt},
        {"\t[a]\t\n\tk\t=\tv\t\n", "a", "k", "v"},
        {"[a]\nk='v\"\n", "a", "k", "'v\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " " + c.section + "/" + c.key);
        EXPECT_EQ(Profile::GetString(c.text, c.section, c.key, Utf8), c.expected);
    }
}

// In code page 932 a "]" may be the second byte of a character, and a trail byte in A-Z is not a
// letter to be matched without case.
TEST(Profile, DoubleByteNamesAreReadCharacterWise) {
    const AnsiString zo = "\x83\x5D"; // ゾ: second byte "]"
    const AnsiString a = "\x83\x41";  // ア: second byte "A"
    const AnsiString text = "[" + zo + "]\r\n" + a + "=1\r\n";
    EXPECT_EQ(Profile::GetString(text, zo, a, Sjis), "1");
    EXPECT_EQ(Profile::GetString(text, zo, "\x83\x61", Sjis), std::nullopt);
    // A line whose only "]" is a second byte opens no section; read byte-wise it would open
    // one, named by the lead byte, and take the key from the section before it.
    const AnsiString unclosed = "[p]\r\n[" + zo + "\r\n" + a + "=1\r\n";
    EXPECT_EQ(Profile::GetString(unclosed, "p", a, Sjis), "1");
    EXPECT_EQ(Profile::GetString(unclosed, "\x83", a, Sjis), std::nullopt);
    EXPECT_EQ(Profile::GetString(unclosed, "p", a, TCodePageKind::SingleByte), std::nullopt);
    EXPECT_EQ(Profile::GetString(unclosed, "\x83", a, TCodePageKind::SingleByte), "1");

    const AnsiString written = Profile::SetString(text, zo, "k" + a, "v", "\r\n", Sjis);
    EXPECT_EQ(written, text + "k" + a + "=v\r\n");
}

TEST(Profile, SetStringPlacesTheLine) {
    struct Case {
        const char *what;
        AnsiString text;
        AnsiString section;
        AnsiString key;
        AnsiString value;
        AnsiString lineBreak;
        AnsiString expected;
    };
    const Case cases[] = {
        {"new file", "", "Form", "Top", "10", "\r\n", "[Form]\r\nTop=10\r\n"},
        {"replace in place, foreign lines kept",
         "; c\r\n[Form]\r\nTop=1\r\nOther=x\r\n[Foreign]\r\nTop=5\r\n", "Form", "Top", "2", "\r\n",
         "; c\r\n[Form]\r\nTop=2\r\nOther=x\r\n[Foreign]\r\nTop=5\r\n"},
        {"replace keeps the line's own break", "[a]\nk=1\r\nj=2\n", "a", "k", "9", "\n",
         "[a]\nk=9\r\nj=2\n"},
        {"replace a line without break", "[a]\nk=1", "a", "k", "22", "\n", "[a]\nk=22"},
        {"names matched without case", "[FORM]\n  TOP = old \n", "Form", "Top", "new", "\n",
         "[FORM]\nTOP=new\n"},
        {"add after the last key, before blank lines", "[a]\r\nk=1\r\n\r\n[b]\r\nm=2\r\n", "a", "j",
         "3", "\r\n", "[a]\r\nk=1\r\nj=3\r\n\r\n[b]\r\nm=2\r\n"},
        {"add before a comment leading into the next section", "[a]\nk=1\n; about b\n[b]\n", "a",
         "j", "2", "\n", "[a]\nk=1\nj=2\n; about b\n[b]\n"},
        {"add to a section without keys", "[a]\n\n[b]\n", "a", "k", "1", "\n", "[a]\nk=1\n\n[b]\n"},
        {"add after a last line without break", "[a]\nk=1", "a", "j", "2", "\n", "[a]\nk=1\nj=2\n"},
        {"add to the first of two sections", "[a]\nk=1\n[b]\n[A]\nm=2\n", "a", "n", "4", "\n",
         "[a]\nk=1\nn=4\n[b]\n[A]\nm=2\n"},
        {"a key of the second of two sections goes to the first", "[a]\nk=1\n[b]\n[A]\nm=2\n", "A",
         "m", "3", "\n", "[a]\nk=1\nm=3\n[b]\n[A]\nm=2\n"},
        {"a section name holding ]", "", "a]b", "k", "v", "\n", "[a]b]\nk=v\n"},
        {"a key opening with [ but no ]", "[a]\n", "a", "[k", "v", "\n", "[a]\n[k=v\n"},
        {"add section to text without final break", "[a]\nk=1", "b", "m", "2", "\n",
         "[a]\nk=1\n[b]\nm=2\n"},
        {"add section after CR", "[a]\rk=1\r", "b", "m", "2", "\n", "[a]\rk=1\r[b]\nm=2\n"},
        {"same key in another section is not touched", "[b]\nk=1\n", "a", "k", "2", "\r\n",
         "[b]\nk=1\n[a]\r\nk=2\r\n"},
        {"blanks kept by quoting", "", "a", "k", " padded ", "\n", "[a]\nk=\" padded \"\n"},
        {"quotes kept by quoting", "", "a", "k", "\"q\"", "\n", "[a]\nk=\"\"q\"\"\n"},
        {"single quotes kept by quoting", "", "a", "k", "'x'", "\n", "[a]\nk=\"'x'\"\n"},
        {"a lone quote needs none", "", "a", "k", "'x", "\n", "[a]\nk='x\n"},
        {"empty value", "", "a", "k", "", "\n", "[a]\nk=\n"},
        // Found by fuzzing: "j=2\r" in front of "\n" would read as one CR LF break.
        {"a CR line before an empty LF line keeps it", "[a]\nk=1\n\n[b]\n", "a", "j", "2", "\r",
         "[a]\nk=1\nj=2\r\n\n[b]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Profile::SetString(c.text, c.section, c.key, c.value, c.lineBreak, Utf8),
                  c.expected);
    }
}

// Whatever is written reads back exactly, and every other key keeps its value.
TEST(Profile, ReadsBackWhatItWrites) {
    const AnsiString texts[] = {"", Sample, "[a]\rx=1\r[b]\ry=2", "[Form]\nTop=\" 5 \"\n"};
    const AnsiString values[] = {"",   "1",  "-20", " x",   "x ",        "\t",  "\"q\"", "'",
                                 "\"", "''", "a=b", "日本", "$FFFFFFFF", "[x]", "; no"};
    const std::pair<AnsiString, AnsiString> others[] = {
        {"Form", "Top"}, {"Form", "Left"}, {"menu", "CmdSave"}, {"a", "x"}, {"b", "y"}};
    for (const AnsiString &text : texts) {
        for (const AnsiString &value : values) {
            SCOPED_TRACE(testing::PrintToString(text) + " <- " + testing::PrintToString(value));
            const AnsiString written = Profile::SetString(text, "Form", "Top", value, "\r\n");
            EXPECT_EQ(Profile::GetString(written, "Form", "Top"), value);
            for (const auto &[section, key] : others) {
                if (section == "Form" && key == "Top")
                    continue;
                EXPECT_EQ(Profile::GetString(written, section, key),
                          Profile::GetString(text, section, key))
                    << section << "/" << key;
            }
            // Writing the same again changes nothing.
            EXPECT_EQ(Profile::SetString(written, "form", "top", value, "\r\n"), written);
        }
    }
}

TEST(IniFile, MissingFileGivesDefaults) {
    TempDir dir;
    const TIniFile ini(dir / "none.ini");
    EXPECT_EQ(ini.FileName(), dir / "none.ini");
    EXPECT_EQ(ini.ReadString("Form", "Top", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Form", "Height", 600), 600);
    EXPECT_TRUE(ini.ReadBool("menu", "CmdSave", true));
    EXPECT_FALSE(ini.ReadBool("menu", "AddLoad", false));
    EXPECT_FALSE(FileExists(dir / "none.ini"));

    // A folder in place of the file cannot be read either.
    std::filesystem::create_directory(dir / "folder.ini");
    const TIniFile folder(dir / "folder.ini");
    EXPECT_EQ(folder.ReadInteger("Form", "Width", 800), 800);
}

TEST(IniFile, NewFileHoldsTheValuesInWritingOrder) {
    TempDir dir;
    const AnsiString path = dir / "quellun.ini";
    {
        TIniFile ini(path);
        ini.WriteInteger("Form", "Top", -20);
        ini.WriteInteger("Form", "Left", 0);
        ini.WriteInteger("Form", "Height", 600);
        ini.WriteInteger("Form", "Width", 800);
        ini.WriteBool("menu", "CmdSave", true);
        ini.WriteBool("menu", "DefaultLoad", true);
        ini.WriteBool("menu", "AddLoad", false);
        ini.WriteBool("option", "WardWrap", false);
        ini.WriteBool("option", "Auto", true);
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFile(path), NativeLines("[Form]\nTop=-20\nLeft=0\nHeight=600\nWidth=800\n"
                                          "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n"
                                          "[option]\nWardWrap=0\nAuto=1\n"));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), -20);
    EXPECT_EQ(ini.ReadInteger("Form", "Width", 0), 800);
    EXPECT_TRUE(ini.ReadBool("option", "Auto", false));
    EXPECT_FALSE(ini.ReadBool("menu", "AddLoad", true));
    EXPECT_EQ(ini.ReadInteger("Form", "Left", 7), 0);
}

// New lines take the line break the file already uses (its first one); a new file the
// platform's. Lines that were there keep theirs.
TEST(IniFile, WritingKeepsForeignLinesAndTheFilesLineBreak) {
    TempDir dir;
    const AnsiString path = dir / "q.ini";
    struct Case {
        const char *what;
        AnsiString before;
        AnsiString after;
    };
    const Case cases[] = {
        {"CR LF", "; mine\r\n[Form]\r\nTop=1\r\nMine=keep\r\n\r\n[User]\r\nx=y\r\n",
         "; mine\r\n[Form]\r\nTop=5\r\nMine=keep\r\nLeft=6\r\n\r\n[User]\r\nx=y\r\n"
         "[option]\r\nAuto=0\r\n"},
        {"LF", "[Form]\nTop=1\n[User]\r\nx=y",
         "[Form]\nTop=5\nLeft=6\n[User]\r\nx=y\n[option]\nAuto=0\n"},
        {"CR", "[Form]\rTop=1", "[Form]\rTop=5\rLeft=6\r[option]\rAuto=0\r"},
        {"first break decides", "[User]\r\nx=y\n[Form]\nTop=1\n",
         "[User]\r\nx=y\n[Form]\nTop=5\nLeft=6\r\n[option]\r\nAuto=0\r\n"},
        {"no break yet: the platform's", "[Form]",
         "[Form]" + LineBreak() + "top=5" + LineBreak() + "Left=6" + LineBreak() + "[option]" +
             LineBreak() + "Auto=0" + LineBreak()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, c.before);
        TIniFile ini(path);
        ini.WriteInteger("form", "top", 5);
        ini.WriteInteger("Form", "Left", 6);
        ini.WriteBool("option", "Auto", false);
        ini.UpdateFile();
        EXPECT_EQ(ReadFile(path), c.after);
        EXPECT_EQ(ini.ReadString("User", "x", "y"), "y");
    }
}

// The file is read once, when the object is made, and written once, whole: the nine writes of
// a close reach the file together, at UpdateFile, and reads see them before that.
TEST(IniFile, ReadsOnceAndGathersTheWritesIntoOne) {
    TempDir dir;
    const AnsiString path = dir / "q.ini";
    WriteFile(path, "[Form]\r\nTop=1\r\n");
    std::size_t writes = 0;
    std::size_t bytes = 0;
    SetFileWriteFuncForTesting(
        [&](std::intptr_t handle, const char *data, std::size_t size, std::size_t &written) {
            ++writes;
            const int result = FileSys::Write(handle, data, size, written);
            bytes += written;
            return result;
        });
    {
        TIniFile ini(path);
        WriteFile(path, "[Form]\r\nTop=2\r\n"); // changed behind its back: not read again
        EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), 1);
        ini.WriteInteger("Form", "Top", 3);
        ini.WriteInteger("Form", "Left", 4);
        ini.WriteBool("menu", "CmdSave", true);
        EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), 3);
        EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), 4);
        EXPECT_EQ(ReadFile(path), "[Form]\r\nTop=2\r\n");
        EXPECT_EQ(writes, 0u);
        ini.UpdateFile();
        EXPECT_EQ(ReadFile(path), "[Form]\r\nTop=3\r\nLeft=4\r\n[menu]\r\nCmdSave=1\r\n");
        EXPECT_EQ(bytes, ReadFile(path).size());
        // Nothing new: the object going away writes nothing more.
    }
    EXPECT_EQ(bytes, ReadFile(path).size());

    // Without UpdateFile, the object writes what it gathered when it goes away; writing the
    // values the file already holds changes nothing and writes nothing.
    {
        TIniFile ini(path);
        ini.WriteInteger("Form", "Top", 9);
    }
    EXPECT_EQ(ReadFile(path), "[Form]\r\nTop=9\r\nLeft=4\r\n[menu]\r\nCmdSave=1\r\n");
    bytes = 0;
    {
        TIniFile ini(path);
        ini.WriteInteger("Form", "Top", 9);
        ini.WriteBool("menu", "CmdSave", true);
        ini.UpdateFile();
    }
    EXPECT_EQ(bytes, 0u);
    SetFileWriteFuncForTesting(nullptr);
}

// A UTF-8 byte-order mark in front of the first section: read past, and kept when writing.
TEST(IniFile, AByteOrderMarkIsSkippedAndKept) {
    TempDir dir;
    const AnsiString path = dir / "q.ini";
    const AnsiString bom = "\xEF\xBB\xBF";
    WriteFile(path, bom + "[Form]\r\nTop=5\r\n[menu]\r\nCmdSave=0\r\n");
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Form", "Top", 0), 5);
        ini.WriteInteger("Form", "Top", 7);
        ini.WriteInteger("Form", "Left", 8);
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadFile(path), bom + "[Form]\r\nTop=7\r\nLeft=8\r\n[menu]\r\nCmdSave=0\r\n");
    // A file holding the mark alone gets its first section right after it.
    WriteFile(path, bom);
    {
        TIniFile ini(path);
        ini.WriteInteger("Form", "Top", 1);
    }
    EXPECT_EQ(ReadFile(path), bom + "[Form]" + LineBreak() + "Top=1" + LineBreak());
    EXPECT_EQ(Profile::GetString(bom + "k=1\n[a]\nk=2\n", "a", "k", Utf8), "2");
}

// What could not be read back as written is refused, and the text stays as it was: a line
// break would write a second line, a zero byte would end the value, a key holding "=" or a key
// line that reads as a section header would be read as another name, a last lead byte would
// take the next character, an empty name names nothing, and lines would be garbage in UTF-16.
TEST(Profile, RefusesWhatWouldNotReadBack) {
    const AnsiString text = "[s]\r\nk=1\r\n";
    struct Case {
        const char *what;
        AnsiString section;
        AnsiString key;
        AnsiString value;
        TCodePageKind kind;
    };
    const Case cases[] = {
        {"LF in value", "s", "k", "a\nb=c", Utf8},
        {"CR in value", "s", "new", "a\r", Utf8},
        {"line break in key", "s", "a\nb", "1", Utf8},
        {"line break in section", "t\nu", "k", "1", Utf8},
        {"empty key", "s", " ", "1", Utf8},
        {"= in key", "s", "a=b", "1", Utf8},
        {"key line read as a header", "t", "[x]", "1", Utf8},
        {"zero byte in value", "s", "k", AnsiString("1\0x", 3), Utf8},
        {"zero byte in key", "s", AnsiString("k\0j", 3), "1", Utf8},
        {"empty section", "", "k", "1", Utf8},
        {"lead byte ending key", "s", "\x81", "1", Sjis},
        {"lead byte ending section", "\x81", "k", "1", Sjis},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Profile::SetString(text, c.section, c.key, c.value, "\r\n", c.kind),
                     Exception);
        Profile::TProfileText profile(text, c.kind);
        EXPECT_THROW(profile.Set(c.section, c.key, c.value, "\r\n"), Exception);
        EXPECT_EQ(profile.Text(), text);
    }
    const AnsiString utf16("\xFF\xFE[\0s\0]\0", 8);
    EXPECT_THROW(Profile::SetString(utf16, "s", "k", "1", "\r\n", Utf8), Exception);
    TempDir dir;
    WriteFile(dir / "q.ini", text);
    {
        TIniFile ini(dir / "q.ini");
        EXPECT_THROW(ini.WriteString("s", "k", "1\n[t]"), Exception);
    }
    EXPECT_EQ(ReadFile(dir / "q.ini"), text);
    // In UTF-8 a lead byte with no continuation after it is a character of its own, so it hides
    // no "]" and the section reads back.
    const AnsiString written = Profile::SetString(text, "\xC3", "k", "1", "\r\n", Utf8);
    EXPECT_EQ(Profile::TProfileText(written, Utf8).Get("\xC3", "k"), std::optional<AnsiString>("1"));
}

// In code page 932 a blank after a lead byte belongs to its character, so "\x81 =1" is key
// "\x81" (the blank dropped) with "=" after it. Written as "\x81=2" the "=" would join the lead
// byte and the line would be no key at all: the line keeps its own text up to the "=".
TEST(Profile, AReplacedKeyKeepsItsEqualsSign) {
    const AnsiString text = "[s]\r\n\x81 =1\r\nk=v\r\n";
    ASSERT_EQ(Profile::GetString(text, "s", "\x81", Sjis), "1");
    const AnsiString written = Profile::SetString(text, "s", "\x81", "2", "\r\n", Sjis);
    EXPECT_EQ(written, "[s]\r\n\x81 =2\r\nk=v\r\n");
    EXPECT_EQ(Profile::GetString(written, "s", "\x81", Sjis), "2");
}

TEST(IniFile, ReadingRulesOnARealFile) {
    TempDir dir;
    const AnsiString path = dir / "q.ini";
    WriteFile(path, "[Form]\rWidth=0x320\rHeight=700px\rLeft=  900\rTop=-20\r"
                    "[menu]\nCmdSave=2\nDefaultLoad=-1\nAddLoad=yes\nx=yes\nz=0\n"
                    "[option]\r\nWardWrap=1\r\nAuto=$FFFFFFFF\r\n");
    const TIniFile ini(path);
    struct Case {
        AnsiString section;
        AnsiString key;
        int def;
        int expected;
    };
    const Case ints[] = {
        {"Form", "Width", 800, 800}, {"Form", "Height", 600, 600}, {"Form", "Left", 0, 900},
        {"Form", "Top", 0, -20},     {"option", "Auto", 0, -1},    {"menu", "missing", 3, 3},
    };
    for (const Case &c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.expected);
    }
    struct BoolCase {
        AnsiString key;
        bool def;
        bool expected;
    };
    const BoolCase bools[] = {
        {"CmdSave", false, true}, {"DefaultLoad", false, true}, {"AddLoad", false, false},
        {"x", true, true},        {"z", true, false},           {"missing", true, true},
    };
    for (const BoolCase &c : bools) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadBool("menu", c.key, c.def), c.expected);
    }
    EXPECT_TRUE(ini.ReadBool("option", "WardWrap", false));
}

TEST(IniFile, AtMost2047BytesOfAValue) {
    TempDir dir;
    const AnsiString path = dir / "long.ini";
    struct Case {
        std::size_t length;
        std::size_t read;
    };
    const Case cases[] = {{2046, 2046}, {2047, 2047}, {2048, 2047}, {5000, 2047}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        AnsiString value;
        for (std::size_t i = 0; i < c.length; ++i)
            value += static_cast<char>('a' + i % 26);
        WriteFile(path, "[s]\r\nk=" + value + "\r\nafter=1\r\n");
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("s", "k", "def"), value.substr(0, c.read));
        EXPECT_EQ(ini.ReadInteger("s", "after", 0), 1);
    }
    // A number of 2048 digits loses its last one: 2047 zeros and a 7 read as 0.
    WriteFile(path, "[s]\nk=" + AnsiString(2047, '0') + "7\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("s", "k", 5), 0);

    // A character of the system's code page that would not fit whole is left out, not cut.
    const AnsiString wide = SystemCodePageKind() == Sjis ? "\x95\x5C" : "表";
    WriteFile(path, "[s]\nk=" + AnsiString(2046, 'x') + wide + "\n");
    EXPECT_EQ(TIniFile(path).ReadString("s", "k", ""), AnsiString(2046, 'x'));
}

// The value is handed over as a C string: a zero byte ends it, as it ends the system's.
TEST(IniFile, AZeroByteEndsTheValue) {
    TempDir dir;
    const AnsiString path = dir / "zero.ini";
    WriteFile(path, AnsiString("[s]\nk=12\0x\nj=3\n", 16));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", "def"), "12");
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 12);
    EXPECT_EQ(ini.ReadInteger("s", "j", 0), 3);
}

// A file that cannot be written is made by placing it in a folder that does not exist, or by a
// folder standing in its place (which stops even root). The writes are gathered; UpdateFile
// reports the failure, the object going away drops it, and nothing on disk changes.
TEST(IniFile, UnwritableFileRaisesAtUpdateAndStaysAsItWas) {
    TempDir dir;
    const AnsiString inMissingFolder = dir / "missing/q.ini";
    {
        TIniFile a(inMissingFolder);
        a.WriteInteger("Form", "Top", 1);
        try {
            a.UpdateFile();
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError &e) {
            EXPECT_EQ(e.Message(), "ファイル " + inMissingFolder + " を作成できません");
            EXPECT_EQ(e.ErrorCode, MissingFolderError);
        }
        a.WriteInteger("Form", "Top", 2);
        // The destructor tries once more, silently.
    }
    EXPECT_FALSE(DirectoryExists(dir / "missing"));

    const AnsiString folder = dir / "folder.ini";
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/inside", "x");
    {
        TIniFile b(folder);
        b.WriteString("Form", "Top", "1");
        b.WriteBool("menu", "CmdSave", true);
        EXPECT_THROW(b.UpdateFile(), EFCreateError);
        // One attempt per change: nothing is left to write.
        EXPECT_NO_THROW(b.UpdateFile());
    }
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(ReadFile(folder + "/inside"), "x");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"folder.ini"});
}

} // namespace
