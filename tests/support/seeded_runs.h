#pragma once
// Seeded random runs for the generators of test cases: a random source that gives the same sequence on every
// platform, and which seeds a run takes, from the environment for local soak runs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace norvel::test {

// Reproducible on every platform: SplitMix64.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(double p) { return unit() < p; }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::uint64_t state;
};

// Which seeds a run takes: first to last, or from first on until `seconds` have passed when that is
// positive. The environment may name the seeds ("5000-9000" or one seed) or a time in seconds.
struct Plan {
    std::uint64_t first, last;
    double seconds;
};
inline Plan planFromEnvironment(std::uint64_t sequences, const char* seedsVariable, const char* secondsVariable) {
    Plan plan{1, sequences, 0};
    if (const char* seeds = std::getenv(seedsVariable)) {
        char* end = nullptr;
        plan.first = plan.last = std::strtoull(seeds, &end, 10);
        if (*end == '-')
            plan.last = std::strtoull(end + 1, nullptr, 10);
    }
    if (const char* seconds = std::getenv(secondsVariable)) {
        plan.seconds = std::atof(seconds);
        plan.last = ~std::uint64_t(0);
    }
    return plan;
}

} // namespace norvel::test
