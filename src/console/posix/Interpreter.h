// The program that runs a command line on POSIX systems: the user's shell of the POSIX family,
// else /bin/sh. The runner starts it as `PROGRAM -c LINE`; tests point it elsewhere to see how a
// failed start is reported.
#pragma once

#include "rtl/AnsiStrings.h"

// Makes later runs start `path` as the interpreter (for example a path that does not exist).
// Empty restores the default: the user's shell ($SHELL, an absolute path) when its name is one of
// the POSIX family (sh, bash, dash, zsh, ksh, mksh, yash) and it can be run, else "/bin/sh".
void SetInterpreterPath(const AnsiString &path);
// The interpreter the next run starts.
AnsiString CurrentInterpreter();
