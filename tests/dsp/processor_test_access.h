#pragma once

// Access to the processor's internals for tests of coefficients and history, and to its frame-by-frame chain
// (dsp/processor_chain.cpp), against which the optimised block processing is checked bit for bit.

#include "dsp/processor.h"

#include <cstdint>
#include <vector>

namespace kt514 {

struct ProcessorTestAccess {
    using Frame = Processor::Frame;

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
        Processor::ChannelState working = p.channels_[0];
        std::vector<double> response;
        for (int i = 0; i < length; ++i)
            response.push_back(Processor::loFiBand(working, i == 0 ? 1.0 : 0.0));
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

    // One frame of the processor's own frame-by-frame chain, against which every optimised build is checked.
    static Frame referenceFrame(Processor& p, double left, double right, int channels) {
        return p.chainFrame(left, right, channels);
    }
};

} // namespace kt514
