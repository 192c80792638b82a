/*
 * Converts normalized values to display text and typed host text back to normalized values, chosen
 * by each row's TextStyle. styleText maps every style to a pair of functions, one showing a value
 * and one reading text; valueText and textValue are the entry points and reach them only through
 * it. textValue first narrows the UTF-16 text and the row's units to ASCII, and readEntry parses a
 * signed decimal with an optional unit. displayNumber supplies the plain number that the show
 * functions and readoutText format.
 */
#include "plugin/parameter_text.h"

#include "dsp/portable_math.h"
#include "dsp/processor.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string_view>

namespace kt514::vst3 {
namespace {

using Steinberg::Vst::TChar;

// Host text is UTF-16; our texts are ASCII. Anything outside ASCII narrows to a character that
// matches no digit or keyword, so that no wide character can pass for one. A text too long for the
// buffer is refused rather than cut, so that nothing past the cut goes unread.
constexpr std::size_t kNarrowCapacity = 64;
// Null text gives an empty string and true; otherwise true only if the terminator was reached
// within 63 characters, so a 70-character text returns false.
bool narrow(const TChar* text, char (&out)[kNarrowCapacity]) {
    std::size_t n = 0;
    for (; text && text[n] && n + 1 < kNarrowCapacity; ++n)
        out[n] = static_cast<std::uint16_t>(text[n]) < 0x80 ? static_cast<char>(text[n]) : '?';
    out[n] = 0;
    return !text || !text[n];
}

// Compares byte by byte through tolower on unsigned char, so only equal lengths can match.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only spaces are skipped; an all-space text gives an empty view.
std::string_view skipSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Accepts an optional sign, digits with at most one decimal point (a comma is read as one), then
// either nothing or the unit after spaces; " -3,5 dB" with unit "dB" gives -3.5. A plus sign is
// dropped rather than copied, since from_chars refuses a leading plus. The narrowed input is at
// most 63 characters, so digits cannot overflow.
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
    // The parse must consume every copied character, so a sign or point with no digit around it
    // fails.
    const auto result = std::from_chars(digits, digits + n, parsed, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != digits + n)
        return false;
    number = parsed;
    return true;
}

// A number typed in the parameter's units, read through its range.
bool rangeValue(const ParameterRow& row, std::string_view text, std::string_view unit, double& value) {
    double number = 0;
    if (!readEntry(text, unit, number))
        return false;
    // Maps the plain number linearly through the row's range and clamps, e.g. 25 on a 0 to 100 row
    // gives 0.25 and 150 gives 1.
    value = clamp01((number - row.minPlain) / (row.maxPlain - row.minPlain));
    return true;
}

// Each style's text, both ways: the text of a value in [0, 1], and the value of a narrowed typed text.
struct StyleText {
    void (*show)(double v, char (&text)[64]);
    bool (*read)(const ParameterRow& row, std::string_view text, std::string_view unit, double& value);
};

void showTenths(TextStyle style, double v, char (&text)[64]) {
    std::snprintf(text, sizeof text, "%.1f", displayNumber(style, v));
}

// The statics are built once, on the first call. A style the switch does not name falls to none,
// which shows nothing and refuses every typed text.
const StyleText& styleText(TextStyle style) {
    static const StyleText none{[](double, char(&)[64]) {},
                                [](const ParameterRow&, std::string_view, std::string_view, double&) { return false; }};
    static const StyleText gain{
        [](double v, char(&text)[64]) { showTenths(TextStyle::Gain, v, text); },
        // Gain shows 36 * v^1.2 dB, so typed decibels go back through the inverse of that curve.
        [](const ParameterRow&, std::string_view text, std::string_view unit, double& value) {
            double number = 0;
            if (!readEntry(text, unit, number))
                return false;
            // Inverts 36 * v^1.2: typing 18 gives 0.5^(1/1.2), about 0.561; numbers below 0 or
            // above 36 clamp to 0 or 1 first.
            value = kt514::portable::pow(clamp01(number / 36.0), 1.0 / 1.2);
            return true;
        }};
    static const StyleText body{[](double v, char(&text)[64]) { showTenths(TextStyle::Body, v, text); }, rangeValue};
    static const StyleText slay{[](double v, char(&text)[64]) { showTenths(TextStyle::Slay, v, text); }, rangeValue};
    static const StyleText inputGain{[](double v, char(&text)[64]) { showTenths(TextStyle::InputGain, v, text); },
                                     rangeValue};
    static const StyleText mix{
        [](double v, char(&text)[64]) { std::snprintf(text, sizeof text, "%.0f", displayNumber(TextStyle::Mix, v)); },
        rangeValue};
    // Shown at the 0.5 threshold; typed "on" or "off" in any case, or otherwise a number read
    // through the row's range.
    static const StyleText onOff{
        [](double v, char(&text)[64]) { std::snprintf(text, sizeof text, "%s", v >= 0.5 ? "on" : "off"); },
        [](const ParameterRow& row, std::string_view text, std::string_view unit, double& value) {
            if (equalIgnoringCase(text, "off") || equalIgnoringCase(text, "on")) {
                value = equalIgnoringCase(text, "on") ? 1.0 : 0.0;
                return true;
            }
            return rangeValue(row, text, unit, value);
        }};
    // Meter mode can be shown but not typed: it shares none's reader, which refuses.
    static const StyleText meterMode{[](double v, char(&text)[64]) {
                                         static const char* const names[] = {"In", "Gain Reduction", "Out"};
                                         std::snprintf(text, sizeof text, "%s",
                                                       names[static_cast<int>(meterSource(v))]);
                                     },
                                     none.read};
    switch (style) {
    case TextStyle::Gain:
        return gain;
    case TextStyle::Body:
        return body;
    case TextStyle::Slay:
        return slay;
    case TextStyle::Mix:
        return mix;
    case TextStyle::InputGain:
        return inputGain;
    case TextStyle::Switch:
        return onOff;
    case TextStyle::MeterMode:
        return meterMode;
    case TextStyle::None:
        break;
    }
    return none;
}

} // namespace

// Gain, Body and InputGain go through the processor's own decibel conversions, Slay and Mix become
// percent (0.42 gives 42), and the remaining styles give 0.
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
    // Emptied first, so a style whose show writes nothing leaves an empty string.
    text[0] = 0;
    styleText(style).show(clamp01(normalized), text);
}

void readoutText(const ParameterRow& row, double normalized, wchar_t (&text)[64]) {
    // The row's readout is a wide printf format, given the style's display number.
    std::swprintf(text, 64, row.readout, displayNumber(row.style, normalized));
}

bool textValue(const ParameterRow& row, const TChar* text, double& value) {
    char narrowed[kNarrowCapacity];
    char units[kNarrowCapacity];
    if (!narrow(text, narrowed) || !narrow(row.units, units))
        return false;
    // The units lose their leading spaces so that " dB" matches a typed "dB"; either text too long
    // to narrow fails the read.
    return styleText(row.style).read(row, narrowed, skipSpaces(units), value);
}

} // namespace kt514::vst3
