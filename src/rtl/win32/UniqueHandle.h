// Ownership of one Win32 kernel handle: closed exactly once, when its owner goes away or is given
// another, so no path out of a file operation or the runner (return or exception) leaks one.
#pragma once

#include <windows.h>

#include <utility>

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : FHandle(handle) {}
    UniqueHandle(UniqueHandle &&other) noexcept : FHandle(other.Release()) {}
    UniqueHandle &operator=(UniqueHandle &&other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    ~UniqueHandle() { Reset(); }

    HANDLE Get() const { return FHandle; }
    // The functions that open handles answer a failure with either of two values.
    bool Valid() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
    // Where a function hands the new handle back through a pointer.
    HANDLE *Receive() {
        Reset();
        return &FHandle;
    }
    // Gives up ownership without closing.
    HANDLE Release() { return std::exchange(FHandle, nullptr); }
    // Closes now and tells whether the system took it; the handle is gone either way.
    bool Close() {
        const HANDLE handle = Release();
        return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::CloseHandle(handle);
    }
    // Closes the handle held (if any) and takes `handle` instead.
    void Reset(HANDLE handle = nullptr) {
        if (Valid())
            ::CloseHandle(FHandle);
        FHandle = handle;
    }

private:
    HANDLE FHandle = nullptr;
};
