// Character-wise stepping through ANSI byte strings, and the path and text helpers built on it.
// Every search walks from the start of the string, so the second byte of a double-byte
// character is never mistaken for a delimiter.
#include "AnsiStrings.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

bool IsLeadByte(unsigned char b, TCodePageKind kind) {
    switch (kind) {
    case TCodePageKind::Dbcs932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case TCodePageKind::Utf8:
        // The bytes that can start a well-formed sequence of more than one byte.
        return b >= 0xC2 && b <= 0xF4;
    case TCodePageKind::SingleByte:
        break;
    }
    return false;
}

namespace {

std::size_t CharLengthIn(std::string_view s, std::size_t index, TCodePageKind kind) {
    if (index >= s.size())
        return 1;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data()) + index;
    switch (kind) {
    case TCodePageKind::Dbcs932:
        // A lead byte cut off by the end of the string counts as a character of its own.
        return IsLeadByte(*p, kind) && index + 1 < s.size() ? 2 : 1;
    case TCodePageKind::Utf8:
        // A byte that starts no well-formed sequence (a stray byte, a sequence cut short) is a
        // character of its own, so that an ASCII byte after it is always seen.
        return std::max<std::size_t>(Utf8::SequenceLength(p, s.size() - index), 1);
    case TCodePageKind::SingleByte:
        break;
    }
    return 1;
}

} // namespace

std::size_t CharLength(const AnsiString &s, std::size_t index, TCodePageKind kind) {
    return CharLengthIn(s, index, kind);
}

std::size_t LastDelimiter(const AnsiString &delimiters, const AnsiString &s, TCodePageKind kind) {
    std::size_t found = AnsiString::npos;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = CharLength(s, i, kind);
        if (len == 1 && delimiters.find(s[i]) != AnsiString::npos)
            found = i;
        i += len;
    }
    return found;
}

std::size_t FindCharFrom(char c, const AnsiString &s, std::size_t from, TCodePageKind kind) {
    for (std::size_t i = from; i < s.size();) {
        const std::size_t len = CharLength(s, i, kind);
        if (len == 1 && s[i] == c)
            return i;
        i += len;
    }
    return AnsiString::npos;
}

std::size_t WholeCharactersLength(std::string_view s, TCodePageKind kind) {
    switch (kind) {
    case TCodePageKind::Utf8: {
        // UTF-8 finds its own character boundaries: only a start of a sequence among the last
        // three bytes can begin a character that is not complete yet.
        const std::size_t n = s.size();
        const auto *p = reinterpret_cast<const unsigned char *>(s.data());
        for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
            if (Utf8::IsContinuation(p[n - back]))
                continue; // look further back
            return Utf8::StartsSequence(p + n - back, back) ? n - back : n;
        }
        return n;
    }
    case TCodePageKind::Dbcs932: {
        // A trail byte may look like a lead byte: the characters are counted from the start.
        std::size_t i = 0;
        while (i < s.size() && !(IsLeadByte(static_cast<unsigned char>(s[i]), kind) && i + 1 == s.size()))
            i += CharLengthIn(s, i, kind);
        return i;
    }
    case TCodePageKind::SingleByte:
        break;
    }
    return s.size();
}

