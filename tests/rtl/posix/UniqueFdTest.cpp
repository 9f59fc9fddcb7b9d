// Ownership of real file descriptors: each is closed exactly once, on every path that gives it
// up, and never one that was handed over.
#include "rtl/posix/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace {

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Two fresh descriptors of a pipe.
std::pair<int, int> Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    return {fds[0], fds[1]};
}

TEST(UniqueFd, ClosesExactlyWhatItOwns) {
    struct Case {
        const char *what;
        // Acts on the two descriptors; answers which of them must still be open once every
        // owner is gone (the test closes those itself).
        std::function<std::pair<bool, bool>(int, int)> act;
    };
    const Case cases[] = {
        {"goes out of scope",
         [](int a, [[maybe_unused]] int b) {
             { UniqueFd x(a); }
             return std::pair{false, true};
         }},
        {"reset to another",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a);
             x.Reset(b);
             EXPECT_FALSE(IsOpen(a));
             EXPECT_EQ(x.Get(), b);
             return std::pair{false, false};
         }},
        {"released: not closed",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a);
             EXPECT_EQ(x.Release(), a);
             EXPECT_FALSE(x.Valid());
             return std::pair{true, true};
         }},
        {"closed by hand, then goes out of scope",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a);
             EXPECT_TRUE(x.Close());
             EXPECT_FALSE(x.Valid());
             EXPECT_FALSE(x.Close()); // nothing left to close
             return std::pair{false, true};
         }},
        {"moved into another: closed once, by the new owner",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a);
             {
                 UniqueFd y(std::move(x));
                 EXPECT_FALSE(x.Valid());
                 EXPECT_TRUE(IsOpen(a));
             }
             EXPECT_FALSE(IsOpen(a));
             return std::pair{false, true};
         }},
        {"assigned over: the old one closed",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a), y(b);
             x = std::move(y);
             EXPECT_FALSE(IsOpen(a));
             EXPECT_EQ(x.Get(), b);
             return std::pair{false, false};
         }},
        {"assigned to itself: kept",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a);
             UniqueFd &same = x;
             x = std::move(same);
             EXPECT_EQ(x.Get(), a);
             return std::pair{false, true}; // closed as x goes
         }},
        {"receives a new one: the old one closed first",
         [](int a, [[maybe_unused]] int b) {
             UniqueFd x(a);
             *x.Receive() = b;
             EXPECT_FALSE(IsOpen(a));
             EXPECT_EQ(x.Get(), b);
             return std::pair{false, false};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [a, b] = Pipe();
        const auto [aOpen, bOpen] = c.act(a, b);
        EXPECT_EQ(IsOpen(a), aOpen);
        EXPECT_EQ(IsOpen(b), bOpen);
        for (int fd : {a, b})
            if (IsOpen(fd))
                ::close(fd);
    }
}

} // namespace
