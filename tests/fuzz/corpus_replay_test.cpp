// Replays the fuzzer's seed corpus as a regression test.

#include "component_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(FuzzCorpus, EveryInputRunsCleanly) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VARNTESK_FUZZ_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes; the empty braces make the default end-of-stream
        // iterator that ends the range.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
        fuzzComponent(bytes.data(), bytes.size());
        ++replayed;
    }
    // Fails when the corpus folder holds no files, since the loop would then pass having run
    // nothing.
    EXPECT_GT(replayed, 0);
}
