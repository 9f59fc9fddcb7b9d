// For the tests of the Windows build: the interpreter the window starts, in place of the
// system's cmd.exe, so that a failure to start it can be made (no other program may ever stand
// in for it).
#pragma once

#include "rtl/AnsiStrings.h"

// `path` is started as the interpreter from now on; empty: the system's own again.
void SetInterpreterProgramForTesting(const AnsiString &path);
