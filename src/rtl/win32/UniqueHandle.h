// Ownership of one Win32 kernel handle.
#pragma once

#include "rtl/UniqueResource.h"

#include <windows.h>

struct THandleTraits {
    using Type = HANDLE;
    static HANDLE Empty() { return nullptr; }
    // The functions that open handles answer a failure with either of two values.
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static bool Close(HANDLE handle) { return ::CloseHandle(handle) != FALSE; }
};

using UniqueHandle = TUniqueResource<THandleTraits>;
