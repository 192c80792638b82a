#pragma once

// Access to the processor's internals for tests of coefficients and history, and a plain frame-by-frame
// version of the signal chain built from the public primitives, against which the optimised block
// processing is checked bit for bit.

#include "dsp/channel_pair.h"
#include "dsp/processor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kt514 {

struct ProcessorTestAccess {
    using Frame = std::array<double, 2>;

    static const Processor::ChannelState& channel(const Processor& p, int index) { return p.channels_[index]; }
    static const Processor::OnePole& inputGain(const Processor& p) { return p.inputGain_; }
    static const Processor::OnePole& drive(const Processor& p) { return p.drive_; }
    static const Processor::OnePole& mix(const Processor& p) { return p.mix_; }
    static void configureRateDependentState(Processor& p, bool clearState) {
        p.configureRateDependentState(clearState);
    }
    // The run builds this CPU can execute, widest first; runOn makes the processor take one of them.
    using InstructionSet = Processor::InstructionSet;
    static std::vector<InstructionSet> runnableInstructionSets(const Processor& p) {
        std::vector<InstructionSet> sets;
        for (int set = static_cast<int>(p.instructionSet_); set >= 0; --set)
            sets.push_back(static_cast<InstructionSet>(set));
        return sets;
    }
    static void runOn(Processor& p, InstructionSet set) { p.instructionSet_ = set; }

    // Outputs of channel 0's lo-fi filter for a unit impulse, starting from its current history.
    static std::vector<double> loFiImpulseResponse(const Processor& p, int length) {
        Processor::ChannelPair working(p.channels_);
        std::vector<double> response;
        for (int i = 0; i < length; ++i)
            response.push_back(working.loFi.tick<lanes::Flushes<false>>(lanes::Pair{i == 0 ? 1.0 : 0.0, 0.0})[0]);
        return response;
    }

    // Every coefficient, history value, smoother, meter, fade position and switch flag.
    static std::vector<double> internals(const Processor& p) {
        std::vector<double> v;
        for (const Processor::ChannelState& c : p.channels_) {
            for (const Processor::LowPass* f : {&c.loFiHighPassA, &c.loFiHighPassB, &c.loFiLowPassA, &c.loFiLowPassB})
                v.insert(v.end(), {f->coefficient, f->state});
            for (const Processor::Biquad* b : {&c.loFiPeak, &c.detectorShelf, &c.bodyShelf})
                v.insert(v.end(), {b->b0, b->b1, b->b2, b->a1, b->a2, b->x1, b->x2, b->y1, b->y2});
            v.insert(v.end(), {c.detector.attack, c.detector.release, c.detector.envelope,
                               static_cast<double>(c.detector.holdSamples), static_cast<double>(c.detector.holdCounter),
                               c.gainFactor});
        }
        for (const Processor::OnePole* s : {&p.inputGain_, &p.drive_, &p.mix_})
            v.insert(v.end(), {s->coefficient, s->target, s->value});
        for (const Processor::MeterEnvelope* m : {&p.levelMeter_, &p.reductionMeter_})
            v.insert(v.end(), {m->attack, m->release, m->value});
        v.insert(v.end(), {p.sampleRate_, static_cast<double>(p.loFiFade_), static_cast<double>(p.moduleFade_),
                           static_cast<double>(p.loFiActive_), static_cast<double>(p.moduleActive_),
                           static_cast<double>(p.moduleRequested_)});
        return v;
    }

    // One frame of the chain, written step by step and frame by frame from the public primitives.
    static Frame referenceFrame(Processor& p, double left, double right, int channels) {
        if (p.parameters_.bypass)
            return {left, right};
        const auto flush = Processor::flushSubnormal;
        const auto usable = [](double x) { return std::isfinite(x) ? std::min(std::max(x, -1e100), 1e100) : 0.0; };
        constexpr double kThreshold = 0.0316227766;

        const Frame dry = {usable(left), usable(right)};
        const double g = p.inputGain_.tick();
        const Frame gained = {flush(dry[0] * g), flush(dry[1] * g)};
        Frame blended = gained;
        if (p.moduleFade_ > 0) {
            Frame coloured = gained;
            if (p.loFiFade_ > 0) {
                Frame filtered = {0.0, 0.0};
                for (int ch = 0; ch < channels; ++ch)
                    filtered[ch] = runLoFi(p.channels_[ch], gained[ch]);
                p.loFiFade_ = p.loFiActive_ ? std::min(p.loFiFade_, 1999) + 1 : std::max(p.loFiFade_, 1) - 1;
                const double w = p.loFiFade_ / 2000.0;
                for (int ch = 0; ch < channels; ++ch)
                    coloured[ch] = flush(filtered[ch] * w + gained[ch] * (1.0 - w));
            }
            const double s = Processor::clampNormalized(p.parameters_.slay);
            const double bias = Processor::slayBias(s);
            for (int ch = 0; ch < channels; ++ch) {
                Processor::ChannelState& c = p.channels_[ch];
                c.detector.tick(c.detectorShelf.tick(coloured[ch]) + bias);
                const double e = c.detector.envelope;
                c.gainFactor = e <= kThreshold ? 1.0 : std::max(kThreshold / e, kThreshold);
            }
            const double d = p.drive_.tick();
            Frame processed = {0.0, 0.0};
            for (int ch = 0; ch < channels; ++ch) {
                Processor::ChannelState& c = p.channels_[ch];
                const double y = c.bodyShelf.tick(flush((coloured[ch] * c.gainFactor) * d));
                processed[ch] = flush(Processor::saturate(y));
            }
            if (p.moduleActive_ && p.moduleFade_ >= 3000) {
                blended = processed;
            } else {
                p.moduleFade_ = p.moduleActive_ ? p.moduleFade_ + 1 : std::max(p.moduleFade_ - 1, 0);
                const double w = p.moduleFade_ / 3000.0;
                for (int ch = 0; ch < channels; ++ch)
                    blended[ch] = flush(processed[ch] * w + coloured[ch] * (1.0 - w));
            }
        }
        const double m = p.mix_.tick();
        Frame out = {0.0, 0.0};
        for (int ch = 0; ch < channels; ++ch)
            out[ch] = flush(blended[ch] * m + dry[ch] * (1.0 - m));

        const int mode = p.meterMode();
        Frame source = mode == 0 ? gained : out;
        if (mode == 1)
            source = {p.channels_[0].gainFactor, p.channels_[1].gainFactor};
        const double x = channels == 1 ? source[0] : (source[0] + source[1]) * 0.5;
        (mode == 1 ? p.reductionMeter_ : p.levelMeter_).tick(x);
        return out;
    }

private:
    static double runLoFi(Processor::ChannelState& c, double x) {
        const double b = c.loFiHighPassB.tick(c.loFiHighPassA.tick(x));
        const double h = Processor::flushSubnormal(x - b);
        return c.loFiPeak.tick(c.loFiLowPassB.tick(c.loFiLowPassA.tick(h)));
    }
};

} // namespace kt514
