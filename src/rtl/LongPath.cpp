// The long-path walk: each component of a drive path replaced by its name as stored on disk.
#include "LongPath.h"

AnsiString LongPathWalk(const AnsiString &fullPath, const TFindFirstFunc &findFirst,
                        TCodePageKind kind) {
    // Network paths and anything else without a drive letter are not looked up. A trail byte is
    // never ":" in any code page we know, so the byte test is the character test.
    if (fullPath.size() < 2 || fullPath[1] != ':')
        return fullPath;

    AnsiString result = fullPath.substr(0, 2);
    std::size_t pos = 3; // just past the "\" that follows the drive
    while (pos < fullPath.size()) {
        std::size_t end = FindCharFrom('\\', fullPath, pos, kind);
        if (end == AnsiString::npos)
            end = fullPath.size();
        const std::optional<AnsiString> stored = findFirst(fullPath.substr(0, end));
        if (!stored) {
            // From the first component that is not there, the path stays as it was given.
            result += "\\" + fullPath.substr(pos);
            break;
        }
        result += "\\" + *stored;
        pos = end + 1;
    }
    return result;
}
