// What a UTF-8 character is, once for the whole program: stepping over text, the conversion at
// the widget boundary, holding back a character that a read cut in two, and the find bar all
// follow the well-formed sequences of the Unicode table (no overlong form, no surrogate, nothing
// above U+10FFFF). Any other byte is a character of its own.
#pragma once

#include <cstddef>

namespace Utf8 {

// The length of the well-formed sequence that starts at `p` (`left` bytes are there), or 0 when
// none starts there (a byte that starts no sequence, or one cut short); `cp` receives the code
// point.
std::size_t SequenceLength(const unsigned char *p, std::size_t left, char32_t &cp);
inline std::size_t SequenceLength(const unsigned char *p, std::size_t left) {
    char32_t cp;
    return SequenceLength(p, left, cp);
}

// Whether the `left` bytes at `p` are the start of a well-formed sequence that needs more bytes
// than that: what the next read may complete.
bool StartsSequence(const unsigned char *p, std::size_t left);

// Whether `b` is a continuation byte (10xxxxxx).
inline bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace Utf8
