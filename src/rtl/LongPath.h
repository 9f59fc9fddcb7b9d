// The walk that turns a full Windows-style path ("C:\dir\file") into the names as stored on
// disk, written against a find-first function so that it can run on any system.
#pragma once

#include "AnsiStrings.h"

#include <functional>
#include <optional>

// Looks up one path (without trailing "\") and gives the stored name of its last component, or
// nothing when it does not exist.
using TFindFirstFunc = std::function<std::optional<AnsiString>(const AnsiString &path)>;

// Steps 2 to 5 of the long-path walk on an already expanded full path: a path without a drive
// letter comes back unchanged; otherwise each component is replaced by its stored name until the
// first one that is not found, from which the rest is kept as it stands. Components are
// separated by "\", searched character-wise.
AnsiString LongPathWalk(const AnsiString &fullPath, const TFindFirstFunc &findFirst,
                        TCodePageKind kind = SystemCodePageKind());
