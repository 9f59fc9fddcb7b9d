// The POSIX side of the runtime library against the real file system: the text conventions,
// directory changes and their error codes, the executable's path, path expansion, file checks,
// the system's error texts, and writes that a full disk stops short.
#include "common/Directories.h"
#include "common/TestFiles.h"
#include "rtl/Classes.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"
#include "rtl/posix/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

extern char **environ;

namespace {

AnsiString RealPath(const AnsiString &path) {
    return std::filesystem::canonical(path).string();
}

TEST(Platform, LinuxConventions) {
    EXPECT_EQ(SystemCodePageKind(), TCodePageKind::Utf8);
    EXPECT_EQ(PathDelimiters(), "/");
    EXPECT_EQ(PathDelim(), '/');
    EXPECT_EQ(LineBreak(), "\n");
    // The defaults follow the platform.
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".ini"), "/a.b/c.ini");
    EXPECT_EQ(LowerAscii("\xC3\x84Q"), "\xC3\x84q");
}

TEST(Directories, ErrnoMapsToIoCodes) {
    struct Case {
        int err;
        int code;
    };
    const Case cases[] = {{ENOENT, 2},
                          {ENOTDIR, 3},
                          {EMFILE, 4},
                          {EACCES, 5},
                          {EPERM, 5},
                          {ELOOP, ELOOP},
                          {ENAMETOOLONG, ENAMETOOLONG},
                          {EIO, EIO}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(MapDirectoryErrno(c.err), c.code);
    }
}

TEST(Directories, ChDirChangesTheProcessDirectory) {
    CwdGuard guard;
    TempDir dir;
    ::mkdir((dir / "sub dir").c_str(), 0755);
    ChDir(dir / "sub dir");
    EXPECT_EQ(GetCurrentDir(), RealPath(dir / "sub dir"));
    ChDir("..");
    EXPECT_EQ(GetCurrentDir(), RealPath(dir.Path()));
}

// Each refusal raises the code's message and leaves the directory where it was.
TEST(Directories, ChDirFailuresKeepTheDirectory) {
    CwdGuard guard;
    TempDir dir;
    WriteFile(dir / "file.txt", "x");
    ::symlink((dir / "loop2").c_str(), (dir / "loop1").c_str());
    ::symlink((dir / "loop1").c_str(), (dir / "loop2").c_str());
    ::mkdir((dir / "start").c_str(), 0755);
    ChDir(dir / "start");
    ExpectChDirRefused({
        {dir / "missing", 2, "ファイルが見つかりません"},
        {"", 2, "ファイルが見つかりません"},
        {dir / "file.txt", 3, "不正なファイル名です"},
        {dir / "file.txt/below", 3, "不正なファイル名です"},
        {dir / "loop1", ELOOP, Format("I/O エラー (%d)", ELOOP)},
    });
}

TEST(Directories, GetCurrentDirOfAnyLength) {
    CwdGuard guard;
    TempDir dir;
    AnsiString deep = dir.Path();
    const AnsiString part(60, 'd');
    for (int i = 0; i < 20; ++i) {
        deep += "/" + part;
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    ChDir(deep);
    const AnsiString cwd = GetCurrentDir();
    EXPECT_GT(cwd.size(), 1200u);
    EXPECT_EQ(cwd, RealPath(deep));
}

TEST(ExecutablePath, NamesThisTestProgram) {
    const AnsiString exe = ExeFileName();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(exe, RealPath(exe)); // links resolved
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "rtl_posix_test");
    EXPECT_EQ(ExeFolder(), exe.substr(0, exe.rfind('/') + 1));
    EXPECT_TRUE(DirectoryExists(ExeFolder()));
}

// Starts the program `exe`, does `meanwhile` while it waits, then has it tell its name.
std::string NameToldAfter(const std::string &exe, const std::function<void()> &meanwhile) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string arg0 = exe;
    char *argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    // The call returns once the program runs, so its file can go at once.
    const int spawned = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned == 0)
        meanwhile();
    (void)!::write(in[1], "\n", 1);
    ::close(in[1]);
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    if (spawned != 0)
        return std::string("spawn failed: ") + std::strerror(spawned);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (!told.empty() && told.back() == '\n')
        told.pop_back();
    return told;
}

