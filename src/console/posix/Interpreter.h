// The program that runs a command line on POSIX systems. The runner starts it as
// `PROGRAM -c LINE`; tests point it elsewhere to see how a failed start is reported.
#pragma once

#include "rtl/AnsiStrings.h"

// Makes later runs start `path` as the interpreter (for example a path that does not exist).
// Empty restores "/bin/sh".
void SetInterpreterPath(const AnsiString &path);
