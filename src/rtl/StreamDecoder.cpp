// The stream decoder and the save's choice of encoding. A code page is read through tables built
// once from the system's own answers (CodePages.h), so that 64 MB of code page text costs a look-up
// a character and no call into the system.
#include "rtl/StreamDecoder.h"

#include "rtl/CodePages.h"
#include "rtl/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// A character of the code page as UTF-8; Length 0 where the bytes are none.
struct TCodePageChar {
    unsigned char Length = 0;
    char Bytes[4] = {};
};

constexpr unsigned char kJoiner[] = {0xE2, 0x81, 0xA0};

// Whether a kept byte could start a well-formed sequence, and so takes the word joiner after it.
bool CouldStartSequence(unsigned char b) {
    return b >= 0xC2 && b <= 0xF4;
}

} // namespace

struct TCodePageTable {
    // False when the system does not know the code page (or it is UTF-8): every non-ASCII byte is
    // then no character.
    bool Known = false;
    bool Lead[256] = {};
    TCodePageChar Single[256];
    // For each lead byte its row of 256 trail bytes, at Row[lead] * 256.
    unsigned short Row[256] = {};
    std::vector<TCodePageChar> Pairs;
    // The way back, for the save: for each character of the Basic Multilingual Plane beyond ASCII,
    // its byte (below 0x100) or its two bytes (lead byte high); 0 where the code page has none.
    // Where two forms read as one character (code page 932 holds some twice), the one the system
    // writes.
    std::vector<unsigned short> Encode;
};

namespace {

void Store(TCodePageChar &c, const std::string &utf8) {
    if (utf8.empty() || utf8.size() > sizeof c.Bytes)
        return;
    c.Length = static_cast<unsigned char>(utf8.size());
    std::memcpy(c.Bytes, utf8.data(), utf8.size());
}

void BuildWayBack(unsigned codePage, TCodePageTable &table) {
    table.Encode.assign(0x10000, 0);
    std::vector<char32_t> twice;
    auto note = [&](const TCodePageChar &c, unsigned short code) {
        char32_t cp = 0;
        if (c.Length == 0 ||
            Utf8::SequenceLength(reinterpret_cast<const unsigned char *>(c.Bytes), c.Length, cp) !=
                c.Length ||
            cp < 0x80 || cp > 0xFFFF)
            return;
        if (table.Encode[cp] == 0)
            table.Encode[cp] = code;
        else
            twice.push_back(cp);
    };
    for (unsigned b = 0x80; b < 256; ++b) {
        if (!table.Lead[b]) {
            note(table.Single[b], static_cast<unsigned short>(b));
            continue;
        }
        for (unsigned t = 1; t < 256; ++t)
            note(table.Pairs[table.Row[b] * 256u + t], static_cast<unsigned short>(b << 8 | t));
    }
    for (char32_t cp : twice) {
        const TCodePageChar *c = nullptr;
        const unsigned short code = table.Encode[cp];
        c = code > 0xFF ? &table.Pairs[table.Row[code >> 8] * 256u + (code & 0xFF)]
                        : &table.Single[code];
        std::string bytes;
        if (CodePages::EncodeExactly(std::string_view(c->Bytes, c->Length), codePage, bytes) &&
            (bytes.size() == 1 || bytes.size() == 2))
            table.Encode[cp] = static_cast<unsigned short>(
                bytes.size() == 1 ? static_cast<unsigned char>(bytes[0])
                                  : static_cast<unsigned char>(bytes[0]) << 8 |
                                        static_cast<unsigned char>(bytes[1]));
    }
}

std::unique_ptr<TCodePageTable> BuildTable(unsigned codePage) {
    auto table = std::make_unique<TCodePageTable>();
    if (codePage == CodePages::kUtf8 || !CodePages::LeadBytes(codePage, table->Lead))
        return table;
    table->Known = true;
    // Every code page the program reads keeps ASCII as it is; the tables hold the rest.
    std::vector<std::string> units;
    std::vector<unsigned char> leads;
    for (unsigned b = 0x80; b < 256; ++b) {
        if (table->Lead[b])
            leads.push_back(static_cast<unsigned char>(b));
        else
            units.push_back(std::string(1, static_cast<char>(b)));
    }
    for (unsigned char lead : leads)
        for (unsigned t = 1; t < 256; ++t)
            units.push_back({static_cast<char>(lead), static_cast<char>(t)});
    std::vector<std::string> utf8;
    CodePages::DecodeUnits(codePage, units, utf8);
    std::size_t k = 0;
    for (unsigned b = 0x80; b < 256; ++b)
        if (!table->Lead[b])
            Store(table->Single[b], utf8[k++]);
    table->Pairs.resize(leads.size() * 256);
    for (std::size_t row = 0; row < leads.size(); ++row) {
        table->Row[leads[row]] = static_cast<unsigned short>(row);
        for (unsigned t = 1; t < 256; ++t)
            Store(table->Pairs[row * 256 + t], utf8[k++]);
    }
    BuildWayBack(codePage, *table);
    return table;
}

// The table of `codePage`, built at its first use and kept for the program's life (a run's
// streams may be read on threads of their own).
const TCodePageTable *TableOf(unsigned codePage) {
    static std::mutex lock;
    static std::map<unsigned, std::unique_ptr<TCodePageTable>> tables;
    const std::lock_guard<std::mutex> guard(lock);
    auto &table = tables[codePage];
    if (!table)
        table = BuildTable(codePage);
    return table.get();
}

// Writes the kept byte `b`; with `apart`, the joiner after it when it could start a sequence.
inline char *Keep(unsigned char b, bool apart, char *w) {
    *w++ = static_cast<char>(b);
    if (apart && CouldStartSequence(b)) {
        std::memcpy(w, kJoiner, sizeof kJoiner);
        w += sizeof kJoiner;
    }
    return w;
}

inline char *Put(const TCodePageChar &c, char *w) {
    std::memcpy(w, c.Bytes, sizeof c.Bytes);
    return w + c.Length;
}

// One character of the code page (or one kept byte) at `p`, `left` > 0 bytes there, the first
// not ASCII. Gives the bytes taken, 0 when a lead byte is the last one there and more may come.
// `apart`: a kept byte that could start a UTF-8 sequence takes the joiner after it. A stream read
// as UTF-8 needs none before its end: a byte is kept there only where the bytes that came after
// it start no sequence with it, and those bytes reach the view as they came or as characters,
// which start with no continuation byte. At the stream's end nothing after it is known.
inline std::size_t CodePageUnit(const TCodePageTable &table, const unsigned char *p,
                                std::size_t left, bool final, bool apart, char *&w) {
    const unsigned char b = p[0];
    if (table.Lead[b]) {
        if (left < 2) {
            if (!final)
                return 0;
            w = Keep(b, apart, w);
            return 1;
        }
        const TCodePageChar &c = table.Pairs[table.Row[b] * 256u + p[1]];
        if (c.Length) {
            w = Put(c, w);
            return 2;
        }
        // No character: the lead byte is kept, and the byte after it is read afresh (an ASCII
        // byte stays the character it is).
        w = Keep(b, apart, w);
        return 1;
    }
    const TCodePageChar &c = table.Single[b];
    if (c.Length)
        w = Put(c, w);
    else
        w = Keep(b, apart, w);
    return 1;
}

// The length of the run of ASCII bytes at `p` (at most `size`).
inline std::size_t AsciiRun(const unsigned char *p, std::size_t size) {
    std::size_t i = 0;
    while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < size && p[i] < 0x80)
        ++i;
    return i;
}