// A program deleted or replaced while it runs (a package upgrade, a rebuild) still names the
// place it was started from, where its settings are; a program really named "... (deleted)"
// keeps that name.
TEST(ExecutablePath, ADeletedOrReplacedProgramKeepsItsName) {
    TempDir dir;
    const std::string probe = EXE_NAME_PROBE;
    struct Case {
        const char *what;
        std::string name;
        std::function<void(const std::string &exe)> meanwhile;
    };
    const Case cases[] = {
        {"left alone", "quellun", [](const std::string &) {}},
        {"deleted", "quellun", [](const std::string &exe) { std::filesystem::remove(exe); }},
        {"replaced by a new file", "quellun",
         [&dir](const std::string &exe) {
             WriteFile(dir / "new", "#!/bin/sh\n");
             std::filesystem::rename(dir / "new", exe);
         }},
        {"named so", "quellun (deleted)", [](const std::string &) {}},
        {"named so and deleted", "quellun (deleted)",
         [](const std::string &exe) { std::filesystem::remove(exe); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string exe = dir / c.name;
        std::filesystem::copy_file(probe, exe, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(NameToldAfter(exe, [&] { c.meanwhile(exe); }), exe);
        std::filesystem::remove(exe);
    }
}

TEST(Expansion, ExpandFileNameFromIsTextual) {
    struct Case {
        AnsiString path;
        AnsiString base;
        AnsiString expected;
    };
    const Case cases[] = {
        {"x", "/home/u", "/home/u/x"},
        {"./x/./y", "/home/u", "/home/u/x/y"},
        {"../x", "/home/u", "/home/x"},
        {"../../../..", "/home/u", "/"},
        {"a//b///c/", "/base", "/base/a/b/c"},
        {"/abs/./p/../q", "/ignored", "/abs/q"},
        {"/", "/base", "/"},
        {"//", "/base", "/"},
        {".", "/base/dir/", "/base/dir"},
        {"..", "/base", "/"},
        {"dir/", "/", "/dir"},
        {"表/ソ.txt", "/日本", "/日本/表/ソ.txt"},
        {"a/..b/c..", "/", "/a/..b/c.."},
        {"", "/base", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path + " in " + c.base);
        EXPECT_EQ(ExpandFileNameFrom(c.path, c.base), c.expected);
    }
}

TEST(Expansion, ExpandFileNameUsesTheCurrentDirectoryAndKeepsLinks) {
    CwdGuard guard;
    TempDir dir;
    ::mkdir((dir / "real").c_str(), 0755);
    ::mkdir((dir / "real/inner").c_str(), 0755);
    ::symlink((dir / "real/inner").c_str(), (dir / "link").c_str());
    ChDir(dir.Path());
    const AnsiString cwd = GetCurrentDir();
    EXPECT_EQ(ExpandFileName("a/b"), cwd + "/a/b");
    EXPECT_EQ(ExpandFileName("."), cwd);
    // "link/.." is the folder holding the link, not the parent of the link's target.
    EXPECT_EQ(ExpandFileName("link/../x"), cwd + "/x");
    EXPECT_EQ(ExpandFileName("/p/../q/"), "/q");
}

TEST(FileChecks, FilesFoldersLinksAndMissingNames) {
    TempDir dir;
    WriteFile(dir / "file", "");
    ::mkdir((dir / "folder").c_str(), 0755);
    ::symlink((dir / "file").c_str(), (dir / "to-file").c_str());
    ::symlink((dir / "folder").c_str(), (dir / "to-folder").c_str());
    ::symlink((dir / "nothing").c_str(), (dir / "dangling").c_str());
    struct Case {
        AnsiString name;
        bool file;
        bool folder;
    };
    const Case cases[] = {
        {"file", true, false},      {"folder", false, true},    {"to-file", true, false},
        {"to-folder", false, true}, {"dangling", false, false}, {"missing", false, false},
        {"file/", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(dir / c.name), c.file);
        EXPECT_EQ(DirectoryExists(dir / c.name), c.folder);
    }
}

TEST(SysErrorMessage, SystemTextWithoutTrailingDotOrBlanks) {
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    for (int code = 1; code < 140; ++code) {
        SCOPED_TRACE(code);
        const AnsiString text = SysErrorMessage(static_cast<unsigned>(code));
        ASSERT_FALSE(text.empty());
        EXPECT_NE(text.back(), '.');
        EXPECT_GT(static_cast<unsigned char>(text.back()), 0x20);
        EXPECT_EQ(AnsiString(std::strerror(code)).rfind(text, 0), 0u);
    }
}

// /dev/full opens fine and refuses every byte as a full disk does: a list stops short too.
TEST(ListFiles, SaveStoppingShortRaisesWriteError) {
    TStringList list;
    list.Add("keep");
    EXPECT_THROW(list.SaveToFile("/dev/full"), EWriteError);
}

// An environment variable set or removed for one test, put back as it was afterwards.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char *name, const char *value) : FName(name) {
        if (const char *old = std::getenv(name))
            FOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TEnvironmentVariable() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char *FName;
    std::optional<std::string> FOld;
};

TEST(SettingsFolder, TheUsersFolderFollowsTheXdgRules) {
    TEnvironmentVariable home("HOME", "/home/someone");
    struct Case {
        const char *config;
        AnsiString expected;
    };
    const Case cases[] = {
        {"/tmp/config", "/tmp/config/quellun/"},
        {"/tmp/config/", "/tmp/config/quellun/"},
        // Unset, empty or relative: ~/.config.
        {nullptr, "/home/someone/.config/quellun/"},
        {"", "/home/someone/.config/quellun/"},
        {"config", "/home/someone/.config/quellun/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(unset)");
        TEnvironmentVariable config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(UserSettingsFolder("Quellun"), c.expected);
    }
    // Without $HOME, the account's own home folder.
    TEnvironmentVariable config("XDG_CONFIG_HOME", nullptr);
    TEnvironmentVariable noHome("HOME", nullptr);
    const passwd *account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(UserSettingsFolder("Quellun"), AnsiString(account->pw_dir) + "/.config/quellun/");
}

// A folder that this process cannot add files to, or a file it cannot write, whoever it runs
// as: without write permission for an ordinary user, and immutable for the superuser, whom
// permissions do not stop. Put back as it was when the test ends, so that it can be removed.
class TUnwritableFolder {
public:
    explicit TUnwritableFolder(const AnsiString &path)
        : FPath(path), FFolder(DirectoryExists(path)) {
        if (::geteuid() == 0)
            FMade = SetImmutable(true);
        else
            FMade = ::chmod(FPath.c_str(), FFolder ? 0555 : 0444) == 0;
    }
    ~TUnwritableFolder() {
        if (::geteuid() == 0)
            SetImmutable(false);
        else
            ::chmod(FPath.c_str(), FFolder ? 0700 : 0600);
    }
    // True when a file really cannot be made there (or the file cannot be opened for writing).
    bool Made() const {
        if (!FFolder) {
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return FMade;
            ::close(fd);
            return false;
        }
        const AnsiString probe = FPath + "/probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return FMade;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    AnsiString FPath;
    bool FFolder = false;
    bool FMade = false;
};

const std::vector<AnsiString> kSettingsFiles = {"quellun.ini", "cmdList.ini"};

TEST(SettingsFolder, AnUnwritableExecutableFolderSendsThemToTheUsersOwnFolder) {
    TempDir exe, home;
    const AnsiString user = home.Path() + "/config/quellun/";
    TUnwritableFolder unwritable(exe.Path());
    ASSERT_TRUE(unwritable.Made()) << "no folder here can be made unwritable";
    EXPECT_FALSE(DirectoryWritable(exe.Path() + "/"));
    EXPECT_EQ(ChooseSettingsFolder(exe.Path() + "/", kSettingsFiles, user), user);
    // Made with the folder on the way, for the user alone.
    ASSERT_TRUE(DirectoryExists(user));
    struct stat st {};
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((home.Path() + "/config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Chosen again once it exists.
    EXPECT_EQ(ChooseSettingsFolder(exe.Path() + "/", kSettingsFiles, user), user);
}

TEST(SettingsFolder, ACopyWhoseFilesCanBeWrittenInPlaceKeepsThemBesideItself) {
    TempDir exe, home;
    const AnsiString user = home.Path() + "/quellun/";
    WriteFile(exe / "quellun.ini", "[Form]\n");
    WriteFile(exe / "cmdList.ini", "dir\n");
    TUnwritableFolder unwritable(exe.Path());
    ASSERT_TRUE(unwritable.Made()) << "no folder here can be made unwritable";
    EXPECT_EQ(ChooseSettingsFolder(exe.Path() + "/", kSettingsFiles, user), exe.Path() + "/");
    EXPECT_FALSE(DirectoryExists(user));
}

TEST(SettingsFolder, FilesThatCannotBeWrittenMoveToTheUsersFolderWithWhatTheyHeld) {
    struct TCase {
        const char *Name;
        bool SettingsThere, ListThere, SettingsLocked;
    };
    // Settings left by a start with more rights in a folder this user cannot write (locked, or
    // missing a file that could only be made anew); another program's files make no copy.
    const TCase cases[] = {
        {"the settings file locked", true, true, true},
        {"no history beside the program", true, false, false},
        {"nothing beside the program", false, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir exe, home;
        const AnsiString user = home.Path() + "/quellun/";
        if (c.SettingsThere)
            WriteFile(exe / "quellun.ini", "[Form]\nTop=7\n");
        if (c.ListThere)
            WriteFile(exe / "cmdList.ini", "dir\n");
        std::optional<TUnwritableFolder> lockedFile;
        if (c.SettingsLocked) {
            lockedFile.emplace(exe.Path() + "/quellun.ini");
            ASSERT_TRUE(lockedFile->Made()) << "no file here can be made unwritable";
        }
        TUnwritableFolder unwritable(exe.Path());
        ASSERT_TRUE(unwritable.Made()) << "no folder here can be made unwritable";
        EXPECT_EQ(ChooseSettingsFolder(exe.Path() + "/", kSettingsFiles, user), user);
        EXPECT_EQ(FileExists(user + "quellun.ini"), c.SettingsThere);
        EXPECT_EQ(FileExists(user + "cmdList.ini"), c.ListThere);
        if (c.SettingsThere)
            EXPECT_EQ(ReadFileBytes(user + "quellun.ini"), "[Form]\nTop=7\n");
        if (c.ListThere)
            EXPECT_EQ(ReadFileBytes(user + "cmdList.ini"), "dir\n");
        // The user's own files, once there, are theirs: the next start takes nothing over them.
        WriteFileBytes(user + "quellun.ini", "[Form]\nTop=9\n");
        EXPECT_EQ(ChooseSettingsFolder(exe.Path() + "/", kSettingsFiles, user), user);
        EXPECT_EQ(ReadFileBytes(user + "quellun.ini"), "[Form]\nTop=9\n");
    }
}

} // namespace
