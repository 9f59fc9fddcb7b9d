// The profile engine: finds one value in, or writes one value into, the text of a settings
// file, leaving every other line as it stands. TIniFile puts it on a real file.
#include "IniFiles.h"

#include "FileStreams.h"
#include "SysUtils.h"

#include <cstdint>

namespace {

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

// The name of a "[name]" line: from the "[" to the last "]" of the line, blanks around it
// dropped, as the system's profile functions read it. A line without a "]" opens no section;
// it may still be a key line.
std::optional<AnsiString> SectionName(const AnsiString &body, TCodePageKind kind) {
    const AnsiString trimmed = TrimBlanks(body);
    if (trimmed.empty() || trimmed[0] != '[')
        return std::nullopt;
    const std::size_t close = LastDelimiter("]", trimmed, kind);
    if (close == AnsiString::npos)
        return std::nullopt;
    return TrimBlanks(trimmed.substr(1, close - 1));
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

// True when `body`, as a line of a section, reads back as `key` with `value`, and as nothing
// else: no line break, no section header, the "=" found right after the key.
bool ReadsBack(const AnsiString &body, const AnsiString &key, const AnsiString &value,
               TCodePageKind kind) {
    // A zero byte would end the value where the system's reader hands it over.
    if (body.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos || SectionName(body, kind))
        return false;
    const auto line = KeyLine(body, kind);
    return line && line->key == key && Unquote(line->value) == value;
}

const AnsiString ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

namespace Profile {

TProfileText::TProfileText(AnsiString text, TCodePageKind kind)
    : FText(std::move(text)), FKind(kind) {
    // A mark put in front by an editor that saves UTF-8 with one: kept, but not part of the
    // first line, which would otherwise hide a first "[section]".
    if (FText.compare(0, ByteOrderMark.size(), ByteOrderMark) == 0)
        FBodyStart = ByteOrderMark.size();
    Index();
}

TProfileText::TLineSpan TProfileText::LineAt(std::size_t start) const {
    const char *text = FText.data();
    const std::size_t n = FText.size();
    TLineSpan line;
    line.start = start;
    std::size_t i = start;
    while (i < n && text[i] != '\r' && text[i] != '\n')
        ++i;
    line.bodyEnd = i;
    if (i < n && text[i] == '\r')
        ++i;
    if (i < n && text[i] == '\n')
        ++i;
    line.end = i;
    return line;
}

void TProfileText::Index() {
    FSections.clear();
    const std::size_t n = FText.size();
    for (std::size_t pos = FBodyStart; pos < n;) {
        const TLineSpan line = LineAt(pos);
        // Only a line whose first byte after blanks is "[" opens a section; every other line is
        // passed over without being copied.
        std::size_t first = pos;
        while (first < line.bodyEnd && IsBlank(FText[first]))
            ++first;
        if (first < line.bodyEnd && FText[first] == '[') {
            if (const auto name = SectionName(FText.substr(pos, line.bodyEnd - pos), FKind)) {
                if (!FSections.empty())
                    FSections.back().end = pos;
                FSections.push_back({*name, line.end, n});
            }
        }
        pos = line.end;
    }
}

void TProfileText::Inserted(std::size_t position, std::size_t length, bool endsLineBefore) {
    for (TSection &section : FSections) {
        if (section.bodyStart > position || (endsLineBefore && section.bodyStart == position))
            section.bodyStart += length;
        if (section.end >= position)
            section.end += length;
    }
}

const TProfileText::TSection *TProfileText::FirstSection(const AnsiString &name) const {
    for (const TSection &s : FSections)
        if (SameName(s.name, name, FKind))
            return &s;
    return nullptr;
}

std::optional<AnsiString> TProfileText::Get(const AnsiString &section,
                                            const AnsiString &key) const {
    const AnsiString sectionName = TrimBlanks(section);
    const AnsiString keyName = TrimBlanks(key);
    const TSection *s = sectionName.empty() ? nullptr : FirstSection(sectionName);
    if (!s || keyName.empty())
        return std::nullopt;
    for (std::size_t pos = s->bodyStart; pos < s->end;) {
        const TLineSpan line = LineAt(pos);
        const auto keyLine = KeyLine(FText.substr(pos, line.bodyEnd - pos), FKind);
        if (keyLine && SameName(keyLine->key, keyName, FKind))
            return Unquote(keyLine->value);
        pos = line.end;
    }
    return std::nullopt;
}

static Exception Unwritable(const AnsiString &section, const AnsiString &key) {
    return Exception("設定ファイルに書き込めない名前か値です: [" + AnsiToUtf8(section) + "] " +
                     AnsiToUtf8(key));
}

bool TProfileText::Set(const AnsiString &section, const AnsiString &key, const AnsiString &value,
                       const AnsiString &lineBreak) {
    const AnsiString sectionName = TrimBlanks(section);
    const AnsiString keyName = TrimBlanks(key);
    const AnsiString stored = StoredValue(value);
    // An empty name names nothing that could be read back.
    if (sectionName.empty() || keyName.empty())
        throw Unwritable(section, key);
    // Lines of 8-bit text in a file of UTF-16 would be garbage to every reader.
    if (FText.compare(0, 2, "\xFF\xFE") == 0 || FText.compare(0, 2, "\xFE\xFF") == 0)
        throw Unwritable(section, key);

    // The first section of the name, its last key line, and the key's own line: only the first
    // section of a name is read, so a key is replaced or added there.
    const TSection *first = FirstSection(sectionName);
    TLineSpan lastKey;
    if (first) {
        for (std::size_t pos = first->bodyStart; pos < first->end;) {
            const TLineSpan line = LineAt(pos);
            const AnsiString body = FText.substr(pos, line.bodyEnd - pos);
            pos = line.end;
            const auto keyLine = KeyLine(body, FKind);
            if (!keyLine)
                continue;
            lastKey = line;
            if (!SameName(keyLine->key, keyName, FKind))
                continue;

            // The key keeps the spelling it has in the file; only the value changes. Where the
            // key and "=" written together would read otherwise (a last byte of the key that
            // leads a character), the line keeps its own text up to the "=".
            AnsiString newBody = keyLine->key + "=" + stored;
            if (!ReadsBack(newBody, keyLine->key, value, FKind))
                newBody = body.substr(0, FindCharFrom('=', body, 0, FKind) + 1) + stored;
            if (!ReadsBack(newBody, keyLine->key, value, FKind))
                throw Unwritable(section, key);
            if (newBody == body)
                return false;
            FText.replace(line.start, body.size(), newBody);
            const auto delta = static_cast<std::ptrdiff_t>(newBody.size() - body.size());
            for (TSection &moved : FSections) {
                if (moved.bodyStart > line.start)
                    moved.bodyStart += delta;
                if (moved.end > line.start)
                    moved.end += delta;
            }
            return true;
        }
    }

    const AnsiString newBody = keyName + "=" + stored;
    if (!ReadsBack(newBody, keyName, value, FKind))
        throw Unwritable(section, key);
    // A last line without a line break gets one before anything follows it.
    auto endLastLine = [&](std::size_t position) {
        if (position == FText.size() && position > FBodyStart && FText.back() != '\n' &&
            FText.back() != '\r') {
            FText += lineBreak;
            Inserted(position, lineBreak.size(), true);
            position += lineBreak.size();
        }
        return position;
    };

    if (first) {
        // Below the section's last key, or right below its header when it has none, so that
        // blank lines and comments that lead into the next section stay in front of it.
        const std::size_t position =
            endLastLine(lastKey.start != AnsiString::npos ? lastKey.end : first->bodyStart);
        // A line ending in CR in front of an empty line ending in LF would make the two breaks
        // one CR LF, and that empty line would be gone: there the new line ends in CR LF.
        const bool joinsNext =
            lineBreak.back() == '\r' && position < FText.size() && FText[position] == '\n';
        const AnsiString line = newBody + lineBreak + (joinsNext ? "\n" : "");
        FText.insert(position, line);
        Inserted(position, line.size(), false);
        return true;
    }

    const AnsiString header = "[" + sectionName + "]";
    const auto headerName = SectionName(header, FKind);
    if (header.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos || !headerName ||
        *headerName != sectionName)
        throw Unwritable(section, key);
    const std::size_t headerStart = endLastLine(FText.size());
    FText += header + lineBreak + newBody + lineBreak;
    FSections.push_back(
        {sectionName, headerStart + header.size() + lineBreak.size(), FText.size()});
    return true;
}

AnsiString TProfileText::LineBreakOr(const AnsiString &fallback) const {
    const std::size_t i = FText.find_first_of("\r\n", FBodyStart);
    if (i == AnsiString::npos)
        return fallback;
    if (FText[i] == '\n')
        return "\n";
    return i + 1 < FText.size() && FText[i + 1] == '\n' ? "\r\n" : "\r";
}

std::optional<AnsiString> GetString(const AnsiString &text, const AnsiString &section,
                                    const AnsiString &key, TCodePageKind kind) {
    return TProfileText(text, kind).Get(section, key);
}

AnsiString SetString(const AnsiString &text, const AnsiString &section, const AnsiString &key,
                     const AnsiString &value, const AnsiString &lineBreak, TCodePageKind kind) {
    TProfileText profile(text, kind);
    profile.Set(section, key, value, lineBreak);
    return profile.Text();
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

TIniFile::TIniFile(AnsiString fileName) : FFileName(std::move(fileName)) {
    try {
        FProfile = Profile::TProfileText(ReadFileBytes(FFileName));
    } catch (const EStreamError &e) {
        // Reading never reports: a missing or unreadable file reads as the defaults. One that
        // exists is remembered, so that its other lines are never lost by writing it.
        if (FileExists(FFileName) || DirectoryExists(FFileName)) {
            FUnreadable = true;
            FReadError = e.ErrorCode;
        }
    }
}

TIniFile::~TIniFile() {
    try {
        UpdateFile();
    } catch (...) {
        // A destructor has nobody to report to; UpdateFile does.
    }
}

// The read buffer of the platform's profile function holds 2048 bytes, its NUL included.
static constexpr std::size_t MaxValueLength = 2047;

// The value as the profile functions hand it over: a C string, so it ends at a zero byte, of at
// most 2047 bytes, cut before a double-byte character that would not fit whole.
static AnsiString HandedOver(const AnsiString &value) {
    const AnsiString text = value.substr(0, value.find('\0'));
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + CharLength(text, end);
        if (next > MaxValueLength)
            break;
        end = next;
    }
    return text.substr(0, end);
}

AnsiString TIniFile::ReadString(const AnsiString &section, const AnsiString &key,
                                const AnsiString &def) const {
    const auto value = FProfile.Get(section, key);
    if (!value)
        return def;
    return HandedOver(*value);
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
    // New lines follow the file's own line break, so a file edited on another system is not
    // left with two kinds.
    if (FProfile.Set(section, key, value, FProfile.LineBreakOr(LineBreak())))
        FChanged = true;
}

void TIniFile::WriteInteger(const AnsiString &section, const AnsiString &key, int value) {
    WriteString(section, key, Format("%d", value));
}

void TIniFile::WriteBool(const AnsiString &section, const AnsiString &key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
    if (!FChanged)
        return;
    // One attempt: the destructor does not try again what failed here.
    FChanged = false;
    if (FUnreadable)
        throw EFCreateError(FFileName, FReadError);
    WriteFileBytes(FFileName, FProfile.Text());
}
