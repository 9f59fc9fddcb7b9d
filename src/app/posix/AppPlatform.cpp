// What the main window needs of a POSIX system: no interpreter prefix (the runner hands the line
// to /bin/sh -c), literal name lookups, and quoting for the shell.
#include "app/AppPlatform.h"
#include "rtl/LongPath.h"
#include "rtl/SysUtils.h"

#include <sys/stat.h>

bool IsWinNT() {
    return false;
}

AnsiString InterpreterPrefix() {
    return {};
}

bool CaseSensitiveFileNames() {
    return true;
}

AnsiString ToLongPath(const AnsiString &path) {
    // Names are matched literally here; paths without a drive letter come back as expanded.
    return LongPathWalk(ExpandFileName(path), [](const AnsiString &p) -> std::optional<AnsiString> {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0)
            return std::nullopt;
        const std::size_t slash = p.find_last_of("\\/");
        return slash == AnsiString::npos ? p : p.substr(slash + 1);
    });
}

AnsiString QuoteDroppedPath(const AnsiString &path) {
    AnsiString quoted;
    quoted.reserve(path.size() + 8);
    for (char c : path) {
        if (c == '\n' || c == '\r')
            throw Exception("改行を含むファイル名はコマンドラインに追加できません: " + path);
        // Inside double quotes the shell still gives these four a meaning.
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

std::vector<AnsiString> ProgramArgumentsFrom(int argc, char **argv) {
    std::vector<AnsiString> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return args;
}
