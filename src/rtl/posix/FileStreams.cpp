// POSIX file writing for WriteFileBytes.
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void WriteFileBytes(const AnsiString &fileName, const AnsiString &bytes) {
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(fileName);
    std::size_t done = 0;
    bool failed = false;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = true;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && !failed)
        failed = true;
    if (failed)
        throw EWriteError();
}
