// The look of a stretch of text in the output view: its colours and type face, as a program's
// colour sequences ask for them. Shared by the text filter that reads those sequences and the
// view that draws them; neither knows the other.
#pragma once

#include <cstddef>
#include <cstdint>

// One look. A colour is 0xRRGGBB, or one of the view's own two colours (its text and its
// background), so that a look follows the view's colours and an inverse of the plain look
// reads as the view's colours swapped.
struct TTextStyle {
    static constexpr std::int32_t kViewText = -1;
    static constexpr std::int32_t kViewBack = -2;

    std::int32_t Fore = kViewText;
    std::int32_t Back = kViewBack;
    bool Bold = false;
    // Drawn in a colour halfway between the text's and the background's.
    bool Faint = false;
    bool Italic = false;
    bool Underline = false;

    bool operator==(const TTextStyle &) const = default;
};

// Bytes [Start, Start + Length) of a text drawn in the view's style number `Style`.
struct TStyleRun {
    std::size_t Start = 0;
    std::size_t Length = 0;
    int Style = 0;
};
