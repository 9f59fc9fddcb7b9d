// What the main window needs of a POSIX system: no interpreter prefix (the runner hands the line
// to the shell's -c), literal name lookups, the home folder for `cd ~`, and quoting for the shell.
#include "app/AppPlatform.h"
#include "rtl/LongPath.h"
#include "rtl/SysUtils.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

bool IsWinNT() {
    return false;
}

AnsiString InterpreterPrefix() {
    return {};
}

AnsiString InterpreterProgram() {
    return {};
}

bool CaseSensitiveFileNames() {
    return true;
}

AnsiString ExpandHomeFolder(const AnsiString &path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    AnsiString home;
    if (const char *fromEnvironment = std::getenv("HOME"))
        home = fromEnvironment;
    if (home.empty()) {
        // The password entry, as the shells fall back to it.
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd *found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    // Without a home folder the text stays as typed, and the change of folder says what failed.
    return home.empty() ? path : home + path.substr(1);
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
