#include "plugin/host_parameters.h"

#include "plugin/parameters.h"

#include <algorithm>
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
// matches no digit or keyword, so that no wide character can pass for one. A text too long for the
// buffer is refused rather than cut, so that nothing past the cut goes unread.
constexpr std::size_t kNarrowCapacity = 64;
bool narrow(const TChar* text, char (&out)[kNarrowCapacity]) {
    std::size_t n = 0;
    for (; text && text[n] && n + 1 < kNarrowCapacity; ++n)
        out[n] = static_cast<std::uint16_t>(text[n]) < 0x80 ? static_cast<char>(text[n]) : '?';
    out[n] = 0;
    return !text || !text[n];
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view skipSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Accepts the whole text only as spaces, a plain decimal number (a sign, digits, at most one decimal
// point or comma), spaces, and then nothing or the unit in any case. Anything else is refused, so that
// a typing error is never taken for a different number.
bool readEntry(std::string_view text, std::string_view unit, double& number) {
    text = skipSpaces(text);
    char digits[kNarrowCapacity];
    std::size_t n = 0, i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            digits[n++] = '-';
        ++i;
    }
    bool anyDigit = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            c = '.';
        } else {
            break;
        }
        digits[n++] = c;
    }
    const std::string_view rest = skipSpaces(text.substr(i));
    if (!anyDigit || !(rest.empty() || equalIgnoringCase(rest, unit)))
        return false;
    double parsed = 0;
    const auto result = std::from_chars(digits, digits + n, parsed, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != digits + n)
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
        char narrowed[kNarrowCapacity];
        char units[kNarrowCapacity];
        if (style == MeterModeStyle || !narrow(text, narrowed) || !narrow(getInfo().units, units))
            return false;
        if (style == SwitchStyle) {
            if (equalIgnoringCase(narrowed, "off")) {
                value = 0.0;
                return true;
            }
            if (equalIgnoringCase(narrowed, "on")) {
                value = 1.0;
                return true;
            }
        }
        double number = 0;
        if (!readEntry(narrowed, skipSpaces(units), number))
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
