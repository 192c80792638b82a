#pragma once
// The plug-in's editor view (Windows).

#include "pluginterfaces/gui/iplugview.h"

namespace kt514::vst3 {

class Component;

// A new editor view for the component, with one reference for the caller; null for a null component.
Steinberg::IPlugView* createEditor(Component* component);

} // namespace kt514::vst3
