// The profile engine reading any text: every section and key that the text holds is looked up
// through the indexed engine and through the plain model of the rules (ProfileModel.h), and the
// two must agree; looking up names that are not there must give nothing. Input: one byte that
// picks the code page, then the text.
#include "FuzzCheck.h"
#include "ProfileModel.h"
#include "rtl/IniFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const TCodePageKind kind = KindOf(data[0]);
    const AnsiString text(reinterpret_cast<const char *>(data + 1), size - 1);
    const Profile::TProfileText profile(text, kind);
    FUZZ_CHECK(profile.Text() == text);

    const auto entries = ProfileModel::Entries(text, kind);
    std::size_t looked = 0;
    for (const ProfileModel::TEntry &e : entries) {
        if (++looked > 64)
            break;
        const auto expected = ProfileModel::Get(text, entries, e.section, e.key, kind);
        // Every key of the first section of a name is found (a later section of the same name,
        // or one without a name, is not read).
        if (!ProfileModel::Trim(e.section).empty() &&
            e.sectionLine == ProfileModel::FirstSectionLine(text, e.section, kind))
            FUZZ_CHECK(expected.has_value());
        FUZZ_CHECK(profile.Get(e.section, e.key) == expected);
        // Blanks around the names asked for do not matter.
        FUZZ_CHECK(profile.Get(" " + e.section + "\t", "\t" + e.key + " ") == expected);
        if (looked == 1)
            FUZZ_CHECK(Profile::GetString(text, e.section, e.key, kind) == expected);
        int number = 0;
        if (expected)
            TryStrToInt(*expected, number);
    }
    for (const char *section : {"Form", "menu", "option", ""})
        for (const char *key : {"Top", "Auto", "x"})
            FUZZ_CHECK(profile.Get(section, key) ==
                       ProfileModel::Get(text, entries, section, key, kind));

    const AnsiString lineBreak = profile.LineBreakOr("?");
    FUZZ_CHECK(lineBreak == "?" || lineBreak == "\r\n" || lineBreak == "\r" || lineBreak == "\n");
    FUZZ_CHECK((lineBreak == "?") == (text.find_first_of("\r\n") == AnsiString::npos));
    return 0;
}
