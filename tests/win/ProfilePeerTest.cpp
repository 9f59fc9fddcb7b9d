// Our profile engine held to the system's: GetPrivateProfileStringA and TIniFile read the same
// tricky files and must agree, and each reads back what the other writes. Where they differ the
// case says why, and the difference must stay exactly that: a new one fails the test, and so does
// one that has gone. Each test prints its table (Markdown) for the record.
#include "common/TestFiles.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// A default that begins with byte 0x01, which no case's file holds as a value, so that a key not
// found is told apart from any value read, an empty one included.
const AnsiString Missing = "\x01(default)";

// What a C caller of GetPrivateProfileStringA receives: the text up to the first zero byte.
AnsiString SystemRead(const AnsiString &path, const AnsiString &section, const AnsiString &key,
                      DWORD size = 2048) {
    // The vector is zero-filled and one byte longer than the size the call is given, so the buffer
    // always ends in a zero byte whatever the call writes.
    std::vector<char> buffer(size + 1);
    ::GetPrivateProfileStringA(section.c_str(), key.c_str(), Missing.c_str(), buffer.data(), size,
                               path.c_str());
    // Building from the pointer stops at the first zero byte, so a value holding a zero byte comes
    // back cut there. The size passed in bounds how much of a long value can come back at all.
    return AnsiString(buffer.data());
}

// Reads the file's bytes through Profile::GetString without a TIniFile. A value not found becomes
// Missing, so the result compares directly with SystemRead's.
AnsiString OursRead(const AnsiString &path, const AnsiString &section, const AnsiString &key) {
    const auto value = Profile::GetString(ReadFileBytes(path), section, key);
    return value ? *value : Missing;
}

// A value for the table: control bytes, quotes, "\", "|" and bytes above 0x7F as \xNN, long
// values cut short with their length.
AnsiString Shown(const AnsiString &s) {
    // The default is shown as a word, not as its escaped bytes, so the table reads plainly.
    if (s == Missing)
        return "(default)";
    AnsiString out = "\"";
    for (unsigned char c : s) {
        // "|" would split a Markdown cell, '"' would close the quotes around the value, and "\"
        // would look like the start of an escape. All of them are written as \xNN, just like
        // control and high bytes.
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '|') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        // The check runs after each byte is added. For 2047 bytes of "x", out reaches 41
        // characters (the quote plus 40 bytes) and is cut there. An escaped byte adds four
        // characters at once, so fewer bytes get shown.
        if (out.size() > 40) {
            out += "...";
            break;
        }
    }
    out += "\"";
    // The length counts the value's own bytes, not the shown text. A value of 2047 bytes is shown
    // with "(2047 bytes)".
    if (s.size() > 12)
        out += " (" + std::to_string(s.size()) + " bytes)";
    return out;
}

// One row of the read table: the file's exact bytes and the names asked for in it.
struct TReadCase {
    const char *what;
    AnsiString file;
    AnsiString section;
    AnsiString key;
    const char *difference; // why ours reads otherwise, or nullptr when both agree
};

// The texts that explain a difference are shared by the cases they cover and printed in the
// table's last column as they stand.
const char *const EmptyNames =
    "an empty name names nothing in ours; the program never asks for one";
const char *const KeptBytes = "ours hands the bytes over as stored; the system turns the lone lead "
                              "byte into \"\xE3\x83\xBB\" "
                              "(0x81 0x45) on its way through UTF-16";
const char *const Utf16 = "ours reads no UTF-16 file (defaults) and refuses to write into one";

