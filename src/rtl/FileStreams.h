// Reading and writing a whole file in one piece, with the program's open, create and write
// errors. The list files, the settings file and the saved output all go through here.
#pragma once

#include "AnsiStrings.h"

// The whole content of `fileName`, read in binary. Raises EFOpenError with the name when the
// file cannot be opened or read (a folder included).
AnsiString ReadFileBytes(const AnsiString &fileName);

// Creates `fileName` anew (or truncates it), opened for reading and writing, and writes `bytes`
// to it. Raises EFCreateError with the name when the file cannot be created, EWriteError when
// fewer bytes could be written.
void WriteFileBytes(const AnsiString &fileName, const AnsiString &bytes);
