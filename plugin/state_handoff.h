#pragma once
// Hands a complete set of loaded parameter values from the user-interface thread to the audio thread
// without locks: the writer brackets its stores with a sequence counter (odd while writing), and the
// reader takes a set only when it sees the same even count before and after reading. A reader that
// meets a set being written simply leaves it for its next call, so it never waits.

#include "plugin/parameters.h"

#include <atomic>
#include <cstdint>

namespace kt514::vst3 {

// The audio thread never takes a lock, not even one hidden inside an atomic.
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);

class StateHandoff {
public:
    using Values = std::array<double, kParameterCount>;

    // User-interface thread only (one writer).
    void publish_ui(const Values& values) noexcept {
        sequence_.fetch_add(1); // odd: writing
        for (int i = 0; i < kParameterCount; ++i)
            values_[i].store(values[i], std::memory_order_relaxed);
        sequence_.fetch_add(1); // even: complete
    }

    // Audio thread only (one reader). True when a set newer than the last one taken was copied to out.
    bool take_rt(Values& out) noexcept {
        const std::uint64_t before = sequence_.load(std::memory_order_acquire);
        if (before == taken_ || (before & 1u) != 0)
            return false;
        // Acquire loads keep the second look at the counter after them.
        for (int i = 0; i < kParameterCount; ++i)
            out[i] = values_[i].load(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) != before)
            return false;
        taken_ = before;
        return true;
    }

private:
    std::atomic<std::uint64_t> sequence_{0};
    std::array<std::atomic<double>, kParameterCount> values_{};
    std::uint64_t taken_ = 0;
};

} // namespace kt514::vst3
