// Whole-file reads and writes on POSIX descriptors.
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"
#include "rtl/posix/UniqueFd.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

AnsiString ReadFileBytes(const AnsiString &fileName) {
    UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw EFOpenError(fileName);
    AnsiString content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n == 0)
            return content;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A folder opens but cannot be read: to the caller it is a file that does not open.
            throw EFOpenError(fileName);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

void WriteFileBytes(const AnsiString &fileName, const AnsiString &bytes) {
    UniqueFd fd(::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        throw EFCreateError(fileName);
    // One write call takes the whole text unless the system stops it short (a full disk); the
    // loop only carries on after a partial write, which the next call then reports.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError();
        done += static_cast<std::size_t>(n);
    }
    // A delayed write error (a full network disk) shows up only when the file is closed.
    if (!fd.Close())
        throw EWriteError();
}
