#pragma once
// The ten host parameters in one table, in registration (slot) order. The host parameter objects, the
// slots and runtime defaults, the saved state's order and the editor's captions and value texts all come
// from these rows: a new parameter is one row here plus its code in the processor.

#include "dsp/parameters.h"

#include "pluginterfaces/base/fstrdefs.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace kt514::vst3 {

using Steinberg::Vst::ParamID;

constexpr ParamID idOf(Parameter p) {
    return static_cast<ParamID>(p);
}

constexpr ParamID kPresetId = 0x70727374; // 'prst': cached, reported and saved, applied to nothing
constexpr ParamID kBypassId = idOf(Parameter::Bypass);
constexpr ParamID kGainId = idOf(Parameter::Gain);
constexpr ParamID kBodyId = idOf(Parameter::Body);
constexpr ParamID kSlayId = idOf(Parameter::Slay);
constexpr ParamID kLoFiId = idOf(Parameter::LoFi);
constexpr ParamID kModuleOnId = idOf(Parameter::ModuleOn);
constexpr ParamID kMixId = idOf(Parameter::Mix);
constexpr ParamID kInputGainId = idOf(Parameter::InputGain);
constexpr ParamID kMeterModeId = idOf(Parameter::MeterMode);

// How a value reads as text and how typed text reads back (parameter_text.h).
enum class TextStyle { None, Gain, Body, Slay, Mix, InputGain, Switch, MeterMode };

struct ParameterRow {
    ParamID id;
    const Steinberg::Vst::TChar* title;
    const Steinberg::Vst::TChar* units; // null for none
    double minPlain, maxPlain;
    double infoDefault;    // plain: the default the host reads in the parameter information
    double runtimeDefault; // normalized: what a new instance runs with
    Steinberg::int32 stepCount;
    Steinberg::int32 flags;
    TextStyle style;        // None: a plain parameter without text, range 0 to 1
    const wchar_t* caption; // the editor's caption for its control; null when it has none
    const wchar_t* readout; // the editor's value format for displayNumber; null when it shows none
};

// The SDK's ParameterInfo flags, by value: its header must reach the component only through our
// single-component base (host_parameters.cpp checks that they agree).
namespace flags {
constexpr Steinberg::int32 kCanAutomate = 1 << 0;
constexpr Steinberg::int32 kIsList = 1 << 3;
constexpr Steinberg::int32 kIsProgramChange = 1 << 15;
constexpr Steinberg::int32 kIsBypass = 1 << 16;
constexpr Steinberg::int32 kList = kCanAutomate | kIsList;
} // namespace flags

// A host resets a parameter to its information default and may show it before the plug-in reports
// anything, so each information default is what a new instance runs with.
constexpr ParameterRow kParameters[] = {
    {kPresetId, STR16("Preset"), nullptr, 0, 1, 0, 0, 1, flags::kIsProgramChange, TextStyle::None, nullptr, nullptr},
    {kBypassId, STR16("Bypass"), nullptr, 0, 1, 0, 0, 1, flags::kList | flags::kIsBypass, TextStyle::None, nullptr,
     nullptr},
    {kGainId, STR16("Gain"), STR16("dB"), 0, 36, 28.326102850357103, 0.7868361902876972, 0, flags::kCanAutomate,
     TextStyle::Gain, L"GAIN", L"%.1f dB"},
    {kBodyId, STR16("Body"), STR16("dB"), -10, 0, -1.7499043792117703, 0.8250095620788229, 0, flags::kCanAutomate,
     TextStyle::Body, L"BODY", L"%.1f dB"},
    {kSlayId, STR16("Slay"), STR16("%"), 0, 100, 100, 1, 0, flags::kCanAutomate, TextStyle::Slay, L"DRIVE", L"%.0f%%"},
    {kLoFiId, STR16("LoFi"), nullptr, 0, 1, 0, 0, 1, flags::kList, TextStyle::Switch, L"LO-FI", nullptr},
    {kModuleOnId, STR16("Module On"), nullptr, 0, 1, 1, 1, 1, flags::kList, TextStyle::Switch, nullptr, nullptr},
    {kMixId, STR16("Mix"), STR16(" %"), 0, 100, 100, 1, 0, flags::kCanAutomate, TextStyle::Mix, L"MIX", L"%.0f%%"},
    {kInputGainId, STR16("Input Gain"), STR16(" dB"), -96, 24, 0, 0.8, 0, flags::kCanAutomate, TextStyle::InputGain,
     L"INPUT", L"%.1f dB"},
    {kMeterModeId, STR16("Meter Mode"), nullptr, 0, 2, 1, 0.5, 0, flags::kCanAutomate, TextStyle::MeterMode, nullptr,
     nullptr},
};

constexpr int kParameterCount = static_cast<int>(std::size(kParameters));

// The slot of a parameter ID, or -1 for an ID that is not one of ours.
constexpr int slotOf(ParamID id) {
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (kParameters[slot].id == id)
            return slot;
    return -1;
}

// The row of an ID that has a slot.
constexpr const ParameterRow& parameterRow(ParamID id) {
    return kParameters[slotOf(id)];
}

namespace detail {
template <typename T, typename Field> constexpr std::array<T, kParameterCount> column(Field field) {
    std::array<T, kParameterCount> out{};
    for (int slot = 0; slot < kParameterCount; ++slot)
        out[slot] = field(kParameters[slot]);
    return out;
}
} // namespace detail

// Views of the table by slot.
constexpr std::array<ParamID, kParameterCount> kParameterOrder =
    detail::column<ParamID>([](const ParameterRow& p) { return p.id; });
constexpr std::array<double, kParameterCount> kRuntimeDefaults =
    detail::column<double>([](const ParameterRow& p) { return p.runtimeDefault; });

constexpr int kBypassSlot = slotOf(kBypassId);
constexpr int kModuleOnSlot = slotOf(kModuleOnId);

// Clamp to [0, 1]; NaN and both infinities give 0, so a hostile value never reads as "full".
inline double clamp01(double x) {
    if (!std::isfinite(x) || x < 0.0)
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

} // namespace kt514::vst3
