// The profile engine: reads one value from, or writes one value into, the text of a settings
// file, leaving every other line as it stands. TIniFile puts it on a real file.
#include "IniFiles.h"

#include "FileStreams.h"
#include "SysUtils.h"

#include <cstdint>
#include <vector>

namespace {

// One line of the text, its line break kept apart so that a replaced line keeps the file's own.
struct TLine {
    AnsiString body;
    AnsiString lineBreak; // "\r\n", "\r", "\n" or empty for a last line without one
};

std::vector<TLine> SplitLines(const AnsiString &text) {
    std::vector<TLine> lines;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const std::size_t start = i;
        while (i < n && text[i] != '\r' && text[i] != '\n')
            ++i;
        TLine line{text.substr(start, i - start), {}};
        const std::size_t breakStart = i;
        if (i < n && text[i] == '\r')
            ++i;
        if (i < n && text[i] == '\n')
            ++i;
        line.lineBreak = text.substr(breakStart, i - breakStart);
        lines.push_back(std::move(line));
    }
    return lines;
}

AnsiString JoinLines(const std::vector<TLine> &lines) {
    AnsiString text;
    for (const TLine &line : lines) {
        text += line.body;
        text += line.lineBreak;
    }
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

AnsiString TrimBlanks(const AnsiString &s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && IsBlank(s[first]))
        ++first;
    while (last > first && IsBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

bool SameName(const AnsiString &a, const AnsiString &b, TCodePageKind kind) {
    return a.size() == b.size() && LowerAscii(a, kind) == LowerAscii(b, kind);
}

// The name of a "[name]" line, blanks around it dropped; nothing for any other line. A line
// without the closing bracket still opens a section named by the rest of the line.
std::optional<AnsiString> SectionName(const AnsiString &body, TCodePageKind kind) {
    const AnsiString trimmed = TrimBlanks(body);
    if (trimmed.empty() || trimmed[0] != '[')
        return std::nullopt;
    const std::size_t close = FindCharFrom(']', trimmed, 1, kind);
    const std::size_t end = close == AnsiString::npos ? trimmed.size() : close;
    return TrimBlanks(trimmed.substr(1, end - 1));
}

struct TKeyLine {
    AnsiString key;
    AnsiString value; // blanks dropped, quotes still on
};

std::optional<TKeyLine> KeyLine(const AnsiString &body, TCodePageKind kind) {
    const std::size_t eq = FindCharFrom('=', body, 0, kind);
    if (eq == AnsiString::npos)
        return std::nullopt;
    TKeyLine line{TrimBlanks(body.substr(0, eq)), TrimBlanks(body.substr(eq + 1))};
    if (line.key.empty())
        return std::nullopt;
    return line;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

AnsiString Unquote(const AnsiString &value) {
    if (value.size() >= 2 && IsQuote(value[0]) && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// The text written after "key=": quoted when reading would otherwise change it (blanks at
// either end, or a pair of matching quotes that reading would take off).
AnsiString StoredValue(const AnsiString &value) {
    const bool needsQuotes = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                                Unquote(value).size() != value.size());
    return needsQuotes ? "\"" + value + "\"" : value;
}

// Where a key stands: its line, and the section it was looked for in.
struct TPlace {
    std::size_t firstSection = AnsiString::npos; // header line of the first matching section
    std::size_t firstSectionLastKey = AnsiString::npos;
    std::size_t keyLine = AnsiString::npos;
};

// Sections of the same name count as one, read in file order: the first key found wins.
TPlace Locate(const std::vector<TLine> &lines, const AnsiString &section, const AnsiString &key,
              TCodePageKind kind) {
    TPlace place;
    bool inSection = false;
    bool inFirst = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i].body, kind)) {
            inSection = SameName(*name, section, kind);
            inFirst = inSection && place.firstSection == AnsiString::npos;
            if (inFirst)
                place.firstSection = i;
            continue;
        }
        if (!inSection)
            continue;
        const auto keyLine = KeyLine(lines[i].body, kind);
        if (!keyLine)
            continue;
        if (inFirst)
            place.firstSectionLastKey = i;
        if (place.keyLine == AnsiString::npos && SameName(keyLine->key, key, kind))
            place.keyLine = i;
    }
    return place;
}

} // namespace

