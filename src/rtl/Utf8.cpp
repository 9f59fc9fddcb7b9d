// The well-formed UTF-8 sequences of the Unicode table.
#include "Utf8.h"

namespace Utf8 {

namespace {

// The length a sequence starting with `b0` has, and the range its second byte must lie in (the
// first byte alone leaves overlong forms, surrogates and code points beyond U+10FFFF possible);
// 0 for a byte that starts no sequence.
std::size_t Expected(unsigned char b0, unsigned char &lo, unsigned char &hi) {
    lo = 0x80;
    hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return 2;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
        return 4;
    }
    return 0;
}

// How many of the `left` bytes at `p` (at most `len`) follow the rules of a sequence of `len`.
std::size_t FittingBytes(const unsigned char *p, std::size_t left, std::size_t len,
                         unsigned char lo, unsigned char hi) {
    std::size_t i = 1;
    if (i < left && i < len) {
        if (p[1] < lo || p[1] > hi)
            return 1;
        ++i;
    }
    while (i < left && i < len && IsContinuation(p[i]))
        ++i;
    return i;
}

} // namespace

std::size_t SequenceLength(const unsigned char *p, std::size_t left, char32_t &cp) {
    if (left == 0)
        return 0;
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    unsigned char lo, hi;
    const std::size_t len = Expected(b0, lo, hi);
    if (len == 0 || left < len || FittingBytes(p, left, len, lo, hi) != len)
        return 0;
    cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < len; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    return len;
}

bool StartsSequence(const unsigned char *p, std::size_t left) {
    if (left == 0)
        return false;
    unsigned char lo, hi;
    const std::size_t len = Expected(p[0], lo, hi);
    return len > left && FittingBytes(p, left, len, lo, hi) == left;
}

} // namespace Utf8
