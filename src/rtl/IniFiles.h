// Settings files in the profile format: "[section]" lines and "key=value" lines below them.
// The profile engine reads and writes one value at a time and leaves every other line alone.
#pragma once

#include "AnsiStrings.h"

#include <optional>

// The profile rules on a file's text, so that they can be used and tested without a file.
namespace Profile {
// The value of `key` in `section`, or nothing when either is missing. Names are matched
// without regard to case, blanks around names and values are dropped, one pair of matching
// quotes around the value is removed. Lines may end in CR, LF or CR LF.
// Sections of the same name are read as one, in file order; the first matching key wins.
std::optional<AnsiString> GetString(const AnsiString &text, const AnsiString &section,
                                    const AnsiString &key,
                                    TCodePageKind kind = SystemCodePageKind());
// `text` with `key` in `section` set to `value`: replaced in place when present, else added
// below the last key of the section, else the section is added at the end. A replaced line keeps
// its own line break; new lines use `lineBreak`. A value that reading would change (blanks at
// either end, a pair of matching quotes) is written in double quotes, so it reads back as given.
AnsiString SetString(const AnsiString &text, const AnsiString &section, const AnsiString &key,
                     const AnsiString &value, const AnsiString &lineBreak,
                     TCodePageKind kind = SystemCodePageKind());
} // namespace Profile

// The integer reading rule: optional leading blanks, then a decimal number with optional sign in
// the 32-bit signed range, or one of "$", "0x", "0X", "x", "X" and hexadecimal digits fitting in
// 32 bits (taken as a signed pattern). Anything else is not a number.
bool TryStrToInt(const AnsiString &s, int &value);

class TIniFile {
public:
    explicit TIniFile(AnsiString fileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const AnsiString &FileName() const { return FFileName; }

    // At most the first 2047 bytes of a value are used. A missing file, section or key gives
    // the default.
    AnsiString ReadString(const AnsiString &section, const AnsiString &key,
                          const AnsiString &def) const;
    int ReadInteger(const AnsiString &section, const AnsiString &key, int def) const;
    bool ReadBool(const AnsiString &section, const AnsiString &key, bool def) const;

    // Raise Exception when the file cannot be written.
    void WriteString(const AnsiString &section, const AnsiString &key, const AnsiString &value);
    void WriteInteger(const AnsiString &section, const AnsiString &key, int value);
    void WriteBool(const AnsiString &section, const AnsiString &key, bool value);
    // Makes sure everything written is on disk.
    void UpdateFile();

private:
    AnsiString FFileName;
};
