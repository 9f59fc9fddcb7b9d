// How a POSIX system's refusal of a directory change becomes the program's I/O error code, so
// that the error display shows the same message as for the Windows code of the same cause.
#pragma once

// The errno of a failed directory change mapped to the I/O error code: ENOENT 2, ENOTDIR 3,
// EMFILE 4, EACCES and EPERM 5, any other as itself.
int MapDirectoryErrno(int err);