namespace {

char FoldedAscii(char c, bool matchCase) {
    return !matchCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `pattern` stands at `at` (a character's start) in `text`, character by character.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view pattern, bool matchCase,
               TCodePageKind kind) {
    if (text.size() - at < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size();) {
        const std::size_t length = CharLengthIn(text, at + i, kind);
        if (length != CharLengthIn(pattern, i, kind))
            return false;
        if (length == 1) {
            if (FoldedAscii(text[at + i], matchCase) != FoldedAscii(pattern[i], matchCase))
                return false;
        } else if (text.compare(at + i, length, pattern, i, length) != 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

std::size_t FindTextForward(std::string_view text, std::string_view pattern, std::size_t from,
                            bool matchCase, TCodePageKind kind) {
    if (pattern.empty())
        return AnsiString::npos;
    const char first = FoldedAscii(pattern[0], matchCase);
    for (std::size_t i = from; i < text.size() && text.size() - i >= pattern.size();) {
        if (FoldedAscii(text[i], matchCase) == first &&
            MatchesAt(text, i, pattern, matchCase, kind))
            return i;
        i += CharLengthIn(text, i, kind);
    }
    return AnsiString::npos;
}

std::size_t FindTextBackward(std::string_view text, std::string_view pattern, std::size_t before,
                             bool matchCase, TCodePageKind kind) {
    // Characters can only be told apart from the start: the last match found on the way wins.
    std::size_t found = AnsiString::npos;
    std::size_t at = 0;
    while ((at = FindTextForward(text, pattern, at, matchCase, kind)) != AnsiString::npos &&
           at < before) {
        found = at;
        at += CharLengthIn(text, at, kind);
    }
    return found;
}

AnsiString LowerAscii(const AnsiString &s, TCodePageKind kind) {
    AnsiString result = s;
    for (std::size_t i = 0; i < result.size();) {
        const std::size_t len = CharLength(result, i, kind);
        if (len == 1 && result[i] >= 'A' && result[i] <= 'Z')
            result[i] = static_cast<char>(result[i] - 'A' + 'a');
        i += len;
    }
    return result;
}

AnsiString TrimControl(const AnsiString &s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 0x20)
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 0x20)
        --last;
    return s.substr(first, last - first);
}

AnsiString ExtractFilePath(const AnsiString &path, const AnsiString &delimiters,
                           TCodePageKind kind) {
    const std::size_t i = LastDelimiter(delimiters, path, kind);
    return i == AnsiString::npos ? AnsiString() : path.substr(0, i + 1);
}

AnsiString ExtractFileName(const AnsiString &path, const AnsiString &delimiters,
                           TCodePageKind kind) {
    const std::size_t i = LastDelimiter(delimiters, path, kind);
    return i == AnsiString::npos ? path : path.substr(i + 1);
}

// Position of the "." that starts the extension, or npos: the last of the delimiters and "."
// must be the ".".
static std::size_t ExtensionStart(const AnsiString &path, const AnsiString &delimiters,
                                  TCodePageKind kind) {
    const std::size_t i = LastDelimiter(delimiters + ".", path, kind);
    return (i != AnsiString::npos && path[i] == '.') ? i : AnsiString::npos;
}

AnsiString ExtractFileExt(const AnsiString &path, const AnsiString &delimiters,
                          TCodePageKind kind) {
    const std::size_t i = ExtensionStart(path, delimiters, kind);
    return i == AnsiString::npos ? AnsiString() : path.substr(i);
}

AnsiString ChangeFileExt(const AnsiString &path, const AnsiString &ext,
                         const AnsiString &delimiters, TCodePageKind kind) {
    const std::size_t i = ExtensionStart(path, delimiters, kind);
    return (i == AnsiString::npos ? path : path.substr(0, i)) + ext;
}

AnsiString DefaultFileExt(const AnsiString &path, const AnsiString &ext,
                          const AnsiString &delimiters, TCodePageKind kind) {
    return ExtensionStart(path, delimiters, kind) == AnsiString::npos ? path + ext : path;
}

AnsiString ErrorDisplayText(const AnsiString &message, TCodePageKind kind) {
    if (message.empty())
        return message;
    std::size_t last = 0;
    std::size_t lastLen = 1;
    for (std::size_t i = 0; i < message.size();) {
        last = i;
        lastLen = CharLength(message, i, kind);
        i += lastLen;
    }
    const bool after = lastLen > 1 || static_cast<unsigned char>(message[last]) > '.';
    return after ? message + "." : message;
}

AnsiString Format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    AnsiString result;
    if (needed > 0) {
        // vsnprintf writes the terminating NUL too; std::string keeps room for it past size().
        result.resize(static_cast<std::size_t>(needed));
        std::vsnprintf(result.data(), result.size() + 1, fmt, again);
    }
    va_end(again);
    return result;
}
