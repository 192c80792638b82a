/*
 * An in-memory IBStream. Reads move a position through a byte vector. Writes always append at the
 * end and move the position there. Seek may place the position anywhere from zero up, even past
 * the end, and a read from there gives zero bytes rather than failing. queryInterface offers no
 * interfaces.
 */
#pragma once
// A byte stream in memory, as hosts hand one to getState and setState.

#include "host/uncounted.h"

#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace norvel::host {

using namespace Steinberg;

// A growable byte stream; writeLimit caps how many bytes it accepts, to provoke short writes.
class ByteStream final : public IBStream {
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    std::vector<unsigned char> bytes;
    size_t position = 0;
    // The largest size_t leaves writes uncapped. A smaller value caps the total size: with a limit
    // of 10 and 8 bytes stored, a 5-byte write takes 2.
    size_t writeLimit = static_cast<size_t>(-1);

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        size_t n = numBytes > 0 ? static_cast<size_t>(numBytes) : 0;
        // The inner min keeps the subtraction from wrapping when seek has left the position past
        // the end; n then becomes 0.
        n = std::min(n, bytes.size() - std::min(position, bytes.size()));
        if (n)
            std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead)
            *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
        size_t n = numBytes > 0 ? static_cast<size_t>(numBytes) : 0;
        // The room left under the cap. The inner min gives zero when the stream already holds
        // writeLimit bytes or more, for example from the constructor.
        n = std::min(n, writeLimit - std::min(writeLimit, bytes.size()));
        bytes.insert(bytes.end(), static_cast<unsigned char*>(buffer), static_cast<unsigned char*>(buffer) + n);
        // Writes ignore the position and append, so a seek before a write has no effect on where
        // the bytes land.
        position = bytes.size();
        if (numBytesWritten)
            *numBytesWritten = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        // Any mode other than set or cur counts from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(position) : int64(bytes.size());
        if (base + pos < 0)
            return kInvalidArgument;
        position = static_cast<size_t>(base + pos);
        if (result)
            *result = static_cast<int64>(position);
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        if (pos)
            *pos = static_cast<int64>(position);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED
};

} // namespace norvel::host
