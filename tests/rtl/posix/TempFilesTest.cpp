// The new file of a whole-file write wherever the folder's file system stands on locks: locks
// that work, none at all (NFS without its lock service: flock fails with ENOLCK), and locks that
// only a writer may take (NFS turns flock into an fcntl lock, which needs a descriptor open for
// writing); and with or without files that have no name (O_TMPFILE). This program is linked with
// flock and openat wrapped (-Wl,--wrap=...), so that each kind of system is played here on the
// test machine's own disk, while every other call is the system's.
#include "common/TestFiles.h"
#include "rtl/FileStreams.h"
#include "rtl/FileSys.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class TLocks {
    Work,        // flock as on a local disk
    Refused,     // every flock fails with ENOLCK
    WritersOnly, // an fcntl lock of the whole file, refused (EBADF) on a read-only descriptor
};

TLocks locks = TLocks::Work;
bool unnamedRefused = false;

} // namespace

extern "C" int __real_flock(int fd, int operation);
extern "C" int __wrap_flock(int fd, int operation) {
    switch (locks) {
    case TLocks::Work:
        return __real_flock(fd, operation);
    case TLocks::Refused:
        errno = ENOLCK;
        return -1;
    case TLocks::WritersOnly:
        break;
    }
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_type = (operation & LOCK_UN) ? F_UNLCK : (operation & LOCK_EX) ? F_WRLCK : F_RDLCK;
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (lock.l_type == F_WRLCK && access == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    if (::fcntl(fd, (operation & LOCK_NB) ? F_SETLK : F_SETLKW, &lock) == 0)
        return 0;
    if (errno == EACCES)
        errno = EWOULDBLOCK;
    return -1;
}

extern "C" int __real_openat(int folder, const char *path, int flags, ...);
extern "C" int __wrap_openat(int folder, const char *path, int flags, ...) {
    int mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    // As a file system without unnamed files answers (vfat, older NFS and FUSE).
    if (unnamedRefused && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return __real_openat(folder, path, flags, mode);
}

namespace {

struct TSystem {
    const char *Name;
    TLocks Locks;
    bool UnnamedRefused;
};

const TSystem kSystems[] = {
    {"local disk", TLocks::Work, false},
    {"local disk without unnamed files", TLocks::Work, true},
    {"NFS without locks", TLocks::Refused, true},
    {"no locks, unnamed files", TLocks::Refused, false},
    {"NFS with locks", TLocks::WritersOnly, true},
    {"writers' locks, unnamed files", TLocks::WritersOnly, false},
};

// Plays `system` for one test, and the machine's own afterwards.
class TPlayed {
public:
    explicit TPlayed(const TSystem &system) {
        locks = system.Locks;
        unnamedRefused = system.UnnamedRefused;
    }
    ~TPlayed() {
        locks = TLocks::Work;
        unnamedRefused = false;
    }
    TPlayed(const TPlayed &) = delete;
    TPlayed &operator=(const TPlayed &) = delete;
};

// Puts the system's own writes back, and takes the test's stop before the rename away, however a
// row of a test ends.
class THooksOff {
public:
    THooksOff() = default;
    ~THooksOff() {
        SetFileWriteFuncForTesting(nullptr);
        SetBeforeReplaceForTesting(nullptr);
    }
    THooksOff(const THooksOff &) = delete;
    THooksOff &operator=(const THooksOff &) = delete;
};

std::set<std::string> Names(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Whether this machine's disk makes files without a name in the temporary folder at all.
bool DiskHasUnnamedFiles(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Names a user gives backups of the program's files: never the program's to remove.
const char *const kUserBackups[] = {".cmdList.ini.20240517", ".cmdList.ini.previous",
                                    ".cmdList.ini.abcdefgh", ".cmdList.ini.quellun-temp-"};

// A copy of the program writing `path` in a process of its own, stopped in the last moment
// before its new file takes the old one's place: the test reads a byte from Stopped() once it is
// there (end of file instead when the write never got there), and a byte written to Go() lets
// it finish. Its exit status says whether the write succeeded.
class TStoppedWriter {
public:
    TStoppedWriter(const std::string &path, const std::string &text) {
        if (::pipe(FStopped) != 0 || ::pipe(FGo) != 0)
            throw std::runtime_error("no pipe");
        FPid = ::fork();
        if (FPid == 0) {
            ::close(FStopped[0]);
            ::close(FGo[1]);
            SetBeforeReplaceForTesting([this](const AnsiString &) {
                (void)!::write(FStopped[1], "s", 1);
                char byte;
                while (::read(FGo[0], &byte, 1) < 0 && errno == EINTR) {
                }
            });
            try {
                WriteFileBytes(path, text);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "the stopped writer's write failed: %s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(FStopped[1]);
        ::close(FGo[0]);
    }
    ~TStoppedWriter() {
        ::close(FStopped[0]);
        ::close(FGo[1]);
        if (FPid > 0 && !FReaped) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TStoppedWriter(const TStoppedWriter &) = delete;
    TStoppedWriter &operator=(const TStoppedWriter &) = delete;

    // True once the writer stands before its rename; false when it ended without getting there.
    bool Stopped() {
        char byte;
        ssize_t n;
        while ((n = ::read(FStopped[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }
    // Lets the writer finish; true when its write succeeded.
    bool Finish() {
        (void)!::write(FGo[1], "g", 1);
        return Reap() == 0;
    }
    // Ends the writer as a kill or a power cut would, in the middle.
    void Kill() {
        ::kill(FPid, SIGKILL);
        Reap();
    }

private:
    int Reap() {
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FReaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int FStopped[2] = {-1, -1};
    int FGo[2] = {-1, -1};
    pid_t FPid = -1;
    bool FReaped = false;
};

// A write replaces the file whole and leaves nothing beside it, whatever the file system makes of
// locks; where files can be made without a name, no name at all is seen while it writes. A write
// that fails half-way leaves the old file and nothing beside it either.
TEST(TempFiles, AWriteLeavesNothingBehindWhereverLocksStand) {
    for (const TSystem &system : kSystems) {
        SCOPED_TRACE(system.Name);
        TempDir dir;
        const bool unnamed = !system.UnnamedRefused && DiskHasUnnamedFiles(dir.Path());
        const TPlayed played(system);
        const THooksOff hooksOff;
        const std::string path = dir / "cmdList.ini";
        std::set<std::string> seenWhileWriting;
        SetFileWriteFuncForTesting(
            [&](std::intptr_t handle, const char *data, std::size_t size, std::size_t &written) {
                seenWhileWriting = Names(dir.Path());
                return FileSys::Write(handle, data, size, written);
            });
        EXPECT_NO_THROW(WriteFileBytes(path, "first\n"));
        EXPECT_NO_THROW(WriteFileBytes(path, "second\n"));
        EXPECT_EQ(ReadFile(path), "second\n");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"cmdList.ini"});
        if (unnamed) {
            EXPECT_EQ(seenWhileWriting, std::set<std::string>{"cmdList.ini"});
        } else {
            // One name beside the file, with the program's mark.
            seenWhileWriting.erase("cmdList.ini");
            EXPECT_EQ(seenWhileWriting.size(), 1u);
            for (const std::string &name : seenWhileWriting)
                EXPECT_TRUE(std::regex_match(
                    name, std::regex(R"(\.cmdList\.ini\.quellun-temp-[0-9a-z]{8})")))
                    << name;
        }

        // A full disk half-way.
        SetFileWriteFuncForTesting(
            [](std::intptr_t, const char *, std::size_t, std::size_t &) { return ENOSPC; });
        EXPECT_THROW(WriteFileBytes(path, "third\n"), EWriteError);
        SetFileWriteFuncForTesting(nullptr);
        EXPECT_EQ(ReadFile(path), "second\n");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"cmdList.ini"});
    }
}

// The probe of a folder calls a writable one writable, and leaves nothing in it.
TEST(TempFiles, TheProbeOfAWritableFolderSaysSoAndLeavesNothing) {
    for (const TSystem &system : kSystems) {
        SCOPED_TRACE(system.Name);
        TempDir dir;
        const TPlayed played(system);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(DirectoryWritable(dir.Path() + "/"));
        EXPECT_TRUE(Names(dir.Path()).empty());
        // A folder that does not exist is no place for the files, and gets no probe either.
        EXPECT_FALSE(DirectoryWritable(dir / "missing/"));
    }
}

// A second copy of the program starting while the first stands just before its rename (a close
// and a start at the same moment) leaves the first's new file alone: the first finishes its save.
TEST(TempFiles, AStartDuringAnotherCopysSaveLeavesTheSaveAlone) {
    for (const TSystem &system : kSystems) {
        SCOPED_TRACE(system.Name);
        TempDir dir;
        const TPlayed played(system);
        const std::string path = dir / "cmdList.ini";
        WriteFile(path, "old\n");
        TStoppedWriter writer(path, "saved at the close\n");
        if (!writer.Stopped()) {
            ADD_FAILURE() << "the write never came to its rename";
            continue;
        }
        RemoveAbandonedTemps(path);
        EXPECT_TRUE(writer.Finish());
        EXPECT_EQ(ReadFile(path), "saved at the close\n");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"cmdList.ini"});
    }
}

// What a killed copy left is removed at the next start where the system keeps locks (either
// kind); where it keeps none, nothing tells an abandoned file from a live one, and the start
// leaves it. A user's backups beside the file stay in every case.
TEST(TempFiles, WhatAKilledCopyLeftIsRemovedWhereLocksTellAndNothingElse) {
    for (const TSystem &system : kSystems) {
        SCOPED_TRACE(system.Name);
        TempDir dir;
        const TPlayed played(system);
        const std::string path = dir / "cmdList.ini";
        WriteFile(path, "old\n");
        for (const char *name : kUserBackups)
            WriteFile(dir / name, "the user's");
        const std::set<std::string> before = Names(dir.Path());
        {
            TStoppedWriter writer(path, "never saved\n");
            if (!writer.Stopped()) {
                ADD_FAILURE() << "the write never came to its rename";
                continue;
            }
            writer.Kill();
        }
        std::set<std::string> left = Names(dir.Path());
        for (const std::string &name : before)
            left.erase(name);
        if (left.size() != 1) {
            ADD_FAILURE() << "not one new file of the killed copy: " << left.size();
            continue;
        }

        RemoveAbandonedTemps(path);
        std::set<std::string> expected = before;
        if (system.Locks == TLocks::Refused)
            expected.insert(*left.begin());
        EXPECT_EQ(Names(dir.Path()), expected);
        EXPECT_EQ(ReadFile(path), "old\n");
    }
}

} // namespace
