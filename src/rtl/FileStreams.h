// Writing a whole file in one piece, with the program's create and write errors.
#pragma once

#include "AnsiStrings.h"

// Creates `fileName` anew (or truncates it) and writes `bytes` to it. Raises EFCreateError with
// the name when the file cannot be created, EWriteError when fewer bytes could be written.
void WriteFileBytes(const AnsiString &fileName, const AnsiString &bytes);
