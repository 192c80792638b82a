#pragma once
// The processor's parameter model: the normalized controls, the codes that address them, and what the
// Meter Mode value selects.

#include <cstdint>

namespace kt514 {

// The normalized controls, each in [0, 1], and the bypass flag.
struct Parameters {
    double gain = 0.7868361902876972; // 27 dB of drive
    double body = 0.8250095620788229; // -1.75 dB body shelf
    double slay = 1.0;
    double loFi = 0.0;
    double moduleOn = 1.0;
    double mix = 1.0;
    double inputGain = 0.8; // 0 dB
    double meterMode = 0.5; // gain reduction
    bool bypass = false;
};

// Values 0 to 7 and Bypass are the host parameter IDs.
enum class Parameter : std::uint32_t {
    Gain = 0,
    Body = 1,
    Slay = 2,
    LoFi = 3,
    ModuleOn = 4,
    Mix = 5,
    InputGain = 6,
    MeterMode = 7,
    Bypass = 0x62706173, // 'bpas'
};

// What the meter follows: input below 0.25 (and for NaN), gain reduction below 0.75, output from 0.75.
enum class MeterSource : int { Input = 0, GainReduction = 1, Output = 2 };
constexpr MeterSource meterSource(double meterMode) {
    if (meterMode >= 0.75)
        return MeterSource::Output;
    return meterMode >= 0.25 ? MeterSource::GainReduction : MeterSource::Input;
}

} // namespace kt514
