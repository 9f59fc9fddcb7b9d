// Stepping over characters and the searches built on it, on any bytes in each of the three
// code-page kinds: a character never runs past the end, every position found starts a
// character, a delimiter is never found inside a double-byte or multi-byte character, and the
// path helpers cut only between characters. Input: one byte that picks the code page, then the
// text.
#include "FuzzCheck.h"
#include "rtl/AnsiStrings.h"

#include <cstdint>
#include <vector>

namespace {

// Whether a character starts at each position (and at the end), stepping from the start.
std::vector<bool> Starts(const AnsiString &s, TCodePageKind kind) {
    std::vector<bool> starts(s.size() + 1, false);
    starts[s.size()] = true;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = CharLength(s, i, kind);
        FUZZ_CHECK(len >= 1 && len <= 4 && len <= s.size() - i);
        if (kind == TCodePageKind::SingleByte)
            FUZZ_CHECK(len == 1);
        if (kind == TCodePageKind::Dbcs932)
            FUZZ_CHECK(
                len ==
                (IsLeadByte(static_cast<unsigned char>(s[i]), kind) && i + 1 < s.size() ? 2u : 1u));
        if (len > 1)
            FUZZ_CHECK(IsLeadByte(static_cast<unsigned char>(s[i]), kind));
        starts[i] = true;
        i += len;
    }
    return starts;
}

// A single-byte character of `set` stands at `i`.
bool DelimiterAt(const AnsiString &s, std::size_t i, const AnsiString &set, TCodePageKind kind) {
    return CharLength(s, i, kind) == 1 && set.find(s[i]) != AnsiString::npos;
}

// The first position at or after each character start where a character of `set` stands
// (npos when none), found by walking back from the end.
std::vector<std::size_t> NextFrom(const AnsiString &s, const std::vector<bool> &starts,
                                  const AnsiString &set, TCodePageKind kind) {
    std::vector<std::size_t> next(s.size() + 1, AnsiString::npos);
    for (std::size_t i = s.size(); i-- > 0;) {
        next[i] = next[i + 1];
        if (starts[i] && DelimiterAt(s, i, set, kind))
            next[i] = i;
    }
    return next;
}

void CheckPaths(const AnsiString &s, const AnsiString &delimiters, TCodePageKind kind,
                const std::vector<bool> &starts) {
    const std::size_t last = LastDelimiter(delimiters, s, kind);
    const auto next = NextFrom(s, starts, delimiters, kind);
    if (last == AnsiString::npos) {
        FUZZ_CHECK(next[0] == AnsiString::npos);
    } else {
        FUZZ_CHECK(starts[last] && DelimiterAt(s, last, delimiters, kind));
        FUZZ_CHECK(next[last + 1] == AnsiString::npos);
    }

    const AnsiString folder = ExtractFilePath(s, delimiters, kind);
    const AnsiString name = ExtractFileName(s, delimiters, kind);
    FUZZ_CHECK(folder + name == s && starts[folder.size()]);
    FUZZ_CHECK(folder.empty() == (last == AnsiString::npos));

    const AnsiString ext = ExtractFileExt(s, delimiters, kind);
    const std::size_t extStart = s.size() - ext.size();
    FUZZ_CHECK(s.compare(extStart, AnsiString::npos, ext) == 0 && starts[extStart]);
    if (!ext.empty()) {
        FUZZ_CHECK(ext[0] == '.' && DelimiterAt(s, extStart, ".", kind));
        FUZZ_CHECK(NextFrom(s, starts, delimiters + ".", kind)[extStart + 1] == AnsiString::npos);
    }
    FUZZ_CHECK(ChangeFileExt(s, ".ini", delimiters, kind) == s.substr(0, extStart) + ".ini");
    FUZZ_CHECK(DefaultFileExt(s, ".txt", delimiters, kind) == (ext.empty() ? s + ".txt" : s));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const TCodePageKind kind = KindOf(data[0]);
    const AnsiString s(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::vector<bool> starts = Starts(s, kind);

    CheckPaths(s, "\\:", kind, starts);
    CheckPaths(s, "/", kind, starts);

    // The first of each single-byte character at or after character starts spread over the
    // text (each search costs the length of the text, so a few of them).
    const std::size_t step = s.size() / 6 + 1;
    for (const char c : {'\\', ':', '.', '=', ']', '/'}) {
        const auto next = NextFrom(s, starts, AnsiString(1, c), kind);
        for (std::size_t from = 0; from < s.size(); from += step) {
            while (from < s.size() && !starts[from])
                ++from;
            if (from < s.size())
                FUZZ_CHECK(FindCharFrom(c, s, from, kind) == next[from]);
        }
    }

    // Lowering changes single-byte capitals only: same length, same characters.
    const AnsiString lower = LowerAscii(s, kind);
    FUZZ_CHECK(lower.size() == s.size() && Starts(lower, kind) == starts);
    for (std::size_t i = 0; i < s.size(); ++i)
        FUZZ_CHECK(lower[i] == s[i] || (starts[i] && CharLength(s, i, kind) == 1 && s[i] >= 'A' &&
                                        s[i] <= 'Z' && lower[i] == s[i] + 32));

    const AnsiString shown = ErrorDisplayText(s, kind);
    FUZZ_CHECK(shown == s || shown == s + ".");
    const AnsiString trimmed = TrimControl(s);
    FUZZ_CHECK(s.find(trimmed) != AnsiString::npos);
    return 0;
}
