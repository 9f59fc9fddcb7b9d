// Exceptions, the process's current directory and the executable's own path.
// Every failure of the program travels as one of these exceptions to the error display.
// Their messages are UTF-8 on both builds, so that the display can show the fixed Japanese texts
// whatever the system's code page; a file name or a system text put into a message is converted
// from the code page as it goes in (AnsiToUtf8).
#pragma once

#include "AnsiStrings.h"

#include <exception>
#include <vector>

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : FMessage(std::move(message)) {}
    const AnsiString &Message() const { return FMessage; }
    const char *what() const noexcept override { return FMessage.c_str(); }

private:
    AnsiString FMessage;
};

// A failed I/O operation; the message follows the code (InOutErrorMessage).
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode;
};

// A failed operating-system call: "システムエラー。コード：%d.\r\n%s", or
// "OS 機能呼び出しの失敗" for the code 0.
class EOSError : public Exception {
public:
    EOSError(unsigned code, const AnsiString &systemText);
    unsigned ErrorCode;
};

// A failed file operation. `ErrorCode` is the system's error number behind it (0 when there is
// none), kept for logs; the message the user sees is the fixed text of the kind.
class EStreamError : public Exception {
public:
    EStreamError(AnsiString message, unsigned errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    unsigned ErrorCode;
};

// "ファイル %s を作成できません"
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const AnsiString &fileName, unsigned errorCode = 0);
};
// "ファイル %s は開けません"
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const AnsiString &fileName, unsigned errorCode = 0);
};
// "ストリームへの書き込みエラー"
class EWriteError : public EStreamError {
public:
    explicit EWriteError(unsigned errorCode = 0);
};
// "行を挿入できません"
class EStringListError : public Exception {
public:
    EStringListError();
};

// Text holding a character that the system's code page cannot hold exactly, refused where it
// would become a command line, a history entry, a list file or a path: the bytes would name
// another file ("café" read as "cafe") or a pattern ("☃" read as "?"). The message names the
// character and what was refused: "システムのコードページで表せない文字「☃」(U+2603) を含む"
// followed by one of the refusals below.
class ECodePageError : public Exception {
public:
    ECodePageError(char32_t character, const AnsiString &refusal);
    // A line typed or pasted into the command box, as it is to run.
    static ECodePageError Command(char32_t character);
    // The command box's text, when dropped names are to be added to it.
    static ECodePageError CommandForDrop(char32_t character);
    // A dropped file's name (UTF-8, as the system gave it).
    static ECodePageError DroppedName(char32_t character, const AnsiString &utf8Name);
    // A file name the user chose in a dialog (UTF-8).
    static ECodePageError ChosenFileName(char32_t character, const AnsiString &utf8Name);
    // A folder the program would keep its files in (UTF-8).
    static ECodePageError Folder(char32_t character, const AnsiString &utf8Path);
    char32_t Character;
};
// The character as a message shows it: "「☃」(U+2603)"; a lone half of a surrogate pair, which
// has no UTF-8 form, as its number alone.
AnsiString CharacterForMessage(char32_t character);

// What a log says about a failure: its message, and for a file error the system's reason
// behind it in parentheses ("ストリームへの書き込みエラー (No space left on device)").
AnsiString FailureText(const std::exception &e);

// The message of an I/O error code: 2, 3, 4, 5, 100, 101, 106 have their own texts,
// any other code gives "I/O エラー (%d)".
AnsiString InOutErrorMessage(int code);

// The system's message text for an error code, with trailing bytes below 0x21 and trailing "."
// removed (strerror on Linux, FormatMessageA on Windows).
AnsiString SysErrorMessage(unsigned code);
// The system's text as SysErrorMessage gives it: trailing bytes below 0x21 and "." removed.
AnsiString TrimSysErrorText(AnsiString text);

// The processor time the calling thread has used so far, in seconds. Unlike the wall clock it
// does not run on while other programs have the processor, so work measured by it takes the
// same share of a slice on a busy machine as on an idle one.
double ThreadCpuSeconds();

// The process's current directory as the system reports it.
AnsiString GetCurrentDir();
// Sets the current directory to `path`, handed to the system unchanged. On refusal raises
// EInOutError with the system's error code (on POSIX systems mapped to the codes of the same
// causes on Windows) and leaves the directory as it was.
void ChDir(const AnsiString &path);

// Full path of the running executable (links resolved on Linux). On Windows it is read in UTF-16
// and given in a form the code page holds exactly (its short 8.3 form where the long one is not);
// a path with no such form raises ECodePageError.
AnsiString ExeFileName();
// Folder of the running executable, ending with the path delimiter.
AnsiString ExeFolder();
// The system's full-path expansion: relative paths resolved against the current directory,
// "." and ".." removed, links kept, no trailing delimiter except for the root (Windows keeps one
// that was given). Empty when the system cannot expand the name (an empty name included).
AnsiString ExpandFileName(const AnsiString &path);

// The arguments of a command line as the Windows command line gives them to a program: separated
// by blanks and control characters (bytes 1 to 32); a double-quoted stretch may hold blanks, and
// the quotation marks are not part of the argument (so `""` is an empty argument). The program's
// own name, the first of them, is included.
std::vector<AnsiString> SplitCommandLine(const AnsiString &commandLine);

// True when `path` names an existing file that is not a folder.
bool FileExists(const AnsiString &path);
// True when `path` names an existing folder.
bool DirectoryExists(const AnsiString &path);

// Creates the folder `path`, whose parent must exist; true when it did. On POSIX systems the new
// folder is its owner's alone (0700): the folders the program makes hold settings and histories.
bool CreateDir(const AnsiString &path);
// Creates the folder `path` with every missing folder on the way; true when it exists at the end.
bool ForceDirectories(const AnsiString &path);
// True when this process can add a file to `folder` (a name ending with the path delimiter).
bool DirectoryWritable(const AnsiString &folder);

// The folder where the user's settings of the program `programName` belong, ending with the
// path delimiter, whether or not it exists yet: on Linux $XDG_CONFIG_HOME (when it is an
// absolute path), else ~/.config, with the name in lower case as programs name their folders
// there; on Windows %APPDATA% with the name as it is. Empty when the system names no such place.
// On Windows a folder that the code page cannot name exactly, not even by its short 8.3 form,
// raises ECodePageError (as ExeFileName).
AnsiString UserSettingsFolder(const AnsiString &programName);
// Where a program keeps its settings file and the files that go with it, `fileNames` (the files
// it writes; decisions 13 and 22): beside the executable, in `exeFolder`, when this process can
// write them there (the folder takes new files, or each of them exists and can be written in
// place); otherwise in `userFolder`, which is created when missing and given a copy of each of
// those files that it lacks and `exeFolder` holds. An empty `userFolder` leaves them beside the
// executable. Both folders end with the path delimiter.
AnsiString ChooseSettingsFolder(const AnsiString &exeFolder,
                                const std::vector<AnsiString> &fileNames,
                                const AnsiString &userFolder);
