// Ownership of one POSIX file descriptor.
#pragma once

#include "rtl/UniqueResource.h"

#include <unistd.h>

struct TFdTraits {
    using Type = int;
    // -1 stands for no descriptor; Valid rejects it, since every open descriptor is zero or more.
    static int Empty() { return -1; }
    static bool Valid(int fd) { return fd >= 0; }
    // False when close fails, with errno telling why.
    static bool Close(int fd) { return ::close(fd) == 0; }
};

using UniqueFd = TUniqueResource<TFdTraits>;
