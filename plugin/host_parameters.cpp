#include "plugin/host_parameters.h"

#include "plugin/parameter_text.h"
#include "plugin/parameters.h"

namespace kt514::vst3 {
namespace {

using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::ParamValue;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

static_assert(flags::kCanAutomate == ParameterInfo::kCanAutomate && flags::kIsList == ParameterInfo::kIsList &&
              flags::kIsProgramChange == ParameterInfo::kIsProgramChange &&
              flags::kIsBypass == ParameterInfo::kIsBypass);

// A range parameter whose text, both ways, follows its row's text style.
class LegacyRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    explicit LegacyRangeParameter(const ParameterSpec& spec)
        : RangeParameter(spec.title, spec.id, spec.units, spec.minPlain, spec.maxPlain, spec.infoDefault,
                         spec.stepCount, spec.flags),
          spec(spec) {}

    void toString(ParamValue value, String128 text) const override {
        char buffer[64];
        valueText(spec.style, value, buffer);
        int i = 0;
        for (; buffer[i] && i < 127; ++i)
            text[i] = static_cast<TChar>(static_cast<unsigned char>(buffer[i]));
        text[i] = 0;
    }

    bool fromString(const TChar* text, ParamValue& value) const override { return textValue(spec, text, value); }

private:
    const ParameterSpec& spec;
};

} // namespace

void addHostParameters(Steinberg::Vst::ParameterContainer& parameters) {
    for (const ParameterSpec& spec : kParameters) {
        if (spec.style == TextStyle::None)
            parameters.addParameter(new Steinberg::Vst::Parameter(spec.title, spec.id, spec.units, spec.infoDefault,
                                                                  spec.stepCount, spec.flags));
        else
            parameters.addParameter(new LegacyRangeParameter(spec));
    }
}

} // namespace kt514::vst3
