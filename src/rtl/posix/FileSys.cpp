// The file operations of FileSys.h on POSIX descriptors.
#include "rtl/FileSys.h"
#include "rtl/posix/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSys {

namespace {

int Fd(THandle handle) {
    return static_cast<int>(handle);
}

// Eight letters that differ from call to call and from process to process.
AnsiString UniqueSuffix() {
    static unsigned long long counter = 0;
    unsigned long long x = static_cast<unsigned long long>(
                               std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    AnsiString suffix;
    for (int i = 0; i < 8; ++i) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        suffix += letters[x % (sizeof letters - 1)];
    }
    return suffix;
}

} // namespace

int Kind(const AnsiString &path, TFileKind &kind) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            kind = fkMissing;
            return 0;
        }
        return errno;
    }
    kind = S_ISREG(st.st_mode) ? fkFile : S_ISDIR(st.st_mode) ? fkFolder : fkDevice;
    return 0;
}

int FollowLinks(const AnsiString &path, AnsiString &target) {
    AnsiString current = path;
    // The kernel gives up after 40 links in a row as well.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return 0;
        }
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) +
                                 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        const AnsiString link(buffer.data(), static_cast<std::size_t>(n));
        current = (!link.empty() && link[0] == '/') ? link : ExtractFilePath(current) + link;
    }
    return ELOOP;
}

int OpenRead(const AnsiString &path, THandle &handle) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    handle = fd;
    return 0;
}

int OpenReadBesideOwnWriter(const AnsiString &path, THandle &handle) {
    return OpenRead(path, handle);
}

int Size(THandle handle, std::uint64_t &size) {
    struct stat st {};
    if (::fstat(Fd(handle), &st) != 0)
        return errno;
    size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return 0;
}

int Read(THandle handle, char *buffer, std::size_t size, std::size_t &got) {
    for (;;) {
        const ssize_t n = ::read(Fd(handle), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int CreateTempBeside(const AnsiString &path, bool privateFile, THandle &handle,
                     AnsiString &tempPath) {
    // "." + name + "." + 8 letters must stay within the limit of one name (255 bytes).
    const AnsiString name = ExtractFileName(path).substr(0, NAME_MAX - 10);
    // The system applies the umask to the mode given here, as to any file the user creates.
    const mode_t mode = privateFile ? 0600 : 0666;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const AnsiString candidate = ExtractFilePath(path) + "." + name + "." + UniqueSuffix();
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // The lock tells RemoveIfAbandoned of another copy of the program that the file is in
        // use. That copy may have taken the lock and removed the file in the moment between
        // its creation and the lock: then the name no longer leads to this file, and another
        // name is tried.
        struct stat opened {}, named {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &opened) != 0 ||
            ::lstat(candidate.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            ::close(fd);
            error = EEXIST;
            continue;
        }
        handle = fd;
        tempPath = candidate;
        return 0;
    }
    return error;
}

int CopyPermissions(const AnsiString &from, THandle handle) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0)
        return errno;
    struct stat own {};
    if (::fstat(Fd(handle), &own) != 0)
        return errno;
    // Owner and group first, as changing them clears the set-user-ID bits. Only a privileged
    // process may give a file away; for anyone else the new file stays their own.
    if (own.st_uid != st.st_uid || own.st_gid != st.st_gid) {
        if (::fchown(Fd(handle), st.st_uid, st.st_gid) != 0)
            (void)!::fchown(Fd(handle), static_cast<uid_t>(-1), st.st_gid);
    }
    if (::fchmod(Fd(handle), st.st_mode & 07777) != 0)
        return errno;
    return 0;
}

int OpenInPlace(const AnsiString &path, THandle &handle) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    handle = fd;
    return 0;
}

int Write(THandle handle, const char *data, std::size_t size, std::size_t &written) {
    for (;;) {
        const ssize_t n = ::write(Fd(handle), data, size);
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int Truncate(THandle handle, std::uint64_t size) {
    while (::ftruncate(Fd(handle), static_cast<off_t>(size)) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

int Flush(THandle handle) {
    while (::fsync(Fd(handle)) != 0) {
        // A device or pipe has nothing to put on a medium.
        if (errno == EINVAL || errno == EROFS)
            return 0;
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int Close(THandle handle) {
    // After EINTR the descriptor is gone on Linux already; retrying could close another one.
    if (::close(Fd(handle)) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int Replace(const AnsiString &from, const AnsiString &to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    // The rename itself is an entry of the folder: flush the folder so that a power cut after
    // this call cannot bring back the old file. A folder that cannot be opened or flushed leaves
    // the rename done all the same.
    const AnsiString folder = ExtractFilePath(to).empty() ? AnsiString(".") : ExtractFilePath(to);
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        (void)::fsync(fd.Get());
    return 0;
}

int Remove(const AnsiString &path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int ListFolder(const AnsiString &folder, std::vector<AnsiString> &names) {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return errno;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const AnsiString name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

int RemoveIfAbandoned(const AnsiString &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno;
    // The writer holds its lock until the file is renamed or removed; a program that was ended
    // holds nothing.
    int error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        error = ::unlink(path.c_str()) == 0 ? 0 : errno;
    else if (errno != EWOULDBLOCK)
        error = errno;
    ::close(fd);
    return error;
}

} // namespace FileSys
