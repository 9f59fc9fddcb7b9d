// Ownership of one POSIX file descriptor: closed exactly once, when its owner goes away or is
// given another, so no path out of a file operation or the runner (return or exception) can
// leak a descriptor.
#pragma once

#include <unistd.h>

#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : FFd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : FFd(other.Release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Gives up ownership without closing.
    int Release() { return std::exchange(FFd, -1); }
    // Closes now and tells whether the system took it: a delayed write error (a full network
    // disk) shows only here. The descriptor is gone either way.
    bool Close() { return ::close(Release()) == 0; }
    // Closes the descriptor held (if any) and takes `fd` instead.
    void Reset(int fd = -1) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd = -1;
};
