#pragma once
// The text of a parameter value, both ways, by the parameter's text style. The host's text carries no
// units (the host shows them from the parameter information); the editor's readout carries them, in its
// own format from the table. Both round the same number to their last digit, so that a host and the
// editor never disagree on a value (a host that keeps values as floats included).

#include "plugin/parameters.h"

namespace kt514::vst3 {

// The value in the parameter's units: 36 v^1.2 dB for Gain, v * 10 - 10 dB for Body, v * 120 - 96 dB for
// Input Gain, v * 100 % for Slay and Mix; 0 for the styles that show words. v is clamp01 of the value.
double displayNumber(TextStyle style, double normalized);

// "27.0", "59" (Mix), "on" / "off", "In" / "Gain Reduction" / "Out"; empty for TextStyle::None.
void valueText(TextStyle style, double normalized, char (&text)[64]);

// The editor's readout of a row that has one: "27.0 dB", "59%".
void readoutText(const ParameterRow& row, double normalized, wchar_t (&text)[64]);

// Typed text back to the parameter's normalized value. Accepts the whole text only as spaces, a plain
// decimal number (a sign, digits, at most one decimal point or comma), spaces, and then nothing or the
// unit in any case; switches also take "on" and "off". Gain reads decibels through the inverse of its
// curve, the others through the range; out-of-range numbers clamp. False, with value untouched, for
// anything else, for Meter Mode and for TextStyle::None, so that a typing error is never taken for a
// different number.
bool textValue(const ParameterRow& row, const Steinberg::Vst::TChar* text, double& value);

} // namespace kt514::vst3
