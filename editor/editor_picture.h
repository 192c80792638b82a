#pragma once
// The editor's picture for one frame: everything it shows, gathered before drawing starts.

#include "design/canvas.h"
#include "editor/meter_display.h"
#include "plugin/editor_connection.h"
#include "plugin/parameters.h"

#include <array>
#include <cstdint>

namespace kt514::vst3 {

struct EditorPicture {
    std::array<double, kParameterCount> values{}; // normalized, by slot
    double value(ParamID id) const { return values[slotOf(id)]; }
    int meterMode = 0;
    MeterReading reading;
    bool locked = true;

    // True when everything but the meter reading is the same, so the controls look the same.
    bool sameControls(const EditorPicture& other) const;
};

// The picture of the plug-in's values and meter snapshot now (steady-clock milliseconds), with the
// view's lock.
EditorPicture gatherPicture(EditorConnection& connection, bool locked, std::int64_t nowMs);
// The steady clock in whole milliseconds, as the meter snapshot is stamped.
std::int64_t steadyNowMs();

// The design (520 x 764 units) in the caller's world transform, in three layers that change at
// different rates: the background never, the controls with a parameter, the reading every block.
// No part of a later layer overlaps a part of an earlier one that it would otherwise follow, so
// drawing the layers in turn gives the picture of drawing everything in its natural order.
void drawEditorBackground(norvel::design::Canvas& c);
void drawEditorControls(norvel::design::Canvas& c, const EditorPicture& picture);
void drawEditorReading(norvel::design::Canvas& c, const EditorPicture& picture);

} // namespace kt514::vst3
