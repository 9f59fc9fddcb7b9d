// Whole files replaced safely on Windows, under wine against real files: the new text goes to a
// file beside the old one and is renamed over it through the file's own handle, still held; a
// failure leaves the old file byte for byte and nothing beside it.
#include "common/FailingWrites.h"
#include "common/TestFiles.h"
#include "rtl/FileStreams.h"
#include "rtl/FileSys.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>

namespace {

const AnsiString Hyo = "\x95\x5C"; // 表: second byte "\"
const AnsiString So = "\x83\x5C";  // ソ: second byte "\"

// The names in a folder, as the system's ANSI search gives them.
std::set<AnsiString> Names(const AnsiString &folder) {
    std::set<AnsiString> names;
    WIN32_FIND_DATAA data;
    const HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const AnsiString name = data.cFileName;
        if (name != "." && name != "..")
            names.insert(name);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return names;
}

DWORD Attributes(const AnsiString &path) {
    return ::GetFileAttributesA(path.c_str());
}

// Waits up to five seconds for `condition`; its last answer.
template <typename TCondition> bool WaitFor(TCondition condition) {
    const ULONGLONG end = ::GetTickCount64() + 5000;
    while (!condition()) {
        if (::GetTickCount64() > end)
            return false;
        ::Sleep(10);
    }
    return true;
}

// Runs a Linux shell line to its end. Wine hands a Unix program over to Linux at once, so its
// end is not seen from here; the line leaves a mark in a folder of its own when it is done, and
// nothing looks at the folder being changed until then (a probe made there while it changes
// might be left behind).
bool RunUnixLine(const AnsiString &line) {
    static int count = 0;
    const AnsiString mark = "/tmp/quellun-unix-line-" + std::to_string(::GetCurrentProcessId()) +
                            "-" + std::to_string(++count);
    AnsiString command = "Z:\\bin\\sh -c \"" + line + "; /usr/bin/touch " + mark + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started))
        return false;
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    AnsiString windowsMark = "Z:" + mark;
    for (char &c : windowsMark)
        if (c == '/')
            c = '\\';
    const bool done = WaitFor([&] { return Attributes(windowsMark) != INVALID_FILE_ATTRIBUTES; });
    ::DeleteFileA(windowsMark.c_str());
    return done;
}

// A folder that takes no new file while the files in it stay writable, as a medium or a share
// may be: Linux's immutable mark, since root (as the tests run in CI) writes in any folder
// whatever its permissions; else the folder's write permission. Set through the Linux programs,
// on the folder's Unix path (wine's own function gives it); taken off when the object goes.
class TFolderTakingNoNewFile {
public:
    explicit TFolderTakingNoNewFile(const AnsiString &folder) : FFolder(folder + "\\") {
        using TUnixName = char *(CDECL *)(const wchar_t *);
        const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (!unixName)
            return;
        std::wstring wide(folder.size() + 1, L'\0');
        wide.resize(::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide.data(),
                                          static_cast<int>(wide.size())) -
                    1);
        char *name = unixName(wide.c_str());
        if (!name)
            return;
        const AnsiString unixPath = name;
        ::HeapFree(::GetProcessHeap(), 0, name);
        FOn = "/usr/bin/chattr +i '" + unixPath + "'";
        FOff = "/usr/bin/chattr -i '" + unixPath + "'";
        if (RunUnixLine(FOn) && !DirectoryWritable(FFolder))
            return;
        // Not root: the permission does it.
        RunUnixLine(FOff);
        FOn = "/usr/bin/chmod a-w '" + unixPath + "'";
        FOff = "/usr/bin/chmod u+w '" + unixPath + "'";
        RunUnixLine(FOn);
    }
    ~TFolderTakingNoNewFile() { RunUnixLine(FOff); }
    TFolderTakingNoNewFile(const TFolderTakingNoNewFile &) = delete;
    TFolderTakingNoNewFile &operator=(const TFolderTakingNoNewFile &) = delete;

    bool Set() const { return !DirectoryWritable(FFolder); }

private:
    AnsiString FFolder, FOn, FOff;
};

TEST(SafeWrite, ReplacesWholeAndLeavesNothingBeside) {
    TempDir dir;
    const AnsiString path = dir / "cmdList.ini";
    WriteFileBytes(path, "old\r\n");
    WriteFileBytes(path, "new\r\ntext\r\n");
    EXPECT_EQ(ReadFileBytes(path), "new\r\ntext\r\n");
    WriteFileBytes(path, "");
    EXPECT_EQ(ReadFileBytes(path), "");
    EXPECT_EQ(Names(dir.Path()), std::set<AnsiString>{"cmdList.ini"});
}

