// Text at the widget boundary: the program's bytes <-> QString, and byte offsets <-> QString
// positions. Valid UTF-8 becomes the characters it encodes; every other byte (0x80 to 0xFF) is
// carried as one of the code units U+DC80 to U+DCFF, which no valid UTF-8 can produce, and turns
// back into that byte on the way out. So Shift_JIS commands, stray bytes in a child's output and
// file names in another encoding travel through the widgets and come back byte for byte.
#include "QtNative.h"

#include "rtl/Utf8.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace qtb {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

bool IsEscape(char16_t u) {
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}
bool IsSurrogate(char16_t u) {
    return (u & 0xF800) == 0xD800;
}

// Eight bytes at `p` that are all ASCII.
bool AsciiWord(const unsigned char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ULL) == 0;
}

// Whether any of the code units holds a surrogate, four units a step.
bool HasSurrogate(const char16_t *u, qsizetype n) {
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, u + i, sizeof w);
        // A lane is a surrogate when its top five bits are 11011: after the xor that lane is 0.
        const std::uint64_t v = (w & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
        if ((v - 0x0001000100010001ULL) & ~v & 0x8000800080008000ULL)
            return true;
    }
    for (; i < n; ++i)
        if (IsSurrogate(u[i]))
            return true;
    return false;
}

// Text that is not valid UTF-8 throughout, one character or escaped byte at a time.
QString DecodeWithEscapes(const unsigned char *p, std::size_t n) {
    // Never more code units than bytes: a byte gives at most one, a four-byte sequence two.
    QString out(static_cast<qsizetype>(n), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            if (i + 8 <= n && AsciiWord(p + i)) {
                for (int k = 0; k < 8; ++k)
                    d[k] = p[i + k];
                d += 8;
                i += 8;
            } else {
                *d++ = p[i++];
            }
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = Utf8::SequenceLength(p + i, n - i, cp);
        if (len == 0) {
            *d++ = static_cast<char16_t>(kEscapeBase + p[i]);
            ++i;
        } else if (cp >= 0x10000) {
            *d++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            i += len;
        } else {
            *d++ = static_cast<char16_t>(cp);
            i += len;
        }
    }
    out.truncate(d - reinterpret_cast<char16_t *>(out.data()));
    return out;
}

// The UTF-8 length of the code unit at s[i] (and its partner when it is a pair), and how many
// code units it takes: an escaped byte is one byte, a lone surrogate of any other kind becomes
// U+FFFD.
void MeasureAt(QStringView s, qsizetype i, int &bytes, int &units) {
    const char16_t c = s[i].unicode();
    units = 1;
    if (c < 0x80)
        bytes = 1;
    else if (c < 0x800)
        bytes = 2;
    else if (!IsSurrogate(c))
        bytes = 3;
    else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
             QChar::isLowSurrogate(s[i + 1].unicode())) {
        bytes = 4;
        units = 2;
    } else if (IsEscape(c))
        bytes = 1;
    else
        bytes = 3;
}

} // namespace

QString ToQ(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const std::size_t n = s.size();
    if (!QByteArrayView(s.data(), static_cast<qsizetype>(n)).isValidUtf8())
        return DecodeWithEscapes(p, n);
    // QString::fromUtf8 drops a byte-order mark at the start; here it is text like any other.
    std::size_t marks = 0;
    while (n - marks * 3 >= 3 && std::memcmp(s.data() + marks * 3, "\xEF\xBB\xBF", 3) == 0)
        ++marks;
    QString out = QString::fromUtf8(s.data() + marks * 3, static_cast<qsizetype>(n - marks * 3));
    if (marks)
        out.prepend(QString(static_cast<qsizetype>(marks), QChar(0xFEFF)));
    return out;
}

AnsiString FromQ(QStringView s) {
    const char16_t *u = s.utf16();
    const qsizetype n = s.size();
    // Most text holds no surrogate at all, and Qt's own encoder is fast.
    if (!HasSurrogate(u, n)) {
        const QByteArray b = s.toUtf8();
        return AnsiString(b.constData(), static_cast<std::size_t>(b.size()));
    }
    // At most three bytes a code unit (a pair of units gives four).
    AnsiString out(static_cast<std::size_t>(n) * 3, '\0');
    char *d = out.data();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = u[i];
        int bytes = 0, units = 0;
        MeasureAt(s, i, bytes, units);
        char32_t cp = c;
        if (units == 2)
            cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        else if (IsEscape(c))
            cp = c - kEscapeBase; // written as the single byte it stands for
        else if (IsSurrogate(c))
            cp = kReplacement;
        i += units;
        if (bytes == 1) {
            *d++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *d++ = static_cast<char>(0xC0 | (cp >> 6));
            *d++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *d++ = static_cast<char>(0xE0 | (cp >> 12));
            *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *d++ = static_cast<char>(0xF0 | (cp >> 18));
            *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(d - out.data()));
    return out;
}

char32_t FirstUnheld(QStringView s) {
    // UTF-8 holds every character; only a lone half of a surrogate pair that is no escaped byte
    // (FromQ writes U+FFFD for it) has no form.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (!IsSurrogate(c) || IsEscape(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
            QChar::isLowSurrogate(s[i + 1].unicode())) {
            ++i;
            continue;
        }
        return c;
    }
    return 0;
}

int Utf8Length(QStringView s) {
    int total = 0;
    for (qsizetype i = 0; i < s.size();) {
        int bytes = 0, units = 0;
        MeasureAt(s, i, bytes, units);
        total += bytes;
        i += units;
    }
    return total;
}

int PosFromBytes(QStringView s, int bytes) {
    int n = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        int len = 0, units = 0;
        MeasureAt(s, i, len, units);
        if (n + len > bytes)
            break;
        n += len;
        i += units;
    }
    return static_cast<int>(i);
}

} // namespace qtb
