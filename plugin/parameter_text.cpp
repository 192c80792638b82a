#include "plugin/parameter_text.h"

#include "dsp/processor.h"

#include <cstdio>

namespace kt514::vst3 {

double displayNumber(TextStyle style, double normalized) {
    const double v = clamp01(normalized);
    switch (style) {
    case TextStyle::Gain:
        return Processor::gainDecibels(v);
    case TextStyle::Body:
        return Processor::bodyDecibels(v);
    case TextStyle::InputGain:
        return Processor::inputDecibels(v);
    case TextStyle::Slay:
    case TextStyle::Mix:
        return v * 100.0;
    case TextStyle::None:
    case TextStyle::Switch:
    case TextStyle::MeterMode:
        break;
    }
    return 0.0;
}

void valueText(TextStyle style, double normalized, char (&text)[64]) {
    const double v = clamp01(normalized);
    text[0] = 0;
    switch (style) {
    case TextStyle::Gain:
    case TextStyle::Body:
    case TextStyle::Slay:
    case TextStyle::InputGain:
        std::snprintf(text, sizeof text, "%.1f", displayNumber(style, v));
        break;
    case TextStyle::Mix:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(displayNumber(style, v)));
        break;
    case TextStyle::Switch:
        std::snprintf(text, sizeof text, "%s", v >= 0.5 ? "on" : "off");
        break;
    case TextStyle::MeterMode: {
        static const char* const names[] = {"In", "Gain Reduction", "Out"};
        std::snprintf(text, sizeof text, "%s", names[static_cast<int>(meterSource(v))]);
        break;
    }
    case TextStyle::None:
        break;
    }
}

} // namespace kt514::vst3
