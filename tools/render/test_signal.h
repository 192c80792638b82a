#pragma once
// Four seconds of stereo material that shows the effect at once: a decaying drum-like hit with a falling
// pitch and a noisy attack every half second, and from the first second on a sustained tone beneath them.

#include "audio_source.h"

#include <cstdint>

namespace norvel::render {

class TestSignal final : public AudioSource {
public:
    int sampleRate() const override { return kSampleRate; }
    int channels() const override { return 2; }
    sf_count_t frames() const override { return kFrames; }
    sf_count_t read(double* interleaved, sf_count_t count) override;

private:
    static constexpr int kSampleRate = 48000;
    static constexpr sf_count_t kFrames = 4 * kSampleRate;

    double noise(int channel);

    sf_count_t position_ = 0;
    std::uint32_t noiseState_[2] = {0x2545F491u, 0x9E3779B9u}; // fixed seeds: every run renders the same
};

} // namespace norvel::render
