// Fonts as the forms name them: a face name and a character height in pixels. The backend maps
// a face that is not installed to one that is (see the Qt backend's font mapping).
#pragma once

#include "rtl/AnsiStrings.h"

struct TFont {
    AnsiString Name;
    int Height = 0; // character height in pixels; 0 keeps the toolkit's size
};

inline bool operator==(const TFont &a, const TFont &b) {
    return a.Name == b.Name && a.Height == b.Height;
}