namespace Profile {

std::optional<AnsiString> GetString(const AnsiString &text, const AnsiString &section,
                                    const AnsiString &key, TCodePageKind kind) {
    const std::vector<TLine> lines = SplitLines(text);
    const TPlace place = Locate(lines, TrimBlanks(section), TrimBlanks(key), kind);
    if (place.keyLine == AnsiString::npos)
        return std::nullopt;
    return Unquote(KeyLine(lines[place.keyLine].body, kind)->value);
}

AnsiString SetString(const AnsiString &text, const AnsiString &section, const AnsiString &key,
                     const AnsiString &value, const AnsiString &lineBreak, TCodePageKind kind) {
    const AnsiString sectionName = TrimBlanks(section);
    const AnsiString keyName = TrimBlanks(key);
    const AnsiString newLine = keyName + "=" + StoredValue(value);
    std::vector<TLine> lines = SplitLines(text);
    const TPlace place = Locate(lines, sectionName, keyName, kind);

    if (place.keyLine != AnsiString::npos) {
        // The key keeps the spelling it has in the file; only the value changes.
        const AnsiString stored = KeyLine(lines[place.keyLine].body, kind)->key;
        lines[place.keyLine].body = stored + "=" + StoredValue(value);
        return JoinLines(lines);
    }
    if (place.firstSection != AnsiString::npos) {
        // Below the section's last key, or right below its header when it has none, so that
        // blank lines and comments that lead into the next section stay in front of it.
        const std::size_t after = place.firstSectionLastKey != AnsiString::npos
                                      ? place.firstSectionLastKey
                                      : place.firstSection;
        if (lines[after].lineBreak.empty())
            lines[after].lineBreak = lineBreak;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                     TLine{newLine, lineBreak});
        return JoinLines(lines);
    }
    AnsiString result = text;
    if (!result.empty() && result.back() != '\n' && result.back() != '\r')
        result += lineBreak;
    result += "[" + sectionName + "]" + lineBreak + newLine + lineBreak;
    return result;
}

} // namespace Profile

static bool IsHexDigit(char c, unsigned &digit) {
    if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
    else
        return false;
    return true;
}

bool TryStrToInt(const AnsiString &s, int &value) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }

    // A sign in front of a hexadecimal prefix is accepted and ignored, as the platform's
    // conversion does: the digits are read as the unsigned 32-bit pattern.
    std::size_t hexStart = AnsiString::npos;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X'))
        hexStart = i + 1;
    else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
        hexStart = i + 2;
    if (hexStart != AnsiString::npos) {
        if (hexStart >= n)
            return false;
        std::uint64_t pattern = 0;
        for (std::size_t j = hexStart; j < n; ++j) {
            unsigned digit = 0;
            if (!IsHexDigit(s[j], digit))
                return false;
            pattern = pattern * 16 + digit;
            if (pattern > 0xFFFFFFFFu)
                return false;
        }
        value = static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern)));
        return true;
    }

    if (i >= n)
        return false;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (std::size_t j = i; j < n; ++j) {
        if (s[j] < '0' || s[j] > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(s[j] - '0');
        if (magnitude > limit)
            return false;
    }
    const auto signedValue = static_cast<std::int64_t>(magnitude);
    value = static_cast<int>(negative ? -signedValue : signedValue);
    return true;
}

TIniFile::TIniFile(AnsiString fileName) : FFileName(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

// The read buffer of the platform's profile function holds 2048 bytes, its NUL included.
static constexpr std::size_t MaxValueLength = 2047;

AnsiString TIniFile::ReadString(const AnsiString &section, const AnsiString &key,
                                const AnsiString &def) const {
    AnsiString text;
    try {
        text = ReadFileBytes(FFileName);
    } catch (const Exception &) {
        // Reading never reports: a missing or unreadable file reads as the defaults.
        return def;
    }
    const auto value = Profile::GetString(text, section, key);
    if (!value)
        return def;
    return value->substr(0, MaxValueLength);
}

int TIniFile::ReadInteger(const AnsiString &section, const AnsiString &key, int def) const {
    int value = 0;
    return TryStrToInt(ReadString(section, key, AnsiString()), value) ? value : def;
}

bool TIniFile::ReadBool(const AnsiString &section, const AnsiString &key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const AnsiString &section, const AnsiString &key,
                           const AnsiString &value) {
    // A file that exists but cannot be read is not replaced: writing would lose its other lines.
    AnsiString text;
    if (FileExists(FFileName) || DirectoryExists(FFileName))
        text = ReadFileBytes(FFileName);
    WriteFileBytes(FFileName, Profile::SetString(text, section, key, value, LineBreak()));
}

void TIniFile::WriteInteger(const AnsiString &section, const AnsiString &key, int value) {
    WriteString(section, key, Format("%d", value));
}

void TIniFile::WriteBool(const AnsiString &section, const AnsiString &key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
    // Nothing is cached: every Write* hands the whole new content to the system and closes the
    // file before it returns, so the file is already complete for any reader. Forcing it onto
    // the medium (fsync) would only slow down every close of the window.
}
