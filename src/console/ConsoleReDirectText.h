// What the runner backends share: what a child wrote is kept byte for byte, except that zero
// bytes are dropped (they would end the text early wherever it is shown as a C string); and
// whether the program has asked for the running child to be ended.
#pragma once

#include "rtl/AnsiStrings.h"

#include <cstddef>

// Removes every zero byte of `text` at or after byte `from`; the other bytes keep their order.
void RemoveZeroBytesFrom(AnsiString &text, std::size_t from);

// What the cancellation set by SetRunCancellation answers now (false when none is set).
bool RunCancelled();
