/*
 * Supplies host-side implementations of the SDK's parameter-change, stream and process-data
 * interfaces for driving a plug-in in tests. ParamChanges owns ParamQueue objects and hands the
 * plug-in pointers to them; ByteStream is an in-memory IBStream whose bytes and position a test
 * can inspect or preset; Block owns sample buffers and wires a ProcessData to them. None of them
 * answers queryInterface, and none is deleted through release.
 */
#pragma once
// Small host-side stand-ins for tests: parameter-change queues, a byte stream and process buffers.
// They live on the stack of a test, so their reference counts are not used.

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstring>
#include <vector>

namespace testhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// addRef and release always return 1 and never delete, so these objects must outlive every use by
// the plug-in.
#define TESTHOST_UNCOUNTED                                                                                             \
    uint32 PLUGIN_API addRef() override {                                                                              \
        return 1;                                                                                                      \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override {                                                                             \
        return 1;                                                                                                      \
    }

class ParamQueue final : public IParamValueQueue {
public:
    struct Point {
        int32 offset;
        ParamValue value;
    };
    ParamQueue(ParamID id, std::vector<Point> points) : id(id), points(std::move(points)) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    // Out-of-range indices, negative ones included, are refused rather than read.
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        offset = points[index].offset;
        value = points[index].value;
        return kResultOk;
    }
    // Queues are read-only: the points are fixed at construction.
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kNotImplemented; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_UNCOUNTED

private:
    ParamID id;
    std::vector<Point> points;
};

class ParamChanges final : public IParameterChanges {
public:
    // One queue with a single point at offset 0.
    void add(ParamID id, ParamValue value) { queues.emplace_back(id, std::vector<ParamQueue::Point>{{0, value}}); }
    void add(ParamID id, std::vector<ParamQueue::Point> points) { queues.emplace_back(id, std::move(points)); }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        // Returns a pointer into the vector, so adding a queue after handing one out can move it.
        return index >= 0 && index < getParameterCount() ? &queues[index] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    TESTHOST_UNCOUNTED

private:
    std::vector<ParamQueue> queues;
};

// A growable byte stream; writeLimit caps how many bytes it accepts, to provoke short writes.
class ByteStream final : public IBStream {
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    std::vector<unsigned char> bytes;
    size_t position = 0;
    size_t writeLimit = static_cast<size_t>(-1);

    // Reads from position onward and stops at the end; a position past the end, for example 12 in
    // a 10-byte stream, gives 0 bytes read and still kResultOk.
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        // Negative counts read nothing.
        size_t n = numBytes > 0 ? static_cast<size_t>(numBytes) : 0;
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
        // Accepts only what keeps the total within writeLimit; with a limit of 4, 3 bytes stored
        // and 5 requested, 1 byte is written.
        n = std::min(n, writeLimit - std::min(writeLimit, bytes.size()));
        // Always appends at the end whatever position is, then moves position to the new end.
        bytes.insert(bytes.end(), static_cast<unsigned char*>(buffer), static_cast<unsigned char*>(buffer) + n);
        position = bytes.size();
        if (numBytesWritten)
            *numBytesWritten = static_cast<int32>(n);
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        // kIBSeekSet counts from 0, kIBSeekCur from position, any other mode from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? int64(position) : int64(bytes.size());
        // Only positions before the start are refused; seeking past the end is allowed and later
        // reads return nothing.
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
    TESTHOST_UNCOUNTED
};

// Buffers for one input and one output bus of `channels` channels and `frames` frames.
template <typename Sample> struct Block {
    // data and the buses point into this object's own vectors, so a copy of a Block would still
    // point at the original's buffers.
    Block(int32 channels, int32 frames)
        : in(channels, std::vector<Sample>(frames)), out(channels, std::vector<Sample>(frames)) {
        for (int32 c = 0; c < channels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
        inputBus.numChannels = outputBus.numChannels = channels;
        setChannels(inputBus, inPtr.data());
        setChannels(outputBus, outPtr.data());
        // sizeof picks 64-bit processing for double samples and 32-bit otherwise.
        data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    static void setChannels(AudioBusBuffers& bus, Sample** channels) {
        // if constexpr keeps the assignment to the buffer member of the other sample width from
        // being compiled.
        if constexpr (sizeof(Sample) == 8)
            bus.channelBuffers64 = channels;
        else
            bus.channelBuffers32 = channels;
    }

    std::vector<std::vector<Sample>> in, out;
    std::vector<Sample*> inPtr, outPtr;
    AudioBusBuffers inputBus, outputBus;
    ProcessData data;
};

} // namespace testhost
