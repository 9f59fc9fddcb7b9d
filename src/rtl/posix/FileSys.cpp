// The file operations of FileSys.h on POSIX descriptors.
#include "rtl/FileSys.h"
#include "rtl/posix/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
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

// A number that differs from call to call and from process to process, for TempName.
std::uint64_t UniqueSeed() {
    static std::uint64_t counter = 0;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
}

// Whether the name `path` leads to the open file `fd`.
bool Names(const AnsiString &path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

// The lock that tells RemoveIfAbandoned of another copy of the program that the file is in use.
// A file system that keeps no locks (NFS without its lock service: ENOLCK) refuses it: the file
// goes unlocked, and there RemoveIfAbandoned can take no lock either and removes nothing.
bool Lock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The folder of `path` as the system's calls take it.
AnsiString FolderOf(const AnsiString &path) {
    const AnsiString folder = ExtractFilePath(path);
    return folder.empty() ? AnsiString(".") : folder;
}

// The file name part of `path`, shortened so that a TempName of it fits one name (255 bytes).
AnsiString TempBase(const AnsiString &path) {
    return ExtractFileName(path).substr(0, NAME_MAX - kTempNameExtra);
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
    // The system applies the umask to the mode given here, as to any file the user creates.
    const mode_t mode = privateFile ? 0600 : 0666;
    // A file without a name while it is written: a write ended half-way (killed, the power cut)
    // leaves nothing behind. It is named through /proc (NameTemp), so only where that is there;
    // a file system that makes no such files (vfat, NFS, older kernels) takes the named way.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (procFds) {
        const int fd =
            ::openat(AT_FDCWD, FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            Lock(fd);
            handle = fd;
            tempPath.clear();
            return 0;
        }
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const AnsiString candidate = ExtractFilePath(path) + TempName(TempBase(path), UniqueSeed());
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // Another copy of the program may have taken the lock and removed the file in the moment
        // between its creation and the lock: then the name no longer leads to this file, and
        // another name is tried. Where no lock can be taken, no other copy can have taken one.
        if (Lock(fd) && !Names(candidate, fd)) {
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

int NameTemp(THandle handle, const AnsiString &path, AnsiString &tempPath) {
    if (!tempPath.empty())
        return 0;
    // The file's entry in /proc leads to it, and linking through it is allowed without
    // privileges (AT_EMPTY_PATH on the descriptor itself is not).
    const AnsiString self = "/proc/self/fd/" + std::to_string(Fd(handle));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const AnsiString candidate = ExtractFilePath(path) + TempName(TempBase(path), UniqueSeed());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            tempPath = candidate;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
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

int Replace(THandle, const AnsiString &from, const AnsiString &to) {
    // The caller's descriptor, and with it the lock, stays open through the rename.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    // The rename itself is an entry of the folder: flush the folder so that a power cut after
    // this call cannot bring back the old file. A folder that cannot be opened or flushed leaves
    // the rename done all the same.
    const UniqueFd fd(::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
    // Opened for writing: where the system turns flock into an fcntl lock (NFS), only a
    // descriptor open for writing may take the exclusive lock. A file this user may not write is
    // no file this user's program left.
    const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid())
        return errno;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // The writer holds its lock until the file is renamed or removed; a program that was ended
    // holds nothing. A file system that keeps no locks cannot say which it is: the file stays.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == ENOLCK ? 0 : errno;
    // The name may have been given to another file since it was opened.
    if (Names(path, fd.Get()) && ::unlink(path.c_str()) != 0)
        return errno;
    return 0;
}

} // namespace FileSys
