// Whole-file reads and writes: exact bytes, the open, create and write errors with the path, and
// the safe replacement: whatever fails, the old file stays byte for byte.
#include "rtl/FileStreams.h"
#include "common/FailingWrites.h"
#include "common/FileOverride.h"
#include "common/TestFiles.h"
#include "rtl/FileSys.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The names in a folder, so that a test can see that nothing was left behind.
std::set<std::string> Names(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned Mode(const std::string &path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Text of `size` bytes, different at every place, so that a mix of two contents shows.
AnsiString Pattern(std::size_t size, char seed) {
    AnsiString text;
    for (std::size_t i = 0; i < size; ++i)
        text += static_cast<char>(i % 61 == 60 ? '\n' : seed + static_cast<char>(i % 23));
    return text;
}

TEST(FileBytes, WriteAndReadBackExactly) {
    TempDir dir;
    const AnsiString content("a\r\nb\0c\rd\n\x95\x5C", 12);
    WriteFileBytes(dir / "f.bin", content);
    EXPECT_EQ(ReadFileBytes(dir / "f.bin"), content);
    // An existing file is emptied before the new content goes in.
    WriteFileBytes(dir / "f.bin", "xy");
    EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "xy");
    WriteFileBytes(dir / "f.bin", "");
    EXPECT_EQ(std::filesystem::file_size(dir / "f.bin"), 0u);
    const AnsiString big(3 * 65536 + 17, 'q');
    WriteFileBytes(dir / "big", big);
    EXPECT_EQ(ReadFileBytes(dir / "big"), big);
}

TEST(FileBytes, FailuresRaiseWithThePath) {
    TempDir dir;
    ::mkdir((dir / "folder").c_str(), 0755);
    struct Case {
        AnsiString path;
        bool reading;
        AnsiString message;
    };
    const Case cases[] = {
        {dir / "missing", true, "ファイル " + (dir / "missing") + " は開けません"},
        {dir / "folder", true, "ファイル " + (dir / "folder") + " は開けません"},
        {dir / "no/f", false, "ファイル " + (dir / "no/f") + " を作成できません"},
        {dir / "folder", false, "ファイル " + (dir / "folder") + " を作成できません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        try {
            if (c.reading)
                ReadFileBytes(c.path);
            else
                WriteFileBytes(c.path, "x");
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_TRUE(DirectoryExists(dir / "folder"));
}

// /dev/full opens fine and refuses every byte as a full disk does.
TEST(FileBytes, WriteStoppingShortRaisesWriteError) {
    ASSERT_TRUE(FileExists("/dev/full"));
    EXPECT_THROW(WriteFileBytes("/dev/full", "some text"), EWriteError);
    // Nothing to write is no failure.
    EXPECT_NO_THROW(WriteFileBytes("/dev/full", ""));
}

// A write that stops part-way (a full disk, an I/O error) leaves the old file byte for byte and
// no new file beside it, wherever it stops; a file that did not exist is not created.
TEST(SafeWrite, AFailedWriteLeavesTheOldFileByteForByte) {
    TempDir dir;
    const AnsiString path = dir / "cmdList.ini";
    const AnsiString old = Pattern(20000, 'a');
    const AnsiString replacement = Pattern(50000, 'A');
    struct Case {
        std::size_t limit;
        int error;
    };
    const Case cases[] = {{0, ENOSPC}, {1, ENOSPC}, {8192, EIO}, {19999, ENOSPC}, {49999, EFBIG}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        WriteFile(path, old);
        ::chmod(path.c_str(), 0640);
        {
            TFailingWrites failing(c.limit, c.error);
            try {
                WriteFileBytes(path, replacement);
                ADD_FAILURE() << "no error";
            } catch (const EWriteError &e) {
                EXPECT_EQ(e.Message(), "ストリームへの書き込みエラー");
                EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(c.error));
            }
        }
        EXPECT_TRUE(ReadFile(path) == old);
        EXPECT_EQ(Mode(path), 0640u);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"cmdList.ini"});

        // A new file is not created at all.
        TFailingWrites failing(c.limit, c.error);
        EXPECT_THROW(WriteFileBytes(dir / "new.txt", replacement), EWriteError);
        EXPECT_FALSE(fs::exists(dir / "new.txt"));
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"cmdList.ini"});
    }
    // Without a failure the new text is there whole.
    WriteFileBytes(path, replacement);
    EXPECT_TRUE(ReadFile(path) == replacement);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"cmdList.ini"});
}

