// The few file operations of the operating system that the whole-file reads and writes of
// FileStreams.cpp are built on. Each build implements them in its backend folder (posix/,
// win32/) and nothing more: when to use which, and what a failure means to the user, is decided
// once in FileStreams.cpp. This header is internal to the runtime library and its tests.
//
// Every function returns 0 on success, or the system's error number (errno on POSIX,
// GetLastError() on Windows) on failure, which SysErrorMessage turns into the system's text.
// Nothing here raises an exception.
#pragma once

#include "AnsiStrings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FileSys {

// An open file of the system: a file descriptor on POSIX, a HANDLE on Windows.
using THandle = std::intptr_t;
// No open file (-1 is also INVALID_HANDLE_VALUE).
inline constexpr THandle NoHandle = -1;

// What a path names, links followed.
enum TFileKind {
    fkMissing, // nothing of that name (the folder on the way may be missing too)
    fkFile,    // a plain file: replaced by renaming a new file over it
    fkFolder,  // a folder
    fkDevice,  // anything else that can be opened (a device, a pipe): written where it stands
};

// Tells what `path` names. A name that does not exist is fkMissing and no failure; a failure is
// only an error that leaves the question open (access to a folder on the way denied).
int Kind(const AnsiString &path, TFileKind &kind);

// The path that a write of `path` must replace: when `path` is a symbolic link, the path it
// points to, followed link after link (a relative link taken against the folder of the link that
// holds it) until a name that is not a link, which may not exist yet. Only the last component is
// followed: the folders on the way are left to the system. A path that is no link comes back
// unchanged. Too many links in a row is a failure (ELOOP; ERROR_CANT_RESOLVE_FILENAME).
int FollowLinks(const AnsiString &path, AnsiString &target);

// Opens an existing file for reading from its start.
int OpenRead(const AnsiString &path, THandle &handle);
// The same for a file this program itself holds open for writing (OpenInPlace), so that the
// text it is about to overwrite can be read back first: on Windows the share mode lets that
// writer's handle be (OpenRead's refuses any writer); elsewhere the same as OpenRead.
int OpenReadBesideOwnWriter(const AnsiString &path, THandle &handle);
// The length of the open file in bytes, so that a reader can make room for it at once; 0 for
// what has no length (a device, a pipe). Only a hint: the file may change while it is read.
int Size(THandle handle, std::uint64_t &size);
// Reads up to `size` bytes into `buffer`; `got` is 0 at the end of the file. Reading a folder
// that the system opened is a failure.
int Read(THandle handle, char *buffer, std::size_t size, std::size_t &got);

// The name of a temporary file beside the file `name`: "." + name + ".quellun-temp-" + eight
// small letters or digits drawn from `seed`. The mark is what tells the program's own files from
// a user's backups beside them (".cmdList.ini.20240517", ".quellun.ini.previous"), which a start
// must never remove. `name` is shortened by the caller to leave room for kTempNameExtra bytes.
// Both shared by every build (FileStreams.cpp).
inline constexpr std::size_t kTempNameExtra = 23;
AnsiString TempName(const AnsiString &name, std::uint64_t seed);
// Whether `entry` (a name in a folder) is exactly of the form TempName gives for `name`.
bool IsTempName(const AnsiString &entry, const AnsiString &name);

// Creates a new, empty file in the folder of `path` (so that it can be renamed over `path`),
// open for writing, not inherited by child processes. `privateFile`: only its owner may read or
// write it (POSIX: mode 0600); otherwise it gets what any new file of the user gets (POSIX: 0666
// less the umask; Windows: the folder's inherited security). Where the system makes files
// without a name (Linux: O_TMPFILE), the file has none until NameTemp, so that a write ended
// half-way leaves nothing at all, and `tempPath` is empty; elsewhere `tempPath` receives the
// file's full name, a TempName of the file name part of `path` (shortened as the system's name
// limit needs) that no file there has. While the handle is open, the file is marked as in use for
// RemoveIfAbandoned where the system can mark it (POSIX: a lock, taken where the file system
// keeps locks, and going without where it keeps none; Windows: the handle shares nothing).
int CreateTempBeside(const AnsiString &path, bool privateFile, THandle &handle,
                     AnsiString &tempPath);

// Gives the file of CreateTempBeside that has no name yet (empty `tempPath`) a TempName beside
// `path`, still held by `handle`; `tempPath` receives it. A file with a name keeps it.
int NameTemp(THandle handle, const AnsiString &path, AnsiString &tempPath);

// Gives the open file `handle` the permissions of the existing file `from` (POSIX: its mode
// bits, and its owner and group where the system lets this process set them, left as they are
// otherwise; Windows: its attributes such as hidden or archive). Called before anything is
// written to `handle`.
int CopyPermissions(const AnsiString &from, THandle handle);

// Opens an existing file, or device, for writing from its start, without creating it and
// without changing its content or length. It fails where the file may not be written (no
// permission, read-only, held by another program), which is also how a replacement is refused.
int OpenInPlace(const AnsiString &path, THandle &handle);

// Writes up to `size` bytes from `data`; `written` tells how many the system took (it may take
// fewer, as on a full disk). An interrupted call is retried, not reported.
int Write(THandle handle, const char *data, std::size_t size, std::size_t &written);

// Sets the length of an open plain file to `size` bytes.
int Truncate(THandle handle, std::uint64_t size);

// Puts everything written to the open file on the medium before it returns (fsync;
// FlushFileBuffers). A file of a kind that the system cannot flush (a device) is no failure.
int Flush(THandle handle);

// Closes the file. A delayed write error that the system reports only here is a failure; the
// handle is gone either way.
int Close(THandle handle);

// Renames the file `from`, which CreateTempBeside made and `handle` still holds, over `to` in one
// step, so that any reader sees either the old file or the new one whole, never a mix or
// nothing, and makes the new name durable before returning (POSIX: rename, then fsync of the
// folder; Windows: the rename through the handle itself, then FlushFileBuffers). Both names lie
// in the same folder. The file stays held until the rename is done, so that another copy of the
// program starting meanwhile (RemoveIfAbandoned) leaves it alone.
int Replace(THandle handle, const AnsiString &from, const AnsiString &to);

// Deletes the file `path`.
int Remove(const AnsiString &path);

// The names of the entries of `folder` (which ends with the path delimiter), "." and ".." left
// out, in the system's order.
int ListFolder(const AnsiString &folder, std::vector<AnsiString> &names);

// Deletes the temporary file `path` that CreateTempBeside made, unless a running program still
// has it open from CreateTempBeside (POSIX: its lock; Windows: its handle, which shares no
// deletion): the file of a program that was ended in the middle of a write. A file in use is
// left alone, and that is no failure; so is a file on a file system that keeps no locks, where
// nothing tells an abandoned file from one in use.
int RemoveIfAbandoned(const AnsiString &path);

} // namespace FileSys