TEST(SafeWrite, AFailedWriteLeavesTheOldFileByteForByte) {
    TempDir dir;
    const AnsiString path = dir / "quellun.ini";
    const AnsiString old(20000, 'o');
    WriteFileBytes(path, old);
    std::size_t done = 0;
    SetFileWriteFuncForTesting([&done](std::intptr_t handle, const char *data, std::size_t size,
                                       std::size_t &written) {
        if (done >= 5000)
            return static_cast<int>(ERROR_DISK_FULL);
        const int result = FileSys::Write(handle, data, std::min<std::size_t>(size, 5000), written);
        done += written;
        return result;
    });
    try {
        WriteFileBytes(path, AnsiString(50000, 'n'));
        ADD_FAILURE() << "no error";
    } catch (const EWriteError &e) {
        EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(ERROR_DISK_FULL));
    }
    SetFileWriteFuncForTesting(nullptr);
    EXPECT_TRUE(ReadFileBytes(path) == old);
    EXPECT_EQ(Names(dir.Path()), std::set<AnsiString>{"quellun.ini"});
}

// A file another program holds without sharing is refused as opening it would be; a folder of
// that name too. Each stays as it was. (A read-only file is refused the same way on Windows;
// wine lets root write it, and the tests run as root in CI.)
// The file of a write whose program was ended (its handle closed by the system) is cleared;
// one that a running program still writes, and files that only look alike, stay.
TEST(SafeWrite, WhatEndedWritesLeftIsRemovedAndALiveWriteIsNot) {
    TempDir dir;
    const AnsiString path = dir / (Hyo + "cmdList.ini");
    WriteFileBytes(path, "old\r\n");
    FileSys::THandle live = FileSys::NoHandle, ended = FileSys::NoHandle;
    AnsiString livePath, endedPath;
    ASSERT_EQ(FileSys::CreateTempBeside(path, true, live, livePath), 0);
    ASSERT_EQ(FileSys::CreateTempBeside(path, true, ended, endedPath), 0);
    FileSys::Close(ended);
    const AnsiString prefix = "." + Hyo + "cmdList.ini.";
    // Files that only look like a write's, among them a user's backups of the program's files.
    for (const AnsiString &name :
         {prefix + "short", prefix + "abcdefgh.bak", AnsiString(".quellun.ini.abcdefgh"),
          prefix + "abc-efgh", prefix + "20240517", prefix + "previous", prefix + "abcdefgh"})
        WriteFileBytes(dir / name, "keep");
    std::set<AnsiString> expected = Names(dir.Path());
    expected.erase(ExtractFileName(endedPath));

    RemoveAbandonedTemps(path);
    EXPECT_EQ(Names(dir.Path()), expected);
    FileSys::Close(live);
    RemoveAbandonedTemps(path);
    expected.erase(ExtractFileName(livePath));
    EXPECT_EQ(Names(dir.Path()), expected);
}

// A second copy of the program starting in the last moment before a save's rename (a close and a
// start at once) leaves the save alone: the new file is held until it has taken the old one's
// place. The handle's share mode is what another program meets, so the start is played here.
TEST(SafeWrite, AStartDuringASaveLeavesTheSaveAlone) {
    TempDir dir;
    const AnsiString path = dir / (Hyo + "cmdList.ini");
    WriteFileBytes(path, "old\r\n");
    bool started = false;
    SetBeforeReplaceForTesting([&](const AnsiString &) {
        started = true;
        RemoveAbandonedTemps(path);
    });
    EXPECT_NO_THROW(WriteFileBytes(path, "saved at the close\r\n"));
    SetBeforeReplaceForTesting(nullptr);
    EXPECT_TRUE(started);
    EXPECT_TRUE(ReadFileBytes(path) == "saved at the close\r\n");
    EXPECT_EQ(Names(dir.Path()), std::set<AnsiString>{Hyo + "cmdList.ini"});
}

TEST(SafeWrite, FilesThatMayNotBeWrittenAreRefused) {
    TempDir dir;
    const AnsiString held = dir / "held.ini";
    WriteFileBytes(held, "kept");
    UniqueHandle holder(::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.Valid());
    ASSERT_TRUE(::CreateDirectoryA((dir / "folder.ini").c_str(), nullptr));

    for (const AnsiString &path : {held, dir / "folder.ini"}) {
        SCOPED_TRACE(path);
        try {
            WriteFileBytes(path, "new");
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError &e) {
            EXPECT_EQ(e.Message(), "ファイル " + path + " を作成できません");
            EXPECT_NE(e.ErrorCode, 0u);
        }
    }
    holder.Reset();
    EXPECT_EQ(ReadFileBytes(held), "kept");
    EXPECT_TRUE(DirectoryExists(dir / "folder.ini"));
    EXPECT_EQ(Names(dir.Path()), (std::set<AnsiString>{"folder.ini", "held.ini"}));
}

