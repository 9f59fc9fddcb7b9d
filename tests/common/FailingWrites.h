// A disk that fills up, for the tests of whole-file writes: once `limit` bytes have gone to the
// system in all, writes fail with `error` (ENOSPC as a full disk gives). With `once`, only the
// first write after the limit fails and the later ones go through, as when space is freed at
// once; otherwise every later write fails. For the lifetime of the object.
#pragma once

#include "rtl/FileStreams.h"
#include "rtl/FileSys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

class TFailingWrites {
public:
    TFailingWrites(std::size_t limit, int error, bool once = false) {
        SetFileWriteFuncForTesting([this, limit, error, once](std::intptr_t handle,
                                                              const char *data, std::size_t size,
                                                              std::size_t &written) {
            if (FDone >= limit && !(once && FFailed)) {
                FFailed = true;
                return error;
            }
            if (!FFailed)
                size = std::min(size, limit - FDone);
            const int result = FileSys::Write(handle, data, size, written);
            FDone += written;
            return result;
        });
    }
    ~TFailingWrites() { SetFileWriteFuncForTesting(nullptr); }
    TFailingWrites(const TFailingWrites &) = delete;
    TFailingWrites &operator=(const TFailingWrites &) = delete;

private:
    std::size_t FDone = 0;
    bool FFailed = false;
};
