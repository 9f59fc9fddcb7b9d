// Tests of permissions need a process that permissions apply to. The tests may run as root, whose
// capabilities pass over every permission bit; this takes those capabilities out of the
// process's effective set for the lifetime of the object (they stay permitted and come back at
// its end). For any other user it does nothing, as the bits already apply.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

class TWithoutFileOverride {
public:
    TWithoutFileOverride() {
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, FSaved) != 0)
            throw std::runtime_error("capget failed");
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        if (::syscall(SYS_capset, &header, reduced) != 0)
            throw std::runtime_error("capset failed");
        FActive = true;
    }
    ~TWithoutFileOverride() {
        if (!FActive)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, FSaved);
    }
    TWithoutFileOverride(const TWithoutFileOverride &) = delete;
    TWithoutFileOverride &operator=(const TWithoutFileOverride &) = delete;

private:
    __user_cap_data_struct FSaved[2] = {};
    bool FActive = false;
};
