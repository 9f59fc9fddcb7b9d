// What the main window asks of the operating system beyond the runtime library: which
// interpreter runs a line, how file names compare, the names stored on disk, and how a dropped
// name is quoted for the interpreter. Each system implements these in its own folder.
#pragma once

#include "rtl/AnsiStrings.h"

#include <vector>

// True on systems of the NT family; selects the interpreter prefix on Windows.
bool IsWinNT();
// What goes in front of the user's text to make the interpreter command line.
AnsiString InterpreterPrefix();
// The interpreter program the command line starts, by its full path, so that no program of the
// same name in the current folder or the program's own folder is started in its place
// (Windows: cmd.exe of the system folder, command.com of the Windows folder on the 9x family).
// Empty where the system's process creation finds the interpreter itself (Linux: the shell is
// started by its absolute path already).
AnsiString InterpreterProgram();
// True where the file system tells letter cases apart, so a directory argument keeps its case.
bool CaseSensitiveFileNames();
// The directory argument of the program's own `cd` as the system's shells take it: on Linux a
// leading "~" alone or followed by "/" stands for the home folder ($HOME, else the folder of the
// user's password entry); any other text, and every text on Windows, is taken as it stands.
AnsiString ExpandHomeFolder(const AnsiString &path);
// The program argument as a full path with the names stored on disk.
AnsiString ToLongPath(const AnsiString &path);
// A dropped path as it goes onto the command line between double quotes: on systems whose
// interpreter still gives characters a meaning inside double quotes, those are escaped so that
// the name is taken literally. Raises Exception for a name that cannot stand on one command line.
AnsiString QuoteDroppedPath(const AnsiString &path);
// The program's arguments after its own name, as the system hands them over (Windows: split from
// the command line by the system's own rule, SplitCommandLine).
std::vector<AnsiString> ProgramArgumentsFrom(int argc, char **argv);
