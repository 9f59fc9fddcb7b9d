// Whole-file reads and writes, and the safe replacement of a file, on the system's file
// operations (FileSys.h). The same steps for every build; only the calls differ.
#include "FileStreams.h"

#include "FileSys.h"
#include "SysUtils.h"

#include <algorithm>
#include <vector>

using FileSys::NoHandle;
using FileSys::THandle;

namespace {

TFileWriteFunc &WriteFunc() {
    static TFileWriteFunc write;
    return write;
}

TBeforeReplaceFunc &BeforeReplace() {
    static TBeforeReplaceFunc hook;
    return hook;
}

// One open file, closed on every way out.
class TOpenFile {
public:
    TOpenFile() = default;
    ~TOpenFile() { Close(); }
    TOpenFile(const TOpenFile &) = delete;
    TOpenFile &operator=(const TOpenFile &) = delete;

    // Closes now and gives the system's answer; closing a closed file is no failure.
    int Close() {
        const THandle handle = Handle;
        Handle = NoHandle;
        return handle == NoHandle ? 0 : FileSys::Close(handle);
    }

    THandle Handle = NoHandle;
};

// The new file written beside the one it will replace: deleted on every way out unless it has
// taken the old file's place.
class TTempFile {
public:
    TTempFile() = default;
    ~TTempFile() {
        File.Close();
        if (!Path.empty() && !FInPlace)
            FileSys::Remove(Path);
    }
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;

    // Its name is the old file's now: nothing is left to delete.
    void Renamed() { FInPlace = true; }

    TOpenFile File;
    AnsiString Path;

private:
    bool FInPlace = false;
};

// Writes all of `bytes`; a write that takes nothing without saying why is a full disk, whose
// reason the system did not give (0).
int WriteAll(THandle handle, const AnsiString &bytes) {
    const TFileWriteFunc &hook = WriteFunc();
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t written = 0;
        const char *data = bytes.data() + done;
        const std::size_t size = bytes.size() - done;
        const int error =
            hook ? hook(handle, data, size, written) : FileSys::Write(handle, data, size, written);
        if (error != 0)
            return error;
        if (written == 0)
            return -1;
        done += written;
    }
    return 0;
}

// The reason to keep with an error: the system's number, or none.
unsigned Reason(int error) {
    return error > 0 ? static_cast<unsigned>(error) : 0;
}

// Puts `bytes` into an open file from its start, cuts it to their length and flushes it.
int OverwriteFrom(TOpenFile &file, const AnsiString &bytes) {
    int error = WriteAll(file.Handle, bytes);
    if (error == 0)
        error = FileSys::Truncate(file.Handle, bytes.size());
    if (error == 0)
        error = FileSys::Flush(file.Handle);
    const int closeError = file.Close();
    return error != 0 ? error : closeError;
}

// The whole content of a file, opened by `open` (FileSys::OpenRead or the like).
AnsiString ReadBytesOpenedBy(const AnsiString &fileName,
                             int (*open)(const AnsiString &, FileSys::THandle &)) {
    TOpenFile file;
    if (const int error = open(fileName, file.Handle))
        throw EFOpenError(fileName, Reason(error));
    // Read straight into the result: room for the whole file at once (and one byte more, to
    // see its end without growing), doubled only when the file grows meanwhile.
    std::uint64_t length = 0;
    if (const int error = FileSys::Size(file.Handle, length))
        throw EFOpenError(fileName, Reason(error));
    AnsiString content(static_cast<std::size_t>(length) + 65536, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == content.size())
            content.resize(content.size() * 2);
        std::size_t got = 0;
        // A folder opens but cannot be read: to the caller it is a file that does not open.
        if (const int error = FileSys::Read(file.Handle, content.data() + size,
                                            content.size() - size, got))
            throw EFOpenError(fileName, Reason(error));
        if (got == 0)
            break;
        size += got;
    }
    content.resize(size);
    return content;
}

// The last way, for a file whose folder takes no new file: written where it stands. What a
// killed process leaves cannot be helped here, but a failed write gives the file back its old
// content, which fits the space the file already had.
void WriteInPlace(const AnsiString &target, TOpenFile &file, const AnsiString &bytes) {
    AnsiString old;
    bool haveOld = true;
    try {
        // Read beside the handle this write holds (`file`), which any other reader's share
        // mode would refuse.
        old = ReadBytesOpenedBy(target, FileSys::OpenReadBesideOwnWriter);
    } catch (const EStreamError &) {
        haveOld = false;
    }
    const int error = OverwriteFrom(file, bytes);
    if (error == 0)
        return;
    if (haveOld) {
        TOpenFile again;
        if (FileSys::OpenInPlace(target, again.Handle) == 0)
            OverwriteFrom(again, old);
    }
    throw EWriteError(Reason(error));
}

