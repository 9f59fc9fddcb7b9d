// The process's current directory in tests: put back however a test leaves it, and the check
// that a refused change raises the I/O error of the expected code and leaves it where it was.
#pragma once

#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <initializer_list>

class CwdGuard {
public:
    CwdGuard() : FSaved(GetCurrentDir()) {}
    ~CwdGuard() {
        try {
            ChDir(FSaved);
        } catch (const Exception &e) {
            ADD_FAILURE() << "cannot go back to " << FSaved << ": " << e.Message();
        }
    }
    CwdGuard(const CwdGuard &) = delete;
    CwdGuard &operator=(const CwdGuard &) = delete;

private:
    AnsiString FSaved;
};

// A directory change the system refuses: the error code it must carry and the message shown.
struct TRefusedChDir {
    AnsiString path;
    int code;
    AnsiString message;
};

inline void ExpectChDirRefused(std::initializer_list<TRefusedChDir> cases) {
    const AnsiString before = GetCurrentDir();
    for (const TRefusedChDir &c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ChDir(c.path);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(GetCurrentDir(), before);
    }
}
