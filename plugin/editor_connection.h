#pragma once
// What an editor view may use of the plug-in instance: its reference count, the parameter values, the
// edit-controller calls that report an edit to the host, the host's context menu and the meter snapshot. The component
// implements it; the editor sees nothing else of the component.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <cstdint>

namespace Steinberg {
class IPlugView;
namespace Vst {
class IContextMenu;
}
} // namespace Steinberg

namespace kt514::vst3 {

class EditorConnection {
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using tresult = Steinberg::tresult;

    // The meter reading of the last processed block, as the audio thread published it.
    struct MeterSnapshot {
        double decibels = 0;
        std::int32_t mode = -1;  // 0 input, 1 gain reduction, 2 output, -1 none
        std::int64_t timeMs = 0; // steady clock; 0 = never written
    };

    // The view holds a counted reference for as long as it lives.
    virtual Steinberg::uint32 PLUGIN_API addRef() = 0;
    virtual Steinberg::uint32 PLUGIN_API release() = 0;

    virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
    virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
    // An edit gesture at the host: begin, one or more performs, end.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue value) = 0;
    virtual tresult endEdit(ParamID id) = 0;

    // The host's context menu for a parameter of the view, with one reference for the caller; null when
    // the host offers none.
    virtual Steinberg::Vst::IContextMenu* createContextMenu(Steinberg::IPlugView* view, ParamID id) = 0;

    // Any thread: a consistent snapshot, or false when three tries met the audio thread mid-write.
    virtual bool readMeterSnapshot(MeterSnapshot& out) const = 0;

protected:
    ~EditorConnection() = default;
};

// Makes the editor view for a connection, with one reference for the caller; given to the component by
// the module that composes the two. Without one, the component has no editor.
using ViewFactory = Steinberg::IPlugView* (*)(EditorConnection* connection);

} // namespace kt514::vst3