// Where the folder takes no new file, the file is written where it stands; a write that fails
// gives it back its old text whole, which is read beside the write's own handle before the
// first byte changes (a reader refusing every writer would find nothing to give back).
TEST(SafeWrite, AFailedWriteInPlaceGivesTheOldTextBack) {
    TempDir dir;
    const AnsiString path = dir / "cmdList.ini";
    const AnsiString old = AnsiString(20000, 'o') + "\r\n";
    WriteFileBytes(path, old);
    TFolderTakingNoNewFile noNewFile(dir.Path());
    ASSERT_TRUE(noNewFile.Set());

    {
        // The disk is full after 5000 bytes of the new text; the old text fits the space the
        // file had, which the failed write gave back.
        TFailingWrites full(5000, ERROR_DISK_FULL, true);
        try {
            WriteFileBytes(path, AnsiString(50000, 'n'));
            ADD_FAILURE() << "no error";
        } catch (const EWriteError &e) {
            EXPECT_EQ(e.ErrorCode, static_cast<unsigned>(ERROR_DISK_FULL));
        }
    }
    EXPECT_TRUE(ReadFileBytes(path) == old) << ReadFileBytes(path).substr(0, 40);

    // Without a failure the new text is there, and nothing beside it.
    WriteFileBytes(path, "new\r\n");
    EXPECT_EQ(ReadFileBytes(path), "new\r\n");
    EXPECT_EQ(Names(dir.Path()), std::set<AnsiString>{"cmdList.ini"});
}

// The share modes behind it: the in-place handle lets the program's own read-back open the
// file, while a plain reader still refuses a file someone writes.
TEST(SafeWrite, TheInPlaceHandleCanBeReadBesideButNotByAPlainReader) {
    TempDir dir;
    const AnsiString path = dir / "quellun.ini";
    WriteFileBytes(path, "old text");
    FileSys::THandle writer = FileSys::NoHandle;
    ASSERT_EQ(FileSys::OpenInPlace(path, writer), 0);
    FileSys::THandle reader = FileSys::NoHandle;
    EXPECT_EQ(FileSys::OpenRead(path, reader), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(FileSys::OpenReadBesideOwnWriter(path, reader), 0);
    char buffer[16] = {};
    std::size_t got = 0;
    EXPECT_EQ(FileSys::Read(reader, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(AnsiString(buffer, got), "old text");
    FileSys::Close(reader);
    FileSys::Close(writer);
}

// The marks a user gave the file stay on the file that replaces it.
TEST(SafeWrite, AHiddenFileStaysHidden) {
    TempDir dir;
    const AnsiString path = dir / "quellun.ini";
    WriteFileBytes(path, "old");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteFileBytes(path, "new");
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_TRUE(Attributes(path) & FILE_ATTRIBUTE_HIDDEN);
}

// The file beside is made in the right folder however the names' second bytes fall, and with a
// name short enough for the system's limit.
TEST(SafeWrite, DoubleByteFoldersAndLongNames) {
    TempDir dir;
    const AnsiString folder = dir / Hyo;
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const AnsiString path = folder + "\\" + So + ".ini";
    WriteFileBytes(path, "one");
    WriteFileBytes(path, "two");
    EXPECT_EQ(ReadFileBytes(path), "two");
    EXPECT_EQ(Names(folder), std::set<AnsiString>{So + ".ini"});

    // A path of MAX_PATH - 2 bytes whose name is double-byte characters: the name beside it is
    // shortened by whole characters to fit the limit. (Each character is three bytes in the
    // UTF-8 name wine gives the Linux file system, whose limit of 255 bytes a name must keep.)
    AnsiString name;
    for (int i = 0; i < 60; ++i)
        name += So;
    name += ".ini";
    const AnsiString deep =
        folder + "\\" + AnsiString(MAX_PATH - 4 - folder.size() - name.size(), 'd');
    ASSERT_TRUE(::CreateDirectoryA(deep.c_str(), nullptr)) << ::GetLastError();
    const AnsiString longPath = deep + "\\" + name;
    ASSERT_EQ(longPath.size(), static_cast<std::size_t>(MAX_PATH - 2));
    WriteFileBytes(longPath, "long one");
    WriteFileBytes(longPath, "long two");
    EXPECT_EQ(ReadFileBytes(longPath), "long two");
    EXPECT_EQ(Names(deep), std::set<AnsiString>{name});
}

// A device is written where it stands: NUL takes everything.
TEST(SafeWrite, ADeviceIsWrittenInPlace) {
    EXPECT_NO_THROW(WriteFileBytes("NUL", "discarded"));
}

} // namespace
