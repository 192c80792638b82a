#pragma once
// What every platform's editor view answers the host alike: its size and content scale, the parameter
// under a position and the host's context menu for it. Positions are the view's pixels, taken into design
// units at the view's scale as the mouse input takes them, so the host learns and offers the very
// parameter a click there would edit.

#include "editor/editor_input.h"
#include "editor/scalable_view.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivstplugview.h"

namespace kt514::vst3 {

class HostView : public ScalableView, public Steinberg::Vst::IParameterFinder {
public:
    Steinberg::tresult PLUGIN_API findParameter(Steinberg::int32 x, Steinberg::int32 y,
                                                Steinberg::Vst::ParamID& id) override {
        return parameterAt(designUnits(x), designUnits(y), id) ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

protected:
    float designUnits(Steinberg::int32 pixels) const { return static_cast<float>(pixels) / static_cast<float>(scale); }

    // A right-click at a position: the host's menu for the parameter there, popped up at the click. It
    // edits nothing itself; what the user picks in the menu reaches the plug-in from the host.
    void showHostMenu(EditorConnection& component, const EditorInput& input, Steinberg::int32 x, Steinberg::int32 y) {
        Steinberg::Vst::ParamID id;
        if (!input.menuTarget(designUnits(x), designUnits(y), id))
            return;
        if (Steinberg::Vst::IContextMenu* menu = component.createContextMenu(this, id)) {
            menu->popup(x, y);
            menu->release();
        }
    }
};

} // namespace kt514::vst3
