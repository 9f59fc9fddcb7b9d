// The profile engine writing into any text: two values are set one after the other. Each is
// either refused, leaving the text as it was, or reads back exactly as given, while every other
// value reads as before and every other line stays as it was: one line changes, or one line is
// added, or a section of two lines is added at the end. The engine's index, moved along by each
// change, must find what a fresh reading of the new text finds.
#include "FuzzCheck.h"
#include "ProfileModel.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>

namespace {

using Lines = std::vector<AnsiString>;

// The line bodies of `after` are those of `before` with at most one changed (a key replaced),
// or one added (a key added to its section), or two added at the end (a new section).
enum TChange { chReplaced, chAdded, chSectionAdded };

bool OtherLinesKept(const Lines &before, const Lines &after, TChange change) {
    switch (change) {
    case chReplaced: {
        if (after.size() != before.size())
            return false;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            changed += before[i] != after[i];
        return changed <= 1;
    }
    case chAdded:
        if (after.size() != before.size() + 1)
            return false;
        for (std::size_t skip = 0; skip < after.size(); ++skip) {
            Lines without = after;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(skip));
            if (without == before)
                return true;
        }
        return false;
    case chSectionAdded:
        return after.size() == before.size() + 2 &&
               std::equal(before.begin(), before.end(), after.begin());
    }
    return false;
}

// The engine as it stands after its changes finds what it would find reading the text anew.
void CheckIndex(const Profile::TProfileText &profile, TCodePageKind kind) {
    const Profile::TProfileText fresh(profile.Text(), kind);
    std::size_t looked = 0;
    for (const ProfileModel::TEntry &e : ProfileModel::Entries(profile.Text(), kind)) {
        if (++looked > 64)
            break;
        FUZZ_CHECK(profile.Get(e.section, e.key) == fresh.Get(e.section, e.key));
    }
}

struct TWrite {
    AnsiString section;
    AnsiString key;
    AnsiString value;
};

TWrite PickWrite(FuzzedDataProvider &input, const std::vector<ProfileModel::TEntry> &entries) {
    TWrite w;
    // Often a name the text already holds, so that replacing in place is tried as much as adding.
    if (!entries.empty() && input.ConsumeBool()) {
        const auto &e = entries[input.ConsumeIntegralInRange<std::size_t>(0, entries.size() - 1)];
        w.section = e.section;
        w.key = input.ConsumeBool() ? e.key : input.ConsumeRandomLengthString(12);
    } else {
        w.section = input.ConsumeRandomLengthString(12);
        w.key = input.ConsumeRandomLengthString(12);
    }
    w.value = input.ConsumeRandomLengthString(24);
    return w;
}

void Apply(Profile::TProfileText &profile, const TWrite &w, const AnsiString &lineBreak,
           TCodePageKind kind) {
    const AnsiString before = profile.Text();
    const auto entriesBefore = ProfileModel::Entries(before, kind);
    TChange change = chSectionAdded;
    if (ProfileModel::Get(before, entriesBefore, w.section, w.key, kind))
        change = chReplaced;
    else
        for (const AnsiString &line : ProfileModel::Lines(before))
            if (const auto name = ProfileModel::Header(line, kind);
                name && ProfileModel::Same(*name, ProfileModel::Trim(w.section), kind))
                change = chAdded;
    try {
        profile.Set(w.section, w.key, w.value, lineBreak);
    } catch (const Exception &) {
        FUZZ_CHECK(profile.Text() == before);
        return;
    }
    const AnsiString &after = profile.Text();
    const auto entriesAfter = ProfileModel::Entries(after, kind);
    FUZZ_CHECK(profile.Get(w.section, w.key) == w.value);
    FUZZ_CHECK(ProfileModel::Get(after, entriesAfter, w.section, w.key, kind) == w.value);
    FUZZ_CHECK(OtherLinesKept(ProfileModel::Lines(before), ProfileModel::Lines(after), change));
    FUZZ_CHECK(after.rfind("\xEF\xBB\xBF", 0) == before.rfind("\xEF\xBB\xBF", 0));
    std::size_t looked = 0;
    for (const ProfileModel::TEntry &e : entriesBefore) {
        if (++looked > 64)
            break;
        if (ProfileModel::Same(e.section, ProfileModel::Trim(w.section), kind) &&
            ProfileModel::Same(e.key, ProfileModel::Trim(w.key), kind))
            continue;
        FUZZ_CHECK(ProfileModel::Get(after, entriesAfter, e.section, e.key, kind) ==
                   ProfileModel::Get(before, entriesBefore, e.section, e.key, kind));
    }
    CheckIndex(profile, kind);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const TCodePageKind kind = KindOf(input.ConsumeIntegral<unsigned char>());
    static const char *const breaks[] = {"\n", "\r\n", "\r"};
    const AnsiString lineBreak = breaks[input.ConsumeIntegralInRange(0, 2)];
    const std::size_t textLength = input.ConsumeIntegralInRange<std::size_t>(0, 4096);
    const AnsiString text = input.ConsumeBytesAsString(textLength);
    const auto entries = ProfileModel::Entries(text, kind);
    const TWrite first = PickWrite(input, entries);
    const TWrite second = PickWrite(input, entries);

    Profile::TProfileText profile(text, kind);
    Apply(profile, first, lineBreak, kind);
    Apply(profile, second, lineBreak, kind);
    return 0;
}
