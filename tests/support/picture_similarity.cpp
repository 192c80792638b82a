/*
 * Scores how alike two pictures of the same size are, working in square tiles. Each pixel must
 * find a near colour within the 3x3 neighbourhood of the other picture, checked in both
 * directions. Hits are summed for the whole picture and divided per tile, and the result carries
 * the overall fraction and the lowest tile fraction.
 */
#include "support/picture_similarity.h"

#include <algorithm>
#include <cstdlib>

namespace norvel::test {

namespace {

// Compares only the three low bytes (shifts 0, 8 and 16), so the top byte never affects a match; a
// channel difference of exactly 24 still passes.
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 24)
            return false;
    return true;
}

} // namespace

Similarity pictureSimilarity(const std::uint32_t* a, const std::uint32_t* b, int width, int height, int tile) {
    const auto foundNear = [&](const std::uint32_t* in, std::uint32_t p, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < width && ny < height && near(p, in[ny * width + nx]))
                    return true;
            }
        return false;
    };
    // Both directions must hold: a pixel present only in b fails the second check even when a's
    // pixel finds a partner in b.
    const auto matches = [&](int x, int y) {
        return foundNear(b, a[y * width + x], x, y) && foundNear(a, b[y * width + x], x, y);
    };
    long total = 0;
    // Starts at 1.0 so that min can only lower it. Edge tiles hold only the pixels left over:
    // width 100 with tile 40 gives a last column of tiles 20 wide, each judged by its own count.
    double worstTile = 1.0;
    for (int ty = 0; ty < height; ty += tile)
        for (int tx = 0; tx < width; tx += tile) {
            int hits = 0, count = 0;
            for (int y = ty; y < std::min(ty + tile, height); ++y)
                for (int x = tx; x < std::min(tx + tile, width); ++x, ++count)
                    hits += matches(x, y);
            total += hits;
            worstTile = std::min(worstTile, static_cast<double>(hits) / count);
        }
    return {static_cast<double>(total) / (static_cast<double>(width) * height), worstTile};
}

} // namespace norvel::test
