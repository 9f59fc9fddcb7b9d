// Directories, the executable's own path, path expansion and file checks on POSIX systems.
#include "rtl/posix/Files.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer); take either.
[[maybe_unused]] const char *ErrorText(int result, const char *buffer) {
    return result == 0 ? buffer : "";
}
[[maybe_unused]] const char *ErrorText(const char *result, const char *) {
    return result;
}

} // namespace

AnsiString SysErrorMessage(unsigned code) {
    char buffer[256] = {};
    return TrimSysErrorText(
        ErrorText(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer));
}

AnsiString GetCurrentDir() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return AnsiString(buffer.data());
        if (errno != ERANGE)
            throw EOSError(static_cast<unsigned>(errno), SysErrorMessage(errno));
        buffer.resize(buffer.size() * 2);
    }
}

int MapDirectoryErrno(int err) {
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EMFILE:
        return 4;
    case EACCES:
    case EPERM:
        return 5;
    default:
        return err;
    }
}

void ChDir(const AnsiString &path) {
    if (::chdir(path.c_str()) != 0)
        throw EInOutError(MapDirectoryErrno(errno));
}

AnsiString ExeFileName() {
    // The kernel's link already names the executable with every link on the way resolved.
    std::vector<char> buffer(256);
    AnsiString name;
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            throw EOSError(static_cast<unsigned>(errno), SysErrorMessage(errno));
        if (static_cast<std::size_t>(n) < buffer.size()) {
            name.assign(buffer.data(), static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // Once the file that is running has been deleted or replaced (a package upgrade, a rebuild),
    // the kernel adds " (deleted)" to its name. The settings belong to the name, where the new
    // file now is, unless the running file really is called so.
    static const AnsiString deleted = " (deleted)";
    if (name.size() > deleted.size() &&
        name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
        struct stat named {};
        struct stat running {};
        const bool sameFile = ::stat(name.c_str(), &named) == 0 &&
                              ::stat("/proc/self/exe", &running) == 0 &&
                              named.st_dev == running.st_dev && named.st_ino == running.st_ino;
        if (!sameFile)
            name.erase(name.size() - deleted.size());
    }
    return name;
}

AnsiString ExpandFileNameFrom(const AnsiString &path, const AnsiString &baseDir) {
    // An empty name names nothing, as the Windows expansion answers it.
    if (path.empty())
        return AnsiString();
    AnsiString joined;
    if (path[0] == '/')
        joined = path;
    else if (!baseDir.empty() && baseDir[0] == '/')
        joined = baseDir + "/" + path;
    else
        joined = GetCurrentDir() + "/" + baseDir + "/" + path;

    // Purely by the text: a link followed by ".." is not resolved, as on Windows.
    std::vector<AnsiString> parts;
    std::size_t i = 0;
    while (i <= joined.size()) {
        std::size_t end = joined.find('/', i);
        if (end == AnsiString::npos)
            end = joined.size();
        const AnsiString part = joined.substr(i, end - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    if (parts.empty())
        return "/";
    AnsiString result;
    for (const AnsiString &part : parts)
        result += "/" + part;
    return result;
}

AnsiString ExpandFileName(const AnsiString &path) {
    if (!path.empty() && path[0] == '/')
        return ExpandFileNameFrom(path, "/");
    return ExpandFileNameFrom(path, GetCurrentDir());
}

bool FileExists(const AnsiString &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const AnsiString &path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}

namespace {

// The user's home folder: $HOME as the login set it, else the account's entry.
AnsiString HomeFolder() {
    if (const char *home = std::getenv("HOME"); home && home[0] != '\0')
        return home;
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0')
        return found->pw_dir;
    return {};
}

} // namespace

AnsiString UserSettingsFolder(const AnsiString &programName) {
    // The XDG base directory rules: a relative $XDG_CONFIG_HOME is ignored.
    AnsiString base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        base = config;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
    } else {
        const AnsiString home = HomeFolder();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    return base + "/" + LowerAscii(programName) + "/";
}
