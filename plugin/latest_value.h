#pragma once
// The newest value one thread publishes for others, without locks and without waiting: a sequence counter
// that is odd while the writer stores, around the value kept as atomic 64-bit words. A reader copies the
// words and keeps the copy only when it saw the same even count before and after; a reader that meets a
// write in progress fails this time and tries again later, never waiting for the writer.
//
// Memory order, for every architecture (ARM64 included, where stores and loads may pass each other):
// - The writer's odd store comes first in its program order and every word store is a release, so the odd
//   count is visible to any reader that sees even one new word (acquire loads of the words).
// - The reader's second look at the counter follows acquire loads of the words, so it cannot move before
//   them; seeing a new word therefore shows an odd or newer count, and the copy is refused.
// - The writer's final even store is a release and the reader's first look an acquire, so a reader that
//   starts on that count sees every word of that value.
// No fences are used: every shared access is an atomic operation, so the sanitizers see no race.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kt514::vst3 {

// Either thread may be the audio thread, which never takes a lock, not even one hidden inside an atomic.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

template <typename T> class LatestValue {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    // Version 0, readable at once.
    explicit LatestValue(const T& initial = T{}) noexcept { storeWords(initial); }

    // The one writing thread only.
    void publish(const T& value) noexcept {
        const std::uint64_t count = sequence.load(std::memory_order_relaxed);
        sequence.store(count + 1, std::memory_order_relaxed); // odd: writing
        storeWords(value);
        sequence.store(count + 2, std::memory_order_release); // even: complete
    }

    // Any reading thread: true when a complete value was copied to out, with its version (even; each
    // publish adds 2). False, with out untouched, when a write was in progress.
    bool read(T& out, std::uint64_t& version) const noexcept {
        const std::uint64_t before = sequence.load(std::memory_order_acquire);
        if (before & 1u)
            return false;
        Words copy;
        for (std::size_t i = 0; i < copy.size(); ++i)
            copy[i] = words[i].load(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) != before)
            return false;
        std::memcpy(static_cast<void*>(&out), copy.data(), sizeof(T));
        version = before;
        return true;
    }

    // The latest version started: a cheap look for whether anything new has come since a read.
    std::uint64_t version() const noexcept { return sequence.load(std::memory_order_relaxed); }

private:
    using Words = std::array<std::uint64_t, (sizeof(T) + 7) / 8>;

    void storeWords(const T& value) noexcept {
        Words copy{};
        std::memcpy(copy.data(), &value, sizeof(T));
        for (std::size_t i = 0; i < copy.size(); ++i)
            words[i].store(copy[i], std::memory_order_release);
    }

    std::atomic<std::uint64_t> sequence{0};
    std::array<std::atomic<std::uint64_t>, std::tuple_size_v<Words>> words{};
};

} // namespace kt514::vst3
