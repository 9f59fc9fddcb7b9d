// The parts of the POSIX file functions that the tests reach directly: how a refused directory
// change becomes the program's I/O error code, and the textual path expansion.
#pragma once

#include "rtl/AnsiStrings.h"

// The errno of a failed directory change mapped to the I/O error code of the same cause on
// Windows, so that the error display shows the same message: ENOENT 2, ENOTDIR 3, EMFILE 4,
// EACCES and EPERM 5, any other as itself.
int MapDirectoryErrno(int err);

// ExpandFileName against an explicit base directory instead of the current one.
AnsiString ExpandFileNameFrom(const AnsiString &path, const AnsiString &baseDir);
