// The code pages through iconv. The Linux build's own text is UTF-8 throughout; the Windows code
// pages are read here so that the decoder and the save are tested on both builds with the same
// tables of cases (glibc names them "CP" and the number: CP932, CP850, CP1252, CP936).
#include "rtl/CodePages.h"

#include "rtl/Utf8.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace CodePages {

namespace {

struct TIconvClose {
    void operator()(void *cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};
using TConverter = std::unique_ptr<void, TIconvClose>;

TConverter Open(const std::string &to, const std::string &from) {
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return TConverter(cd);
}

std::string Name(unsigned codePage) {
    return "CP" + std::to_string(codePage);
}

// `in` converted whole; false on any byte iconv refuses or leaves over (errno tells which).
bool Convert(void *cd, std::string_view in, std::string &out, int &error) {
    ::iconv(static_cast<iconv_t>(cd), nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in.data());
    std::size_t left = in.size();
    std::string buffer(in.size() * 4 + 16, '\0');
    char *dst = buffer.data();
    std::size_t room = buffer.size();
    error = 0;
    if (::iconv(static_cast<iconv_t>(cd), &src, &left, &dst, &room) ==
        static_cast<std::size_t>(-1)) {
        error = errno;
        return false;
    }
    // A stateful encoding would finish its state here; none of the code pages read here has one.
    out.append(buffer.data(), buffer.size() - room);
    return true;
}

} // namespace

unsigned AnsiCodePage() {
    return kUtf8;
}

unsigned ChildConsoleCodePage() {
    return kUtf8;
}

bool LeadBytes(unsigned codePage, bool (&lead)[256]) {
    for (bool &b : lead)
        b = false;
    if (codePage == kUtf8)
        return false;
    const TConverter cd = Open("UTF-8", Name(codePage));
    if (!cd)
        return false;
    // iconv says "incomplete" (EINVAL) of a byte that needs another one after it.
    for (unsigned b = 0x80; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string out;
        int error = 0;
        if (!Convert(cd.get(), std::string_view(&byte, 1), out, error) && error == EINVAL)
            lead[b] = true;
    }
    return true;
}

void DecodeUnits(unsigned codePage, const std::vector<std::string> &units,
                 std::vector<std::string> &utf8) {
    utf8.assign(units.size(), std::string());
    const TConverter cd = Open("UTF-8", Name(codePage));
    if (!cd)
        return;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::string out;
        int error = 0;
        // One character exactly: a pair read as two characters is not the pair's character.
        if (Convert(cd.get(), units[i], out, error) && !out.empty() &&
            Utf8::SequenceLength(reinterpret_cast<const unsigned char *>(out.data()), out.size()) ==
                out.size())
            utf8[i] = std::move(out);
    }
}

bool EncodeExactly(std::string_view text, unsigned codePage, std::string &out) {
    if (codePage == kUtf8) {
        out.append(text);
        return true;
    }
    const TConverter there = Open(Name(codePage), "UTF-8");
    const TConverter back = Open("UTF-8", Name(codePage));
    if (!there || !back)
        return false;
    std::string bytes, again;
    int error = 0;
    if (!Convert(there.get(), text, bytes, error) || !Convert(back.get(), bytes, again, error) ||
        again != text)
        return false;
    out += bytes;
    return true;
}

} // namespace CodePages
