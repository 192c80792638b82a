/*
 * Serializes the ten parameter values to the state format and parses them back. The layout is a
 * 12-byte header of magic, version 1 and count 10, then ten 12-byte entries of ID and value bits,
 * all little-endian, which makes kStateSize 132 bytes. encodeState writes the entries in the
 * caller's order. decodeState accepts any order but refuses a short stream, a wrong header, an
 * unknown or repeated ID, or a value outside [0, 1].
 */
#include "random_host_model.h"

#include <cstdint>
#include <cstring>

namespace randomhost {

namespace {

constexpr std::uint32_t kMagic = 0x4B543534; // "KT54"

void put(std::vector<unsigned char>& bytes, std::uint64_t bits, int size) {
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// Reads size bytes at `at`, low byte first; decodeState checks the length before any read.
std::uint64_t get(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint64_t bits = 0;
    for (int i = 0; i < size; ++i)
        bits |= std::uint64_t(bytes[at + i]) << (8 * i);
    return bits;
}

} // namespace

std::vector<unsigned char> encodeState(const Values& values, const std::array<int, kSlots>& order) {
    std::vector<unsigned char> bytes;
    put(bytes, kMagic, 4);
    put(bytes, 1, 4);
    put(bytes, kSlots, 4);
    for (int slot : order) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[slot], 8);
        put(bytes, kIds[slot], 4);
        put(bytes, bits, 8);
    }
    return bytes;
}

std::optional<Values> decodeState(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < kStateSize || get(bytes, 0, 4) != kMagic || get(bytes, 4, 4) != 1 || get(bytes, 8, 4) != kSlots)
        return std::nullopt;
    Values values{};
    std::array<bool, kSlots> seen{};
    for (std::size_t entry = 12; entry < kStateSize; entry += 12) {
        const int slot = slotOf(static_cast<ParamID>(get(bytes, entry, 4)));
        const std::uint64_t bits = get(bytes, entry + 4, 8);
        double value;
        std::memcpy(&value, &bits, 8);
        // NaN fails both comparisons, so the negated test refuses it along with out-of-range
        // values.
        if (slot < 0 || seen[slot] || !(value >= 0.0 && value <= 1.0))
            return std::nullopt;
        seen[slot] = true;
        values[slot] = value;
    }
    return values;
}

} // namespace randomhost