// A process killed in the middle of writing (kill -9, a crash, a power cut before the rename)
// leaves the old file whole: the new text was going to another file.
TEST(SafeWrite, AProcessKilledWhileWritingLeavesTheOldFile) {
    TempDir dir;
    const AnsiString path = dir / "cmdList.ini";
    const AnsiString old = Pattern(100000, 'a');
    WriteFile(path, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::size_t done = 0;
        SetFileWriteFuncForTesting([&done](std::intptr_t handle, const char *data, std::size_t size,
                                           std::size_t &written) {
            if (done > 30000)
                ::raise(SIGKILL);
            const int result =
                FileSys::Write(handle, data, std::min<std::size_t>(size, 4096), written);
            done += written;
            return result;
        });
        WriteFileBytes(path, Pattern(200000, 'A'));
        ::_exit(0); // not reached: the write is killed half-way
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(ReadFile(path) == old);
    // What the killed process left is a hidden file of its own, never the list itself.
    for (const std::string &name : Names(dir.Path())) {
        if (name != "cmdList.ini") {
            EXPECT_EQ(name.rfind(".cmdList.ini.", 0), 0u) << name;
        }
    }
}

// What killed writes left is cleared at the next start, but never the file of a copy of the
// program that is writing at that moment, nor a file that only looks alike.
TEST(SafeWrite, WhatKilledWritesLeftIsRemovedAndALiveWriteIsNot) {
    TempDir dir;
    const AnsiString path = dir / "cmdList.ini";
    WriteFile(path, "old\n");
    // Two writers, each stopped with its new file written, in the last moment before the rename:
    // one is killed, one waits for the test's word and then finishes.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const auto writer = [&](bool killed) {
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        ::close(go[1]);
        SetBeforeReplaceForTesting([&](const AnsiString &) {
            // There, the writer tells the test so by a file, and stops.
            WriteFile(dir / (killed ? "killed-waits" : "live-waits"), "");
            if (killed)
                ::pause();
            char byte;
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
        });
        WriteFileBytes(path, killed ? "from the killed writer\n" : "from the live writer\n");
        ::_exit(0);
    };
    const pid_t killed = writer(true);
    const pid_t live = writer(false);
    ASSERT_GT(killed, 0);
    ASSERT_GT(live, 0);
    ::close(go[0]);
    for (const char *waits : {"killed-waits", "live-waits"})
        for (int i = 0; i < 2000 && !fs::exists(dir / waits); ++i)
            ::usleep(5000);
    ::kill(killed, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    // The two writers' files, before anything that only looks alike is there.
    std::set<std::string> temps = Names(dir.Path());
    for (const char *name : {"cmdList.ini", "killed-waits", "live-waits"})
        temps.erase(name);
    ASSERT_EQ(temps.size(), 2u);
    // Files that only look like a write's, among them a user's backups of the program's files.
    for (const char *name :
         {".cmdList.ini.short", ".cmdList.ini.abcdefgh.bak", ".quellun.ini.abcdefgh",
          "cmdList.ini.abcdefgh", ".cmdList.ini.abc-efgh", ".cmdList.ini.20240517",
          ".cmdList.ini.previous", ".cmdList.ini.abcdefgh"})
        WriteFile(dir / name, "keep");
    const std::set<std::string> before = Names(dir.Path());

    RemoveAbandonedTemps(path);
    std::set<std::string> after = Names(dir.Path());
    std::set<std::string> removed;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(removed, removed.end()));
    // Exactly one of the two: the killed writer's.
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(temps.count(*removed.begin()), 1u);

    // The live writer goes on and replaces the file whole.
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(path), "from the live writer\n");
    for (const std::string &name : Names(dir.Path()))
        EXPECT_FALSE(temps.count(name)) << name;
}

// A link to the file stays a link: the file it names gets the new text. Relative links, links
// to links, and a link whose file does not exist yet are followed alike.
TEST(SafeWrite, ASymbolicLinkIsFollowedAndStaysALink) {
    TempDir dir;
    fs::create_directories(dir / "real");
    WriteFile(dir / "real/quellun.ini", "old");
    fs::create_symlink("real/quellun.ini", dir / "relative.ini");
    fs::create_symlink(dir / "relative.ini", dir / "chain.ini");
    fs::create_symlink("real/later.ini", dir / "dangling.ini");
    struct Case {
        const char *link;
        const char *file;
    };
    const Case cases[] = {{"relative.ini", "real/quellun.ini"},
                          {"chain.ini", "real/quellun.ini"},
                          {"dangling.ini", "real/later.ini"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const AnsiString text = std::string("new through ") + c.link;
        WriteFileBytes(dir / c.link, text);
        EXPECT_TRUE(fs::is_symlink(dir / c.link));
        EXPECT_EQ(ReadFile(dir / c.file), text);
    }
    EXPECT_EQ(Names(dir.Path()),
              (std::set<std::string>{"real", "relative.ini", "chain.ini", "dangling.ini"}));
    EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"quellun.ini", "later.ini"}));

    // A loop of links names no file.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    try {
        WriteFileBytes(dir / "loop1", "x");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), "ファイル " + (dir / "loop1") + " を作成できません");
        EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(ELOOP));
    }
}

