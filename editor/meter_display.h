#pragma once
// What the editor's meter shows for a snapshot from the audio thread: the mode the Meter Mode
// value selects, whether a reading is current, where the needle points and the readout text.
// Platform-neutral so that it is tested everywhere.

#include <cstdint>
#include <cwchar>

namespace kt514::vst3 {

// 0 input, 1 gain reduction, 2 output, from the normalized Meter Mode value (NaN counts as input).
int meterDisplayMode(double meterMode);

struct MeterReading {
    bool valid = false;
    double decibels = 0; // 0 when not valid
};

// A snapshot is shown only when it measures what the display shows and is at most 500 ms old.
MeterReading meterReading(bool consistent, std::int32_t snapshotMode, std::int64_t snapshotTimeMs, double decibels,
                          int displayMode, std::int64_t nowMs);

// Needle angle in screen degrees, from 210 (rest, left) to 330 (right). Gain reduction spans 0 to
// 20 dB linearly; levels follow the scale marks -24, -12, 0, +4, +8, +12 dB, a fifth of the arc apart.
double meterNeedleAngle(int displayMode, const MeterReading& reading);

// "12.3 dB", or "— dB" without a reading; never "-0.0".
void meterReadoutText(const MeterReading& reading, wchar_t (&text)[64]);

} // namespace kt514::vst3
