#include "plugin/host_parameters.h"

#include "plugin/parameters.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace kt514::vst3 {
namespace {

using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::ParamValue;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

// Text conversions of the eight processor parameters; the units come from the parameter information.
enum Style : int { GainStyle, BodyStyle, SlayStyle, MixStyle, InputGainStyle, SwitchStyle, MeterModeStyle };

// Host text is UTF-16; our texts are ASCII. Anything outside ASCII narrows to a character that
// matches no digit or keyword, so that no wide character can pass for one.
constexpr std::size_t kNarrowCapacity = 64;
void narrow(const TChar* text, char (&out)[kNarrowCapacity]) {
    std::size_t n = 0;
    for (; text && text[n] && n + 1 < kNarrowCapacity; ++n)
        out[n] = static_cast<std::uint16_t>(text[n]) < 0x80 ? static_cast<char>(text[n]) : '?';
    out[n] = 0;
}

// A finite number at the start of the text (after blanks); trailing text such as a unit is ignored.
bool leadingNumber(const char* text, double& number) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text;
    while (*end)
        ++end;
    double parsed = 0;
    const auto result = std::from_chars(text, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return false;
    number = parsed;
    return true;
}

class LegacyRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    LegacyRangeParameter(const TChar* title, ParamID id, const TChar* units, ParamValue minPlain, ParamValue maxPlain,
                         ParamValue defaultPlain, Steinberg::int32 stepCount, Steinberg::int32 flags, Style style)
        : RangeParameter(title, id, units, minPlain, maxPlain, defaultPlain, stepCount, flags), style(style) {}

    void toString(ParamValue value, String128 text) const override {
        const double v = clamp01(value);
        char buffer[64] = {};
        switch (style) {
        case GainStyle:
            std::snprintf(buffer, sizeof buffer, "%.1f", 36.0 * std::pow(v, 1.2));
            break;
        case BodyStyle:
            std::snprintf(buffer, sizeof buffer, "%.1f", v * 10.0 - 10.0);
            break;
        case SlayStyle:
            std::snprintf(buffer, sizeof buffer, "%.1f", v * 100.0);
            break;
        case MixStyle:
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v * 100.0));
            break;
        case InputGainStyle:
            std::snprintf(buffer, sizeof buffer, "%.1f", v * 120.0 - 96.0);
            break;
        case SwitchStyle:
            std::snprintf(buffer, sizeof buffer, "%s", v >= 0.5 ? "on" : "off");
            break;
        case MeterModeStyle:
            std::snprintf(buffer, sizeof buffer, "%s", v < 0.25 ? "In" : v < 0.75 ? "Gain Reduction" : "Out");
            break;
        }
        int i = 0;
        for (; buffer[i] && i < 127; ++i)
            text[i] = static_cast<TChar>(static_cast<unsigned char>(buffer[i]));
        text[i] = 0;
    }

    bool fromString(const TChar* text, ParamValue& value) const override {
        if (style == MeterModeStyle)
            return false;
        char narrowed[kNarrowCapacity];
        narrow(text, narrowed);
        if (style == SwitchStyle) {
            char lower[kNarrowCapacity];
            for (std::size_t i = 0; i < kNarrowCapacity; ++i)
                lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(narrowed[i])));
            if (std::string_view(lower) == "off") {
                value = 0.0;
                return true;
            }
            if (std::string_view(lower) == "on") {
                value = 1.0;
                return true;
            }
        }
        // A text that does not start with a number is refused rather than read as 0.
        double number = 0;
        if (!leadingNumber(narrowed, number))
            return false;
        // Gain shows 36 * v^1.2 dB, so typed decibels go back through the inverse of that curve.
        value = style == GainStyle ? std::pow(clamp01(number / 36.0), 1.0 / 1.2) : clamp01(toNormalized(number));
        return true;
    }

private:
    const Style style;
};

struct RangeRow {
    const TChar* title;
    ParamID id;
    const TChar* units;
    double minPlain, maxPlain, defaultPlain;
    Steinberg::int32 stepCount, flags;
    Style style;
};

} // namespace

void addHostParameters(Steinberg::Vst::ParameterContainer& parameters) {
    using Steinberg::Vst::Parameter;
    constexpr Steinberg::int32 automate = ParameterInfo::kCanAutomate;
    constexpr Steinberg::int32 list = ParameterInfo::kCanAutomate | ParameterInfo::kIsList;

    parameters.addParameter(
        new Parameter(STR16("Preset"), kPresetId, nullptr, 0.0, 1, ParameterInfo::kIsProgramChange));
    parameters.addParameter(
        new Parameter(STR16("Bypass"), kBypassId, nullptr, 0.0, 1, list | ParameterInfo::kIsBypass));

    static const RangeRow rows[] = {
        {STR16("Gain"), 0, STR16("dB"), 0, 36, 28.326102850357103, 0, automate, GainStyle},
        {STR16("Body"), 1, STR16("dB"), -10, 0, -1.7499043792117703, 0, automate, BodyStyle},
        {STR16("Slay"), 2, STR16("%"), 0, 100, 100, 0, automate, SlayStyle},
        {STR16("LoFi"), 3, nullptr, 0, 1, 0, 1, list, SwitchStyle},
        {STR16("Module On"), 4, nullptr, 0, 1, 0, 1, list, SwitchStyle},
        {STR16("Mix"), 5, STR16(" %"), 0, 100, 100, 0, automate, MixStyle},
        {STR16("Input Gain"), 6, STR16(" dB"), -96, 24, 0, 0, automate, InputGainStyle},
        {STR16("Meter Mode"), 7, nullptr, 0, 2, 1, 0, automate, MeterModeStyle},
    };
    for (const RangeRow& row : rows)
        parameters.addParameter(new LegacyRangeParameter(row.title, row.id, row.units, row.minPlain, row.maxPlain,
                                                         row.defaultPlain, row.stepCount, row.flags, row.style));
}

} // namespace kt514::vst3