inline const unsigned char *Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

// Utf8::SequenceLength with the common two- and three-byte forms answered here, in the loop
// that reads every character.
inline std::size_t SequenceAt(const unsigned char *p, std::size_t left) {
    const unsigned char b = p[0];
    if (b >= 0xC2 && b <= 0xDF && left >= 2 && Utf8::IsContinuation(p[1]))
        return 2;
    if (b >= 0xE1 && b <= 0xEF && b != 0xED && left >= 3 && Utf8::IsContinuation(p[1]) &&
        Utf8::IsContinuation(p[2]))
        return 3;
    return Utf8::SequenceLength(p, left);
}

// Input bytes read between two growths of the output: the output grows by at most four bytes an
// input byte (a kept byte and its joiner), for the bytes a unit starting in the block may take.
constexpr std::size_t kBlock = 16 * 1024;

} // namespace

TStreamDecoder::TStreamDecoder(TStreamEncoding encoding, TStreamCodePages pages)
    : FReading(TStreamReading::Undecided),
      FCodePage(encoding == TStreamEncoding::Ansi ? pages.Ansi : pages.Console),
      FTable(TableOf(FCodePage)) {
    if (encoding == TStreamEncoding::Utf8 || FCodePage == CodePages::kUtf8)
        FReading = TStreamReading::Utf8;
    else if (encoding != TStreamEncoding::Auto)
        FReading = TStreamReading::CodePage;
}

void TStreamDecoder::Decide(const unsigned char *p, std::size_t size, bool final) {
    bool sequence = false;
    for (std::size_t j = 0; j < size;) {
        j += AsciiRun(p + j, size - j);
        if (j == size)
            break;
        if (const std::size_t len = SequenceAt(p + j, size - j)) {
            sequence = true;
            j += len;
        } else if (!final && Utf8::StartsSequence(p + j, size - j)) {
            break;
        } else {
            FReading = TStreamReading::CodePage;
            return;
        }
    }
    if (sequence)
        FReading = TStreamReading::Utf8;
}

