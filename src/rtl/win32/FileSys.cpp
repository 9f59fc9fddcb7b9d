// The file operations of FileSys.h on Win32 handles, through the ANSI functions so that names
// move as bytes of the system's code page.
#include "rtl/FileSys.h"

#include "rtl/SysUtils.h"
#include "rtl/win32/CodePageText.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace FileSys {

namespace {

HANDLE Handle(THandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

int LastError() {
    return static_cast<int>(::GetLastError());
}

// Opens for `access`; the handle is never inherited by a child the runner starts.
int Open(const AnsiString &path, DWORD access, DWORD share, DWORD disposition, THandle &handle) {
    const HANDLE h = ::CreateFileA(path.c_str(), access, share, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    handle = reinterpret_cast<THandle>(h);
    return 0;
}

// A number that differs from call to call and from process to process, for TempName.
std::uint64_t UniqueSeed() {
    static std::uint64_t counter = 0;
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) ^
           (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
           (++counter * 0x9E3779B97F4A7C15ull);
}

} // namespace

int Kind(const AnsiString &path, TFileKind &kind) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            kind = fkMissing;
            return 0;
        }
        return static_cast<int>(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        kind = fkFolder;
        return 0;
    }
    // A device (NUL, CON, a pipe) answers the attribute question too; only its type tells.
    const HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        kind = fkFile;
        return 0;
    }
    kind = ::GetFileType(h) == FILE_TYPE_DISK ? fkFile : fkDevice;
    ::CloseHandle(h);
    return 0;
}

int FollowLinks(const AnsiString &path, AnsiString &target) {
    target = path;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    // A symbolic link: the system names the file it leads to.
    const HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A link whose file does not exist yet is written as a new file of the link's name.
        return 0;
    }
    char buffer[MAX_PATH + 8];
    const DWORD n = ::GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
    const int error = n == 0 || n >= sizeof buffer ? LastError() : 0;
    ::CloseHandle(h);
    if (error != 0)
        return error;
    AnsiString final(buffer, n);
    // The system answers with the "\\?\" prefix that lifts the length limit; the ANSI
    // functions want the name without it.
    if (final.rfind("\\\\?\\", 0) == 0)
        final = final.substr(4);
    target = final;
    return 0;
}

int OpenRead(const AnsiString &path, THandle &handle) {
    // Others may read along, but a file another program holds open for writing does not open:
    // its text could be half written.
    return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, handle);
}

int OpenReadBesideOwnWriter(const AnsiString &path, THandle &handle) {
    // Every handle of a file must share what the others do: the in-place writer's handle writes,
    // so this one shares writing. Another program's writer passes too, which is why only the
    // in-place write reads this way, with its own handle already holding the file.
    return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, handle);
}

int Size(THandle handle, std::uint64_t &size) {
    size = 0;
    if (::GetFileType(Handle(handle)) != FILE_TYPE_DISK)
        return 0;
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(Handle(handle), &length))
        return LastError();
    size = static_cast<std::uint64_t>(length.QuadPart);
    return 0;
}

int Read(THandle handle, char *buffer, std::size_t size, std::size_t &got) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(Handle(handle), buffer, chunk, &n, nullptr))
        return LastError();
    got = n;
    return 0;
}

int CreateTempBeside(const AnsiString &path, bool, THandle &handle, AnsiString &tempPath) {
    // Windows gives a new file the security its folder passes on; there is no mode to choose.
    const std::size_t cut = LastDelimiter("\\/:", path);
    const AnsiString folder = cut == AnsiString::npos ? AnsiString() : path.substr(0, cut + 1);
    AnsiString name = cut == AnsiString::npos ? path : path.substr(cut + 1);
    // The temporary name within MAX_PATH, the name shortened by whole characters.
    const std::size_t room = MAX_PATH - 1 - folder.size() - kTempNameExtra;
    if (name.size() > room) {
        std::size_t end = 0;
        while (end < name.size() && end + CharLength(name, end) <= room)
            end += CharLength(name, end);
        name.resize(end);
    }
    int error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        const AnsiString candidate = folder + TempName(name, UniqueSeed());
        // Shared with nobody, so that RemoveIfAbandoned of another copy cannot delete it; with
        // the right to delete, which the rename through this handle (Replace) needs.
        error = Open(candidate, GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_NEW, handle);
        if (error == 0)
            tempPath = candidate;
    }
    return error;
}

int NameTemp(THandle, const AnsiString &, AnsiString &) {
    // The file was created with its name.
    return 0;
}

int CopyPermissions(const AnsiString &from, THandle handle) {
    const DWORD attributes = ::GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    // The marks a user sets on a file; a read-only file was refused before it came to this.
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    FILE_BASIC_INFO info{};
    info.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(Handle(handle), FileBasicInfo, &info, sizeof info))
        return LastError();
    return 0;
}

int OpenInPlace(const AnsiString &path, THandle &handle) {
    return Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, handle);
}

int Write(THandle handle, const char *data, std::size_t size, std::size_t &written) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::WriteFile(Handle(handle), data, chunk, &n, nullptr))
        return LastError();
    written = n;
    return 0;
}

int Truncate(THandle handle, std::uint64_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(Handle(handle), position, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(Handle(handle)))
        return LastError();
    return 0;
}

int Flush(THandle handle) {
    if (::FlushFileBuffers(Handle(handle)))
        return 0;
    // A device has nothing to put on a medium.
    const DWORD error = ::GetLastError();
    return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION
               ? 0
               : static_cast<int>(error);
}

int Close(THandle handle) {
    return ::CloseHandle(Handle(handle)) ? 0 : LastError();
}

int Replace(THandle handle, const AnsiString &, const AnsiString &to) {
    // MoveFileExA cannot move a file that a handle sharing nothing holds, and closing the handle
    // first would let another copy of the program delete the finished file in between: the file
    // is renamed through its own handle, opened with the right to delete. The system takes the
    // new name as a path of the wide functions.
    const std::wstring name = WideFromCodePage(to);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    if (!::SetFileInformationByHandle(Handle(handle), FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())))
        return LastError();
    // What MOVEFILE_WRITE_THROUGH did for MoveFileExA: the new name on the medium before this
    // returns.
    (void)::FlushFileBuffers(Handle(handle));
    return 0;
}

int Remove(const AnsiString &path) {
    return ::DeleteFileA(path.c_str()) ? 0 : LastError();
}

int ListFolder(const AnsiString &folder, std::vector<AnsiString> &names) {
    WIN32_FIND_DATAA found;
    const HANDLE find = ::FindFirstFileA((folder + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        const int error = LastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    do {
        const AnsiString name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(find, &found));
    const int error = LastError();
    ::FindClose(find);
    return error == ERROR_NO_MORE_FILES ? 0 : error;
}

int RemoveIfAbandoned(const AnsiString &path) {
    // The writer's handle shares no deletion, so the file of a running program refuses it; the
    // handle of a program that was ended was closed by the system.
    if (::DeleteFileA(path.c_str()))
        return 0;
    const int error = LastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? 0 : error;
}

} // namespace FileSys
