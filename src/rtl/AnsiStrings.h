// Byte strings in the system's ANSI code page, and the character-wise searches the
// program makes in them. Positions and lengths count bytes; a search never takes the
// second byte of a double-byte character for a delimiter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

using AnsiString = std::string;

// How the bytes of a string group into characters.
enum class TCodePageKind {
    SingleByte, // every byte is one character
    Dbcs932,    // Shift-JIS: 0x81-0x9F and 0xE0-0xFC lead a two-byte character
    Utf8,       // lead byte tells the length (1 to 4)
};

// The kind of the system's ANSI code page: UTF-8 on Linux, from GetACP() on Windows.
TCodePageKind SystemCodePageKind();

// Number of bytes of the character that starts at byte `index` (at least 1, never past the end).
std::size_t CharLength(const AnsiString &s, std::size_t index,
                       TCodePageKind kind = SystemCodePageKind());

// True when byte `b` starts a multi-byte character in `kind`.
bool IsLeadByte(unsigned char b, TCodePageKind kind = SystemCodePageKind());

// 0-based position of the last character of `s` that is one of the single-byte characters in
// `delimiters`, stepping character by character from the start; npos when there is none.
std::size_t LastDelimiter(const AnsiString &delimiters, const AnsiString &s,
                          TCodePageKind kind = SystemCodePageKind());

// 0-based position of the first occurrence of single-byte character `c` at or after byte `from`,
// stepping by characters (from must start a character); npos when there is none.
std::size_t FindCharFrom(char c, const AnsiString &s, std::size_t from,
                         TCodePageKind kind = SystemCodePageKind());

// The length of the longest start of `s` (which starts a character) that ends where a character
// ends: what can be shown of a text whose rest has not arrived yet. Only the bytes of a last
// character cut short by the end are left out: a UTF-8 lead byte whose continuation bytes are not
// all there, or a code page 932 lead byte as the last byte.
std::size_t WholeCharactersLength(std::string_view s, TCodePageKind kind = SystemCodePageKind());

// The first place at or after byte `from` (which starts a character) where `pattern` stands in
// `text`, stepping by characters: a match starts and ends where characters do, so the trail byte
// of a double-byte character is never taken for a letter. Without `matchCase`, the letters A to Z
// match their small forms (as LowerAscii lowers them); every other character only itself. npos
// when there is none (and for an empty pattern).
std::size_t FindTextForward(std::string_view text, std::string_view pattern, std::size_t from,
                            bool matchCase, TCodePageKind kind = SystemCodePageKind());
// The last place before byte `before` where `pattern` starts in `text`, by the same rules.
std::size_t FindTextBackward(std::string_view text, std::string_view pattern, std::size_t before,
                             bool matchCase, TCodePageKind kind = SystemCodePageKind());

// The dispatcher's lowering: single-byte A-Z become a-z, double-byte characters stay whole.
AnsiString LowerAscii(const AnsiString &s, TCodePageKind kind = SystemCodePageKind());

// Drops leading and trailing bytes of value 0x20 or less.
AnsiString TrimControl(const AnsiString &s);

// The path delimiters of this build: "/" on Linux, "\\:" on Windows.
const AnsiString &PathDelimiters();
// The folder separator of this build ("/" or "\\").
char PathDelim();
// The platform's line break: "\n" on Linux, "\r\n" on Windows.
const AnsiString &LineBreak();
// Text in the system's code page as UTF-8: unchanged on Linux, where the two are the same;
// converted on Windows. Messages are UTF-8 on both builds (see Exception).
AnsiString AnsiToUtf8(const AnsiString &text);
// A message or fixed text (UTF-8) as text of the system's code page, for the places that hold
// the user's text (the view, a caption): unchanged on Linux; converted on Windows, a character
// the code page lacks becoming its default character.
AnsiString Utf8ToAnsi(const AnsiString &text);

// The part of `path` up to and including its last path delimiter; empty when there is none.
AnsiString ExtractFilePath(const AnsiString &path, const AnsiString &delimiters = PathDelimiters(),
                           TCodePageKind kind = SystemCodePageKind());
// The part of `path` after its last path delimiter; the whole path when there is none.
AnsiString ExtractFileName(const AnsiString &path, const AnsiString &delimiters = PathDelimiters(),
                           TCodePageKind kind = SystemCodePageKind());
// The extension of `path`: from the last "." that stands after every delimiter, the "." included;
// empty when there is none.
AnsiString ExtractFileExt(const AnsiString &path, const AnsiString &delimiters = PathDelimiters(),
                          TCodePageKind kind = SystemCodePageKind());
// `path` with its extension replaced by `ext` (or `ext` appended when it has none).
AnsiString ChangeFileExt(const AnsiString &path, const AnsiString &ext,
                         const AnsiString &delimiters = PathDelimiters(),
                         TCodePageKind kind = SystemCodePageKind());
// `path` with ".txt"-style `ext` appended only when the name has no extension at all.
AnsiString DefaultFileExt(const AnsiString &path, const AnsiString &ext,
                          const AnsiString &delimiters = PathDelimiters(),
                          TCodePageKind kind = SystemCodePageKind());

// The text the error display shows for `message`: "." appended when the message is not empty and
// its last character sorts after "." (a multi-byte last character counts as sorting after it).
AnsiString ErrorDisplayText(const AnsiString &message, TCodePageKind kind = SystemCodePageKind());

// printf-style formatting into an AnsiString.
AnsiString Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
