// Reading and writing a whole file in one piece, with the program's open, create and write
// errors. The list files, the settings file and the saved output all go through here.
//
// A file is replaced whole, never left cut short: the new text goes to a new file in the same
// folder, is put on the medium and then renamed over the old one, so that a full disk, a failed
// write or a process killed half-way leaves the old file as it was, byte for byte.
#pragma once

#include "AnsiStrings.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Who may read a file that a write creates. A file that exists keeps its own permissions.
enum TNewFileAccess {
    nfShared,  // as any new file of the user (0666 less the umask on POSIX)
    nfPrivate, // its owner alone (0600), for files that may hold secrets
};

// The whole content of `fileName`, read in binary. Raises EFOpenError with the name when the
// file cannot be opened or read (a folder included).
AnsiString ReadFileBytes(const AnsiString &fileName);

// Makes `bytes` the whole content of `fileName`:
// - A symbolic link is followed to the file it names, which is replaced; the link stays.
// - A plain file is replaced by a new one written beside it, flushed to the medium and renamed
//   over it; the file keeps its permissions. A new file gets those of `access`.
// - Only where its folder cannot take a new file while the file itself may be written is the
//   file written in place (and given back its old content when that write fails).
// - A device (such as /dev/null) is written where it stands.
// Raises EFCreateError with `fileName` when the file cannot be created or may not be written,
// and EWriteError when the system takes fewer bytes than given or cannot flush them. After a
// failure the old file is unchanged and no new file is left behind.
void WriteFileBytes(const AnsiString &fileName, const AnsiString &bytes,
                    TNewFileAccess access = nfShared);

// Removes the temporary files that writes of `fileName` left beside it when their program was
// ended in the middle (killed, or the machine went down): those that no running program is
// still writing. Reports nothing; a file that cannot be removed stays.
void RemoveAbandonedTemps(const AnsiString &fileName);

// For tests: every write that WriteFileBytes hands to the system goes through `write` instead,
// with the arguments and result of FileSys::Write (the system's error number, 0 for success).
// An empty function puts the system's own write back.
using TFileWriteFunc = std::function<int(std::intptr_t handle, const char *data, std::size_t size,
                                         std::size_t &written)>;
void SetFileWriteFuncForTesting(TFileWriteFunc write);

// For tests: called by every replacement WriteFileBytes makes, with the name of its new file,
// written and flushed, in the last moment before that file is renamed over the old one: there a
// test can stop the writer or start another copy of the program. An empty function: nothing.
using TBeforeReplaceFunc = std::function<void(const AnsiString &tempPath)>;
void SetBeforeReplaceForTesting(TBeforeReplaceFunc hook);
