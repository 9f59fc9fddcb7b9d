// The quoting of a dropped file name for the POSIX shell: whatever the name, either it is
// refused, or the quoted text, put between double quotes on a command line, is read back by the
// shell as exactly the name. The shell is modelled by what POSIX says of double quotes: a
// backslash keeps its meaning only before $ ` " \ and a line break; an unescaped $ or ` would
// start an expansion, an unescaped " would end the quotes.
#include "FuzzCheck.h"
#include "app/AppPlatform.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <optional>

namespace {

// What the shell makes of "TEXT" (the quotes not included), or nothing when TEXT would not be
// read literally.
std::optional<AnsiString> ReadInsideDoubleQuotes(const AnsiString &text) {
    AnsiString word;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '$' || c == '`')
            return std::nullopt;
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\n') { // a line continuation: both go
                ++i;
                continue;
            }
            if (next == '$' || next == '`' || next == '"' || next == '\\') {
                word += next;
                ++i;
                continue;
            }
        }
        word += c;
    }
    // A backslash at the very end would escape the closing quote.
    if (!text.empty() && text.back() == '\\') {
        std::size_t run = 0;
        for (std::size_t i = text.size(); i > 0 && text[i - 1] == '\\'; --i)
            ++run;
        if (run % 2 == 1)
            return std::nullopt;
    }
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const AnsiString name(reinterpret_cast<const char *>(data), size);
    // A file name from the system never holds a NUL byte: it ends the name there.
    if (name.find('\0') != AnsiString::npos)
        return 0;
    AnsiString quoted;
    try {
        quoted = QuoteDroppedPath(name);
    } catch (const Exception &) {
        return 0; // refused: nothing goes onto the command line
    }
    FUZZ_CHECK(ReadInsideDoubleQuotes(quoted) == name);
    return 0;
}