std::size_t TStreamDecoder::Consume(const unsigned char *p, std::size_t size, bool final,
                                    std::string &out) {
    std::size_t i = 0;
    while (i < size) {
        const std::size_t end = size - i > kBlock ? i + kBlock : size;
        const std::size_t base = out.size();
        out.resize(base + 4 * (end - i) + 16);
        char *const start = out.data() + base;
        char *w = start;
        bool stop = false;
        while (i < end && !stop) {
            const std::size_t ascii = AsciiRun(p + i, end - i);
            std::memcpy(w, p + i, ascii);
            w += ascii;
            i += ascii;
            if (i == end)
                break;
            if (FReading == TStreamReading::Undecided) {
                Decide(p + i, size - i, final);
                if (FReading == TStreamReading::Undecided) {
                    stop = true;
                    break;
                }
            }
            const std::size_t left = size - i;
            if (FReading == TStreamReading::Utf8) {
                if (const std::size_t len = SequenceAt(p + i, left)) {
                    std::memcpy(w, p + i, len);
                    w += len;
                    i += len;
                    continue;
                }
                if (!final && Utf8::StartsSequence(p + i, left)) {
                    stop = true;
                    break;
                }
            }
            const std::size_t taken = CodePageUnit(
                *FTable, p + i, left, final, FReading == TStreamReading::CodePage || final, w);
            if (taken == 0)
                stop = true;
            i += taken;
        }
        out.resize(base + static_cast<std::size_t>(w - start));
        if (stop)
            break;
    }
    return i;
}

void TStreamDecoder::Decode(std::string_view piece, std::string &out) {
    if (!FHeld.empty()) {
        // The held bytes with enough of the piece to finish their character; while the reading
        // is undecided, with all of it, as all that has arrived decides.
        const std::size_t take = FReading == TStreamReading::Undecided
                                     ? piece.size()
                                     : std::min<std::size_t>(piece.size(), 8);
        std::string head = FHeld;
        head.append(piece.substr(0, take));
        const std::size_t used = Consume(Bytes(head), head.size(), false, out);
        if (take == piece.size()) {
            FHeld = head.substr(used);
            return;
        }
        // What is left of the head is at most a character cut by its end (three bytes), so the
        // held bytes are taken and the piece goes on from where the head was read to.
        piece.remove_prefix(used - FHeld.size());
        FHeld.clear();
    }
    const std::size_t used = Consume(Bytes(piece), piece.size(), false, out);
    FHeld.assign(piece.substr(used));
}

void TStreamDecoder::Finish(std::string &out) {
    if (FHeld.empty())
        return;
    Consume(Bytes(FHeld), FHeld.size(), true, out);
    FHeld.clear();
}

namespace {

// `text` (well-formed UTF-8) in the code page of `table`, appended to `out`; false when a
// character has no form there.
bool EncodeByTable(const TCodePageTable &table, std::string_view text, std::string &out) {
    const unsigned char *p = Bytes(text);
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const std::size_t ascii = AsciiRun(p + i, size - i);
        out.append(text.data() + i, ascii);
        i += ascii;
        if (i == size)
            break;
        char32_t cp = 0;
        const std::size_t len = Utf8::SequenceLength(p + i, size - i, cp);
        const unsigned short code = cp <= 0xFFFF ? table.Encode[cp] : 0;
        if (len == 0 || code == 0)
            return false;
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        i += len;
    }
    return true;
}

} // namespace

TSavedText EncodeForSave(std::string_view viewText, unsigned ansiCodePage) {
    // Through the code page's tables, built from the system's own reading of each character: a
    // character is written when bytes of the code page read back as it, which is the exact round
    // trip of the system's conversion without its look-alikes. Without tables (UTF-8, a code page
    // the system does not know), the system's conversion checks the same.
    const TCodePageTable *table = TableOf(ansiCodePage);
    auto encode = [&](std::string_view text, std::string &out) {
        return table->Known ? EncodeByTable(*table, text, out)
                            : CodePages::EncodeExactly(text, ansiCodePage, out);
    };
    const unsigned char *p = Bytes(viewText);
    const std::size_t size = viewText.size();
    TSavedText saved{std::string(), TSavedEncoding::Ansi};
    saved.Bytes.reserve(size);
    std::size_t run = 0;
    for (std::size_t i = 0; i < size;) {
        i += AsciiRun(p + i, size - i);
        if (i == size)
            break;
        if (const std::size_t len = SequenceAt(p + i, size - i)) {
            i += len;
            continue;
        }
        // A kept byte: the text before it in the code page, then the byte as it came.
        if (!encode(viewText.substr(run, i - run), saved.Bytes))
            return {"\xEF\xBB\xBF" + std::string(viewText), TSavedEncoding::Utf8WithBom};
        saved.Bytes += static_cast<char>(p[i]);
        if (CouldStartSequence(p[i]) && size - i > sizeof kJoiner &&
            std::memcmp(p + i + 1, kJoiner, sizeof kJoiner) == 0)
            i += sizeof kJoiner;
        run = ++i;
    }
    if (!encode(viewText.substr(run), saved.Bytes))
        return {"\xEF\xBB\xBF" + std::string(viewText), TSavedEncoding::Utf8WithBom};
    return saved;
}
