// Settings files in the profile format: "[section]" lines and "key=value" lines below them.
// The profile engine reads and writes one value at a time and leaves every other line alone;
// TIniFile reads a file once, gathers its writes and writes the file once, whole.
#pragma once

#include "AnsiStrings.h"

#include <optional>
#include <vector>

// The profile rules on a file's text, so that they can be used and tested without a file.
//
// Reading, as the system's profile functions read: names are matched without regard to ASCII
// case, blanks around names and values are dropped, one pair of matching quotes around the value
// is removed. Lines may end in CR, LF or CR LF. A section header runs from its "[" to the last
// "]" of its line; a line without "]" opens no section. Only the first section of a name is
// read, and in it the first key of a name. An empty name names nothing. A UTF-8 byte-order mark
// at the start of the text is not part of its first line.
//
// Writing: a key present in the first section of its name is replaced in place, keeping its
// line's own line break; otherwise it is added below the last key of that section, else the
// section is added at the end. A value that reading would change (blanks at either end, a pair of
// matching quotes) is written in double quotes, so it reads back as given. Every other line stays
// as it is.
namespace Profile {

// The text of one settings file with an index of its sections, so that a value is found without
// going through the whole text again, and a change touches only its own line.
class TProfileText {
public:
    explicit TProfileText(AnsiString text = AnsiString(),
                          TCodePageKind kind = SystemCodePageKind());

    const AnsiString &Text() const { return FText; }

    // The value of `key` in `section`, or nothing when either is missing.
    std::optional<AnsiString> Get(const AnsiString &section, const AnsiString &key) const;

    // Sets `key` in `section` to `value`; new lines end in `lineBreak` (CR LF, LF or CR). True
    // when the text changed. Raises Exception, changing nothing, for what could not be read back
    // as given: a line break or zero byte in any of the three, an empty name, a key that holds
    // "=" or whose line would read as a section header, or a name or value whose last byte would
    // join the next character (a lead byte of the code page); and for any write into a text in
    // UTF-16.
    bool Set(const AnsiString &section, const AnsiString &key, const AnsiString &value,
             const AnsiString &lineBreak);

    // The line break the text uses (its first one), or `fallback` for a text without any.
    AnsiString LineBreakOr(const AnsiString &fallback) const;

private:
    // The lines below one "[name]" line, up to the next such line or the end of the text.
    struct TSection {
        AnsiString name;
        std::size_t bodyStart;
        std::size_t end;
    };
    // Where a line of the text lies: its first byte, the end of its text, the end of its break.
    struct TLineSpan {
        std::size_t start = AnsiString::npos;
        std::size_t bodyEnd = 0;
        std::size_t end = 0;
    };

    void Index();
    // The first section named `name` (the only one read), or nullptr.
    const TSection *FirstSection(const AnsiString &name) const;
    TLineSpan LineAt(std::size_t start) const;
    // Moves the index after `text` is put in at `position`. `endsLineBefore`: it completes the
    // line before it (a line break), rather than starting a line of its own.
    void Inserted(std::size_t position, std::size_t length, bool endsLineBefore);

    AnsiString FText;
    TCodePageKind FKind;
    std::size_t FBodyStart = 0; // past a byte-order mark
    std::vector<TSection> FSections;
};

// The value of `key` in `section` of `text`, or nothing when either is missing.
std::optional<AnsiString> GetString(const AnsiString &text, const AnsiString &section,
                                    const AnsiString &key,
                                    TCodePageKind kind = SystemCodePageKind());
// `text` with `key` in `section` set to `value` (TProfileText::Set).
AnsiString SetString(const AnsiString &text, const AnsiString &section, const AnsiString &key,
                     const AnsiString &value, const AnsiString &lineBreak,
                     TCodePageKind kind = SystemCodePageKind());
} // namespace Profile

// The integer reading rule: optional leading blanks, then a decimal number with optional sign in
// the 32-bit signed range, or one of "$", "0x", "0X", "x", "X" and hexadecimal digits fitting in
// 32 bits (taken as a signed pattern). Anything else is not a number.
bool TryStrToInt(const AnsiString &s, int &value);

// One settings file: read once when the object is made, written once, whole, when the object
// is told to (UpdateFile) or goes away. Reads see the writes made before them.
class TIniFile {
public:
    explicit TIniFile(AnsiString fileName);
    // Writes what was changed and not yet written; a failure is dropped here, so whoever needs
    // to know calls UpdateFile first.
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const AnsiString &FileName() const { return FFileName; }

    // A value as the system's profile function hands it over: at most its first 2047 bytes
    // (never half a double-byte character), ending at a zero byte. A missing file, section or
    // key gives the default.
    AnsiString ReadString(const AnsiString &section, const AnsiString &key,
                          const AnsiString &def) const;
    int ReadInteger(const AnsiString &section, const AnsiString &key, int def) const;
    bool ReadBool(const AnsiString &section, const AnsiString &key, bool def) const;

    // Change the text held; the file is written by UpdateFile. New lines take the line break
    // the file already uses, or the platform's in a new file. Raise Exception for what the file
    // could not give back as written (TProfileText::Set).
    void WriteString(const AnsiString &section, const AnsiString &key, const AnsiString &value);
    void WriteInteger(const AnsiString &section, const AnsiString &key, int value);
    void WriteBool(const AnsiString &section, const AnsiString &key, bool value);
    // Writes the file when its text changed, replacing it whole and flushing it to the medium
    // (WriteFileBytes). Raises EFCreateError or EWriteError when it cannot; the file then stays
    // as it was. A file that exists but could not be read is never replaced, as its other lines
    // would be lost.
    void UpdateFile();

private:
    AnsiString FFileName;
    Profile::TProfileText FProfile;
    bool FUnreadable = false;
    unsigned FReadError = 0;
    bool FChanged = false;
};
