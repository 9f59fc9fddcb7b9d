// The bytes the runner's test child writes when asked for a size: different at every place,
// with a line break now and then, so that a block lost, doubled or moved shows.
#pragma once

#include <cstddef>
#include <string>

inline std::string ChildPattern(std::size_t from, std::size_t size, char seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = (from + i) % 61 == 60 ? '\n' : static_cast<char>(seed + (from + i) % 23);
    return text;
}
