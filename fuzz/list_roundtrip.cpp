// The list files: any bytes read as entries by the reading rules, held to a plain model of them
// (the text up to a NUL byte, every CR LF, CR and LF one line break, no empty entry for a final
// break); and the entries saved to a real file and loaded back unchanged.
#include "FuzzCheck.h"
#include "rtl/Classes.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::vector<AnsiString> Model(const AnsiString &input) {
    AnsiString text = input.substr(0, input.find('\0'));
    AnsiString unified;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF that follows ends the line
        unified += text[i] == '\r' ? '\n' : text[i];
    }
    std::vector<AnsiString> entries;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= unified.size(); ++i) {
        if (i == unified.size() || unified[i] == '\n') {
            if (i < unified.size() || start < unified.size())
                entries.push_back(unified.substr(start, i - start));
            start = i + 1;
        }
    }
    return entries;
}

// A folder of its own on a memory filesystem where there is one, so that the files written
// cost little.
const AnsiString &Folder() {
    static const AnsiString folder = [] {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/quellun-fuzz-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            ::unlink((removeAtExit + "/cmdList.ini").c_str());
            ::rmdir(removeAtExit.c_str());
        });
        return pattern;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const AnsiString input(reinterpret_cast<const char *>(data), size);
    const std::vector<AnsiString> entries = TStrings::ParseText(input);
    FUZZ_CHECK(entries == Model(input));
    for (const AnsiString &e : entries)
        FUZZ_CHECK(e.find_first_of(AnsiString("\r\n\0", 3)) == AnsiString::npos);

    TStringList list;
    for (const AnsiString &e : entries)
        list.Add(e);
    FUZZ_CHECK(TStrings::ParseText(list.Text()) == entries);

    const AnsiString path = Folder() + "/cmdList.ini";
    list.SaveToFile(path, nfPrivate);
    TStringList loaded;
    loaded.LoadFromFile(path);
    FUZZ_CHECK(loaded.Count() == list.Count());
    for (int i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(loaded[i] == list[i]);
    return 0;
}