// An existing file keeps its permission bits; a new one gets the user's default, or only its
// owner's when asked (for files that may hold secrets).
TEST(SafeWrite, PermissionsOfExistingAndNewFiles) {
    TempDir dir;
    const mode_t savedMask = ::umask(022);
    struct Case {
        const char *name;
        int existingMode; // -1: no file yet
        TNewFileAccess access;
        unsigned expected;
    };
    const Case cases[] = {
        {"new shared", -1, nfShared, 0644},  {"new private", -1, nfPrivate, 0600},
        {"kept 0640", 0640, nfShared, 0640}, {"kept 0604", 0604, nfPrivate, 0604},
        {"kept 0755", 0755, nfShared, 0755}, {"kept 0600", 0600, nfShared, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AnsiString path = dir / c.name;
        if (c.existingMode >= 0) {
            WriteFile(path, "old");
            ::chmod(path.c_str(), static_cast<mode_t>(c.existingMode));
        }
        WriteFileBytes(path, "new", c.access);
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(Mode(path), c.expected);
    }
    ::umask(077);
    WriteFileBytes(dir / "strict", "x");
    EXPECT_EQ(Mode(dir / "strict"), 0600u);
    ::umask(savedMask);
}

// A folder that takes no new file, while the file in it may be written: the file is written in
// place, and a failed write gives it back its old text. A write-protected file is refused
// whatever its folder allows, and left as it was.
TEST(SafeWrite, AReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    TempDir dir;
    const AnsiString folder = dir / "locked";
    fs::create_directories(folder);
    const AnsiString path = folder + "/quellun.ini";
    const AnsiString old = Pattern(9000, 'a');
    WriteFile(path, old);
    WriteFile(dir / "protected.ini", "keep");
    ::chmod((dir / "protected.ini").c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    {
        TWithoutFileOverride asUser;
        WriteFileBytes(path, "short");
        EXPECT_EQ(ReadFile(path), "short");
        WriteFileBytes(path, old + "longer");
        EXPECT_TRUE(ReadFile(path) == old + "longer");
        {
            TFailingWrites failing(100, ENOSPC, true);
            EXPECT_THROW(WriteFileBytes(path, Pattern(20000, 'A')), EWriteError);
        }
        EXPECT_TRUE(ReadFile(path) == old + "longer");
        // No new file can be made there.
        EXPECT_THROW(WriteFileBytes(folder + "/new.ini", "x"), EFCreateError);

        try {
            WriteFileBytes(dir / "protected.ini", "changed");
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError &e) {
            EXPECT_EQ(e.Message(), "ファイル " + (dir / "protected.ini") + " を作成できません");
            EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(EACCES));
        }
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFile(dir / "protected.ini"), "keep");
    EXPECT_EQ(Names(folder), std::set<std::string>{"quellun.ini"});
}

// A real full disk: a small filesystem of its own, filled up. Mounting needs the privilege to
// do so, in a mount namespace of this test process alone, so that the mount goes with it.
TEST(SafeWrite, AFullSmallFilesystemKeepsTheOldFile) {
    TempDir dir;
    if (::unshare(CLONE_NEWNS) != 0)
        GTEST_SKIP() << "mounting a small filesystem is not permitted here (unshare: "
                     << std::strerror(errno) << "); the injected failures above cover the write";
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "mounting a small filesystem is not permitted here (mount: "
                     << std::strerror(errno) << "); the injected failures above cover the write";

    // An 8 KiB settings file, then everything else filled up.
    const AnsiString path = dir / "quellun.ini";
    const AnsiString old =
        "[Form]\nTop=0\nLeft=0\nHeight=600\nWidth=800\n" + Pattern(8192 - 41, 'a');
    ASSERT_EQ(old.size(), 8192u);
    WriteFile(path, old);
    {
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    // The settings grew by a few bytes: it no longer fits.
    const AnsiString grown =
        "[Form]\nTop=100\nLeft=0\nHeight=600\nWidth=800\n" + Pattern(8192 - 41, 'a');
    try {
        WriteFileBytes(path, grown);
        ADD_FAILURE() << "the full filesystem took the file";
    } catch (const EWriteError &e) {
        EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(ENOSPC));
    }
    EXPECT_TRUE(ReadFile(path) == old);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"quellun.ini", "filler"}));

    // With room again, the same write goes through.
    fs::remove(dir / "filler");
    WriteFileBytes(path, grown);
    EXPECT_TRUE(ReadFile(path) == grown);
    ::umount2(dir.Path().c_str(), MNT_DETACH);
}

// A folder in place of the file is refused without touching it or leaving anything beside it.
TEST(SafeWrite, AFolderOfThatNameIsRefused) {
    TempDir dir;
    fs::create_directories(dir / "view.txt");
    WriteFile(dir / "view.txt/inside", "x");
    EXPECT_THROW(WriteFileBytes(dir / "view.txt", "text"), EFCreateError);
    EXPECT_EQ(ReadFile(dir / "view.txt/inside"), "x");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"view.txt"});
}

} // namespace
