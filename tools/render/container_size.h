#pragma once
// Which container can hold a render of a given size. WAV and AIFF headers count bytes in 32 bits, so their
// data must stay below 4 GiB; WAV continues as RF64 beyond that, AIFF cannot. FLAC has no such limit.

#include <sndfile.h>

#include <cstdint>
#include <optional>

namespace norvel::render {

// Room left for the header's chunks (format, fact, peak), far more than they take.
constexpr std::uint64_t kHeaderAllowance = 1 << 16;
constexpr std::uint64_t kLargest32BitFile = 0xFFFFFFFFu;

// The container to open for `dataBytes` of samples (none: a length not known in advance, such as a pipe's):
// SF_FORMAT_RF64 in place of WAV when the data does not fit. A length not known is written in the container
// asked for, which keeps a plain WAV plain (libsndfile's RF64 closes a small file as extensible WAV with extra
// chunks); the writer stops it at the limit (dataFits). Nothing when the container cannot hold the data.
inline std::optional<int> containerForSize(int container, std::optional<std::uint64_t> dataBytes) {
    const bool fits = !dataBytes || *dataBytes <= kLargest32BitFile - kHeaderAllowance;
    if (fits || container == SF_FORMAT_FLAC)
        return container;
    if (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX)
        return SF_FORMAT_RF64;
    return std::nullopt;
}

// Whether a 32-bit container still holds `dataBytes` of samples.
inline bool dataFits(int container, std::uint64_t dataBytes) {
    return container == SF_FORMAT_FLAC || container == SF_FORMAT_RF64 ||
           dataBytes <= kLargest32BitFile - kHeaderAllowance;
}

} // namespace norvel::render
