/*
 * Turns a meter snapshot into what the meter shows. It picks the mode from the normalized value,
 * accepts a reading only when it is current, maps decibels to a needle angle and formats the
 * readout.
 */
#include "editor/meter_display.h"

#include "plugin/parameters.h"

#include <algorithm>
#include <cmath>

namespace kt514::vst3 {

int meterDisplayMode(double meterMode) {
    return static_cast<int>(meterSource(meterMode));
}

MeterReading meterReading(bool consistent, std::int32_t snapshotMode, std::int64_t snapshotTimeMs, double decibels,
                          int displayMode, std::int64_t nowMs) {
    // A stamp of zero counts as no snapshot; an older snapshot is dropped rather than left frozen
    // on the needle.
    if (!consistent || snapshotMode != displayMode || snapshotTimeMs == 0 || nowMs - snapshotTimeMs > 500)
        return {};
    return {true, decibels};
}

double meterNeedleAngle(int displayMode, const MeterReading& reading) {
    if (!reading.valid)
        return 210.0;
    const double s = reading.decibels;
    double w = 0;
    if (displayMode == 1) {
        // Linear in gain reduction: 10 dB gives w = 0.5, which is 270 degrees.
        w = std::clamp(s / 20.0, 0.0, 1.0);
        if (std::isnan(w))
            w = 0;
    } else if (s < -24.0 || std::isnan(s)) {
        w = 0;
    } else if (s < -12.0) {
        // Each segment fills its own fifth of the arc: -18 dB gives 0.5 / 5 = 0.1, which is 222
        // degrees.
        w = (s + 24.0) / 12.0 / 5.0;
    } else if (s < 0.0) {
        // For example, -6 dB gives (0.5 + 1) / 5 = 0.3, which is 246 degrees.
        w = ((s + 12.0) / 12.0 + 1.0) / 5.0;
    } else if (s < 4.0) {
        w = (s / 4.0 + 2.0) / 5.0;
    } else if (s < 8.0) {
        w = ((s - 4.0) / 4.0 + 3.0) / 5.0;
    } else if (s < 12.0) {
        w = ((s - 8.0) / 4.0 + 4.0) / 5.0;
    } else {
        w = 1.0;
    }
    return 210.0 + 120.0 * w;
}

void meterReadoutText(const MeterReading& reading, wchar_t (&text)[64]) {
    if (!reading.valid) {
        std::swprintf(text, 64, L"\u2014 dB");
        return;
    }
    double s = std::isfinite(reading.decibels) ? reading.decibels : 0.0;
    // Values that would round to -0.0 print as 0.0.
    if (std::fabs(s) < 0.05)
        s = 0.0;
    std::swprintf(text, 64, L"%.1f dB", s);
}

} // namespace kt514::vst3
