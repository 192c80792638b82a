#include "dsp/processor.h"

#include <algorithm>
#include <cmath>

// The processor's definition: one frame at a time, each stage in the order a listener hears it. The optimised
// x86-64 build (dsp/processor.cpp) must give exactly these bits; on every other target this is the build.

namespace kt514 {

namespace {

// Non-finite samples are heard as silence, and finite ones are bounded so that no stage overflows.
double usable(double x) {
    return std::isfinite(x) ? std::min(std::max(x, -1e100), 1e100) : 0.0;
}
} // namespace

// Two one-pole high passes, subtracted, two one-pole low passes and the presence peak.
double Processor::loFiBand(ChannelState& c, double x) noexcept {
    const double highPassed = flushSubnormal(x - c.loFiHighPassB.tick(c.loFiHighPassA.tick(x)));
    return c.loFiPeak.tick(c.loFiLowPassB.tick(c.loFiLowPassA.tick(highPassed)));
}

Processor::Frame Processor::chainFrame(double left, double right, int channels) noexcept {
    if (parameters_.bypass)
        return {left, right};
    const Frame dry = {usable(left), usable(right)};

    // Input gain.
    const double inputGain = inputGain_.tick();
    const Frame gained = {flushSubnormal(dry[0] * inputGain), flushSubnormal(dry[1] * inputGain)};

    Frame moduleOut = gained;
    if (moduleFade_ > 0) {
        // Lo-fi, faded in and out over kLoFiFadeLength frames.
        Frame coloured = gained;
        if (loFiFade_ > 0) {
            Frame band = {0.0, 0.0};
            for (int ch = 0; ch < channels; ++ch)
                band[ch] = loFiBand(channels_[ch], gained[ch]);
            loFiFade_ = loFiActive_ ? std::min(loFiFade_, kLoFiFadeLength - 1) + 1 : std::max(loFiFade_, 1) - 1;
            const double w = loFiFade_ / static_cast<double>(kLoFiFadeLength);
            for (int ch = 0; ch < channels; ++ch)
                coloured[ch] = flushSubnormal(band[ch] * w + gained[ch] * (1.0 - w));
        }
        // Detector (low shelf, then the peak follower, biased by Slay) and limiter gain.
        for (int ch = 0; ch < channels; ++ch) {
            ChannelState& c = channels_[ch];
            c.detector.tick(c.detectorShelf.tick(coloured[ch]) + detectorBias_);
            const double e = c.detector.envelope;
            c.gainFactor = e <= kLimitThreshold ? 1.0 : std::max(kLimitThreshold / e, kLowestGainFactor);
        }
        // Drive, body shelf and clipper.
        const double drive = drive_.tick();
        Frame shaped = {0.0, 0.0};
        for (int ch = 0; ch < channels; ++ch) {
            ChannelState& c = channels_[ch];
            const double body = c.bodyShelf.tick(flushSubnormal((coloured[ch] * c.gainFactor) * drive));
            shaped[ch] = flushSubnormal(saturate(body));
        }
        // Module fade over kModuleFadeLength frames.
        if (moduleActive_ && moduleFade_ >= kModuleFadeLength) {
            moduleOut = shaped;
        } else {
            moduleFade_ = moduleActive_ ? moduleFade_ + 1 : std::max(moduleFade_ - 1, 0);
            const double w = moduleFade_ / static_cast<double>(kModuleFadeLength);
            for (int ch = 0; ch < channels; ++ch)
                moduleOut[ch] = flushSubnormal(shaped[ch] * w + coloured[ch] * (1.0 - w));
        }
    }

    // Mix with the dry input.
    const double mix = mix_.tick();
    Frame out = {0.0, 0.0};
    for (int ch = 0; ch < channels; ++ch)
        out[ch] = flushSubnormal(moduleOut[ch] * mix + dry[ch] * (1.0 - mix));

    // Meter: the input, the gain factors or the output, averaged over the channels.
    const int mode = meterMode();
    Frame heard = mode == 0 ? gained : out;
    if (mode == 1)
        heard = {channels_[0].gainFactor, channels_[1].gainFactor};
    const double x = channels == 1 ? heard[0] : (heard[0] + heard[1]) * 0.5;
    (mode == 1 ? reductionMeter_ : levelMeter_).tick(x);
    return out;
}

} // namespace kt514