TEST(ProfilePeer, ReadTable) {
    // Every case writes the same file name inside this directory.
    TempDir dir;
    const TReadCase cases[] = {
        {"plain", "[s]\r\nk=v\r\n", "s", "k", nullptr},
        {"blanks around name and =", "[s]\r\n  k  =  v  \r\n", "s", "k", nullptr},
        {"tabs around name and =", "[s]\r\n\tk\t=\tv\t\r\n", "s", "k", nullptr},
        {"blanks in section header", "[ s ]\r\nk=v\r\n", "s", "k", nullptr},
        {"blanks before section header", "  [s]\r\nk=v\r\n", "s", "k", nullptr},
        {"blank inside a name", "[s]\r\na b=v\r\n", "s", "a b", nullptr},
        {"double quotes", "[s]\r\nk=\"v\"\r\n", "s", "k", nullptr},
        {"single quotes", "[s]\r\nk='v'\r\n", "s", "k", nullptr},
        {"quotes with blanks inside", "[s]\r\nk=\" v \"\r\n", "s", "k", nullptr},
        {"blank after closing quote", "[s]\r\nk=\"v\" \r\n", "s", "k", nullptr},
        {"unmatched quotes", "[s]\r\nk=\"v'\r\n", "s", "k", nullptr},
        {"lone quote", "[s]\r\nk=\"\r\n", "s", "k", nullptr},
        {"empty quotes", "[s]\r\nk=\"\"\r\n", "s", "k", nullptr},
        {"quote inside quotes", "[s]\r\nk=\"a\"b\"\r\n", "s", "k", nullptr},
        {"two pairs of quotes", "[s]\r\nk=''v''\r\n", "s", "k", nullptr},
        {"duplicate key", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", nullptr},
        {"duplicate section, key in first", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", nullptr},
        {"duplicate section, key in second", "[s]\r\nj=1\r\n[S]\r\nk=2\r\n", "s", "k", nullptr},
        {"key before any section", "k=0\r\n[s]\r\nk=1\r\n", "s", "k", nullptr},
        {"key before any section, asked with no section", "k=0\r\n[s]\r\nk=1\r\n", "", "k",
         EmptyNames},
        {"empty section name", "[]\r\nk=v\r\n", "", "k", nullptr},
        {"empty key", "[s]\r\n=v\r\n", "s", "", EmptyNames},
        {"comment line", "[s]\r\n;k=1\r\nk=2\r\n", "s", "k", nullptr},
        {"comment line, asked by its name", "[s]\r\n;k=1\r\n", "s", ";k", nullptr},
        {"LF only", "[s]\nk=v\n", "s", "k", nullptr},
        {"CR only", "[s]\rk=v\r", "s", "k", nullptr},
        {"mixed line ends", "[a]\rx=1\n[s]\r\nk=v\r", "s", "k", nullptr},
        {"no final line break", "[s]\r\nk=v", "s", "k", nullptr},
        {"blank line inside section", "[s]\r\n\r\nk=v\r\n", "s", "k", nullptr},
        {"ASCII case of names", "[SeCtIoN]\r\nKeY=v\r\n", "section", "KEY", nullptr},
        {"full-width case of names", "[\x82\x60]\r\n\x82\x61=v\r\n", "\x82\x81", "\x82\x82",
         nullptr},
        {"full-width name, same case", "[\x82\x60]\r\n\x82\x61=v\r\n", "\x82\x60", "\x82\x61",
         nullptr},
        {"double-byte ] in section name", "[\x83\x5D]\r\nk=v\r\n", "\x83\x5D", "k", nullptr},
        {"double-byte = in key name", "[s]\r\n\x83\x3D=v\r\n", "s", "\x83\x3D", nullptr},
        {"trail byte A-Z in a name", "[s]\r\n\x83\x41=v\r\n", "s", "\x83\x61", nullptr},
        {"value ending in a backslash trail byte", "[s]\r\nk=\x95\x5C\r\n", "s", "k", nullptr},
        {"lone lead byte at end of value", "[s]\r\nk=ab\x83\r\n", "s", "k", KeptBytes},
        {"lone lead byte at end of file", "[s]\r\nk=ab\x83", "s", "k", KeptBytes},
        {"value with =", "[s]\r\nk=a=b\r\n", "s", "k", nullptr},
        {"empty value", "[s]\r\nk=\r\n", "s", "k", nullptr},
        {"line without =", "[s]\r\nk\r\n", "s", "k", nullptr},
        {"unclosed section header", "[s\r\nk=v\r\n", "s", "k", nullptr},
        {"unclosed header with = is a key", "[p]\r\n[s=1\r\n", "p", "[s", nullptr},
        {"text after section header", "[s] x\r\nk=v\r\n", "s", "k", nullptr},
        {"double closing bracket", "[s]]\r\nk=v\r\n", "s", "k", nullptr},
        {"name up to the last bracket", "[s]]\r\nk=v\r\n", "s]", "k", nullptr},
        {"bracket in a key", "[s]\r\na]b=v\r\n", "s", "a]b", nullptr},
        {"zero byte in a value", AnsiString("[s]\r\nk=a\0b\r\nj=c\r\n", 20), "s", "k", nullptr},
        {"zero byte before a key", AnsiString("[s]\r\nk=a\0b\r\nj=c\r\n", 20), "s", "j", nullptr},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", nullptr},
        {"UTF-16 file", AnsiString("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 20), "s", "k",
         Utf16},
        {"value of 2047 bytes", "[s]\r\nk=" + AnsiString(2047, 'x') + "\r\n", "s", "k", nullptr},
        {"value of 2048 bytes", "[s]\r\nk=" + AnsiString(2048, 'x') + "\r\n", "s", "k", nullptr},
        {"value of 40000 bytes", "[s]\r\nk=" + AnsiString(40000, 'x') + "\r\n", "s", "k", nullptr},
        {"double-byte character across byte 2047", "[s]\r\nk=" + AnsiString(2046, 'x') + "\x95\x5C",
         "s", "k", nullptr},
        {"missing key", "[s]\r\nk=v\r\n", "s", "j", nullptr},
        {"missing section", "[s]\r\nk=v\r\n", "t", "k", nullptr},
        {"empty file", "", "s", "k", nullptr},
    };
    // The header of a Markdown table: one row per case follows, printed whether the case passes or
    // not.
    std::printf("| file | system reads | ours reads | why they differ |\n|---|---|---|---|\n");
    int differences = 0;
    for (const TReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The file is overwritten with each case's bytes before both reads, so no case sees
        // another's file.
        const AnsiString path = dir / "peer.ini";
        WriteFile(path, c.file);
        const AnsiString system = SystemRead(path, c.section, c.key);
        // Ours is read through TIniFile here with the same default as the system's, so a key not
        // found reads the same on both sides.
        const AnsiString ours = TIniFile(path).ReadString(c.section, c.key, Missing);
        if (c.difference) {
            ++differences;
            // A listed difference must still show. If the two readers now agree, the case fails
            // until its difference is cleared.
            EXPECT_NE(ours, system) << "the listed difference has gone";
        } else {
            // A case with no listed difference fails on any disagreement, including a new one.
            EXPECT_EQ(ours, system);
        }
        std::printf("| %s | %s | %s | %s |\n", c.what, Shown(system).c_str(), Shown(ours).c_str(),
                    c.difference ? c.difference : "");
    }
    // std::size counts the array, so the total follows whatever cases are added or removed.
    std::printf("%zu files, %d read differently\n", std::size(cases), differences);
}

// One row of the write table: the file before the write, the names and value written, and what
// each side is expected to do with them.
struct TWriteCase {
    const char *what;
    AnsiString file; // what the file holds before the write
    AnsiString section;
    AnsiString key;
    AnsiString value;
    // Whether TIniFile is expected to throw Exception instead of writing.
    bool oursRefuses;
    bool systemKeepsIt; // the system reads back what it wrote
};

// Both writers on copies of the same file; then both readers on both results. Ours must read
// whatever the system wrote as the system reads it, and whatever ours writes must read back as
// given, by the system's reader as well as ours.
TEST(ProfilePeer, WriteTable) {
    TempDir dir;
    // Where the system does not read back what it wrote, systemKeepsIt is false. The test then
    // still requires ours to read the system's file as the system does.
    const TWriteCase cases[] = {
        {"plain value", "", "s", "k", "1", false, true},
        {"replacing in place", "[s]\r\nk=1\r\nj=2\r\n", "s", "k", "9", false, true},
        {"blanks at both ends", "", "s", "k", " padded ", false, false},
        {"double quotes around", "", "s", "k", "\"q\"", false, false},
        {"single quotes around", "", "s", "k", "'q'", false, false},
        {"a line break in the value", "[s]\r\nb=old\r\n", "s", "k", "a\r\nb=c", true, false},
        {"LF in the value", "", "s", "k", "a\nb", true, false},
        {"40000 bytes", "", "s", "k", AnsiString(40000, 'v'), false, false},
        {"double-byte value", "", "s", "k", "\x95\x5C\x83\x5C", false, true},
        {"= in the key", "", "s", "a=b", "v", true, false},
        {"] in the section", "", "s]x", "k", "v", false, true},
        {"blanks around names", "", " s ", " k ", "v", false, true},
        {"into a file with a UTF-8 mark", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "2", false, true},
        {"a key of a second section of the name", "[s]\r\nj=1\r\n[s]\r\nk=1\r\n", "s", "k", "2",
         false, true},
    };
    // Four result columns: each writer's file read by each reader.
    std::printf("| write | system writes, system reads | system writes, ours reads | ours writes, "
                "system reads | ours writes, ours reads |\n|---|---|---|---|---|\n");
    for (const TWriteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Two files with the same starting bytes, one per writer, so neither write sees the
        // other's.
        const AnsiString sysPath = dir / "sys.ini";
        const AnsiString ourPath = dir / "ours.ini";
        WriteFile(sysPath, c.file);
        WriteFile(ourPath, c.file);
        ::WritePrivateProfileStringA(c.section.c_str(), c.key.c_str(), c.value.c_str(),
                                     sysPath.c_str());
        // Any Exception from the write counts as a refusal. Other exception types are not caught
        // and end the test.
        bool refused = false;
        try {
            TIniFile(ourPath).WriteString(c.section, c.key, c.value);
        } catch (const Exception &) {
            refused = true;
        }
        // 1 << 17 is 131072 bytes, room for the 40000-byte value. The system reader then does not
        // cut it, and comparing with c.value is fair.
        const AnsiString sysSys = SystemRead(sysPath, c.section, c.key, 1 << 17);
        // Ours reading the system's file must give exactly what the system's reader gives,
        // whatever that is.
        const AnsiString sysOurs = OursRead(sysPath, c.section, c.key);
        const AnsiString oursSys = SystemRead(ourPath, c.section, c.key, 1 << 17);
        const AnsiString oursOurs = OursRead(ourPath, c.section, c.key);

        EXPECT_EQ(sysOurs, sysSys);
        // This compares booleans, so it fails both when the system loses a value listed as kept
        // and when it starts keeping one listed as lost.
        EXPECT_EQ(sysSys == c.value, c.systemKeepsIt);
        EXPECT_EQ(refused, c.oursRefuses);
        // A refusal must come before any change: the file must still hold exactly its starting
        // bytes.
        if (refused) {
            EXPECT_EQ(ReadFileBytes(ourPath), c.file) << "a refused write changed the file";
        } else {
            // An accepted write must read back exactly as given, by ours and by the system's
            // reader.
            EXPECT_EQ(oursOurs, c.value);
            EXPECT_EQ(oursSys, c.value);
        }
        // A refused write has no result of ours to show, so both of its columns read "(refused)".
        std::printf("| %s = %s | %s | %s | %s | %s |\n", c.what, Shown(c.value).c_str(),
                    Shown(sysSys).c_str(), Shown(sysOurs).c_str(),
                    refused ? "(refused)" : Shown(oursSys).c_str(),
                    refused ? "(refused)" : Shown(oursOurs).c_str());
    }
}

} // namespace