// A device or pipe is written as it is: it cannot be replaced, and has no length to set.
void WriteDevice(const AnsiString &fileName, const AnsiString &target, const AnsiString &bytes) {
    TOpenFile file;
    if (const int error = FileSys::OpenInPlace(target, file.Handle))
        throw EFCreateError(fileName, Reason(error));
    if (const int error = WriteAll(file.Handle, bytes))
        throw EWriteError(Reason(error));
    if (const int error = file.Close())
        throw EWriteError(Reason(error));
}

} // namespace

void SetFileWriteFuncForTesting(TFileWriteFunc write) {
    WriteFunc() = std::move(write);
}

void SetBeforeReplaceForTesting(TBeforeReplaceFunc hook) {
    BeforeReplace() = std::move(hook);
}

AnsiString ReadFileBytes(const AnsiString &fileName) {
    return ReadBytesOpenedBy(fileName, FileSys::OpenRead);
}

void WriteFileBytes(const AnsiString &fileName, const AnsiString &bytes, TNewFileAccess access) {
    AnsiString target;
    if (const int error = FileSys::FollowLinks(fileName, target))
        throw EFCreateError(fileName, Reason(error));
    FileSys::TFileKind kind = FileSys::fkMissing;
    if (const int error = FileSys::Kind(target, kind))
        throw EFCreateError(fileName, Reason(error));
    if (kind == FileSys::fkDevice) {
        WriteDevice(fileName, target, bytes);
        return;
    }

    // A file that may not be written (write-protected, held by another program) is refused as
    // it would be by opening it, even where its folder would let a new file take its place.
    TOpenFile existing;
    if (kind == FileSys::fkFile) {
        if (const int error = FileSys::OpenInPlace(target, existing.Handle))
            throw EFCreateError(fileName, Reason(error));
    }

    TTempFile temp;
    // The new file starts private when it will take over an existing file's permissions, so
    // that nobody else can open it before they are set.
    const bool startPrivate = kind != FileSys::fkMissing || access == nfPrivate;
    if (const int error =
            FileSys::CreateTempBeside(target, startPrivate, temp.File.Handle, temp.Path)) {
        temp.Path.clear();
        if (kind != FileSys::fkFile)
            throw EFCreateError(fileName, Reason(error));
        WriteInPlace(target, existing, bytes);
        return;
    }
    existing.Close();

    if (kind == FileSys::fkFile) {
        if (const int error = FileSys::CopyPermissions(target, temp.File.Handle))
            throw EFCreateError(fileName, Reason(error));
    }
    if (const int error = WriteAll(temp.File.Handle, bytes))
        throw EWriteError(Reason(error));
    if (const int error = FileSys::Flush(temp.File.Handle))
        throw EWriteError(Reason(error));
    // A file written without a name gets one only now, for the rename.
    if (const int error = FileSys::NameTemp(temp.File.Handle, target, temp.Path))
        throw EFCreateError(fileName, Reason(error));
    if (BeforeReplace())
        BeforeReplace()(temp.Path);
    // Renamed while still held: another copy of the program starting at this moment sees the
    // file in use and leaves it. A folder of that name refuses to be replaced here, with the
    // system's own reason.
    if (const int error = FileSys::Replace(temp.File.Handle, temp.Path, target))
        throw EFCreateError(fileName, Reason(error));
    temp.Renamed();
    // Everything was put on the medium by the flush, and the file is in its place: what the
    // close might still say changes nothing of it.
    temp.File.Close();
}

void RemoveAbandonedTemps(const AnsiString &fileName) {
    // Only names of exactly the form CreateTempBeside gives: whatever else lies beside the file
    // is the user's.
    const AnsiString folder = ExtractFilePath(fileName);
    const AnsiString name = ExtractFileName(fileName);
    std::vector<AnsiString> names;
    if (FileSys::ListFolder(folder.empty() ? AnsiString(".") + PathDelim() : folder, names) != 0)
        return;
    for (const AnsiString &entry : names)
        if (FileSys::IsTempName(entry, name))
            FileSys::RemoveIfAbandoned(folder + entry);
}

namespace FileSys {

namespace {

const char kTempMark[] = ".quellun-temp-";
const char kTempLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kTempUniqueLength = 8;
static_assert(kTempNameExtra == 1 + (sizeof kTempMark - 1) + kTempUniqueLength);

} // namespace

AnsiString TempName(const AnsiString &name, std::uint64_t seed) {
    AnsiString result = "." + name + kTempMark;
    // Small letters only: on a file system that ignores case, two names never differ by it alone.
    for (std::size_t i = 0; i < kTempUniqueLength; ++i) {
        seed ^= seed >> 29;
        seed *= 0xBF58476D1CE4E5B9ull;
        seed ^= seed >> 32;
        result += kTempLetters[seed % (sizeof kTempLetters - 1)];
    }
    return result;
}

bool IsTempName(const AnsiString &entry, const AnsiString &name) {
    const AnsiString prefix = "." + name + kTempMark;
    return entry.size() == prefix.size() + kTempUniqueLength &&
           entry.compare(0, prefix.size(), prefix) == 0 &&
           entry.find_first_not_of(kTempLetters, prefix.size()) == AnsiString::npos;
}

} // namespace FileSys
