#pragma once
// The buffers and ProcessData of one block with one input and one output bus.

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <vector>

namespace norvel::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Buffers for one input and one output bus of `channels` channels and `frames` frames.
template <typename Sample> struct Block {
    Block(int32 channels, int32 frames)
        : in(channels, std::vector<Sample>(frames)), out(channels, std::vector<Sample>(frames)) {
        for (int32 c = 0; c < channels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
        inputBus.numChannels = outputBus.numChannels = channels;
        setChannels(inputBus, inPtr.data());
        setChannels(outputBus, outPtr.data());
        data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    static void setChannels(AudioBusBuffers& bus, Sample** channels) {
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

} // namespace norvel::host
