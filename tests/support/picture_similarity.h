#pragma once
// How alike two renderings of one picture by different graphics libraries are. A pixel matches when
// each of red, green and blue is within 24/255 of the other picture's pixel at the same place or one
// pixel away, both ways (so ink missing from either picture counts): anti-aliasing and a stroke a
// pixel wider or further over pass, a missing, misplaced or miscoloured element does not.

#include <cstdint>

namespace norvel::test {

struct Similarity {
    double overall;   // fraction of matching pixels
    double worstTile; // the same in the worst square tile, where a local fault shows
};

// Two pictures of width x height pixels, 0x..RRGGBB words, rows top first.
Similarity pictureSimilarity(const std::uint32_t* a, const std::uint32_t* b, int width, int height, int tile = 40);

} // namespace norvel::test
