#pragma once
// Creates the ten host parameter objects, in slot order, and adds them to a controller's container.

#include "public.sdk/source/vst/vstparameters.h"

namespace kt514::vst3 {

void addHostParameters(Steinberg::Vst::ParameterContainer& parameters);

} // namespace kt514::vst3
