/*
 * Builds the host's parameter objects from the kParameters rows, in table order, and hands each to
 * the container, which owns it. A row with no text style becomes a plain SDK parameter; every
 * other row becomes a range parameter whose text, shown and typed, goes through valueText and
 * textValue.
 */
#include "plugin/host_parameters.h"

#include "plugin/parameter_text.h"
#include "plugin/parameters.h"

namespace kt514::vst3 {
namespace {

using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::ParamValue;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

// Row flags go straight into the SDK constructors, so their bits must equal the SDK's.
static_assert(flags::kCanAutomate == ParameterInfo::kCanAutomate && flags::kIsList == ParameterInfo::kIsList &&
              flags::kIsProgramChange == ParameterInfo::kIsProgramChange &&
              flags::kIsBypass == ParameterInfo::kIsBypass);

// A range parameter whose text, both ways, follows its row's text style.
class LegacyRangeParameter : public Steinberg::Vst::RangeParameter {
public:
    // The row is held by reference, so it must outlive the parameter.
    explicit LegacyRangeParameter(const ParameterRow& row)
        : RangeParameter(row.title, row.id, row.units, row.minPlain, row.maxPlain, row.infoDefault, row.stepCount,
                         row.flags),
          row(row) {}

    // Each ASCII byte is widened through unsigned char so no byte sign-extends; at most 127 are
    // copied, leaving room for the terminator in String128.
    void toString(ParamValue value, String128 text) const override {
        char buffer[64];
        valueText(row.style, value, buffer);
        int i = 0;
        for (; buffer[i] && i < 127; ++i)
            text[i] = static_cast<TChar>(static_cast<unsigned char>(buffer[i]));
        text[i] = 0;
    }

    bool fromString(const TChar* text, ParamValue& value) const override { return textValue(row, text, value); }

private:
    const ParameterRow& row;
};

} // namespace

void addHostParameters(Steinberg::Vst::ParameterContainer& parameters) {
    for (const ParameterRow& row : kParameters) {
        if (row.style == TextStyle::None)
            parameters.addParameter(
                new Steinberg::Vst::Parameter(row.title, row.id, row.units, row.infoDefault, row.stepCount, row.flags));
        else
            parameters.addParameter(new LegacyRangeParameter(row));
    }
}

} // namespace kt514::vst3
