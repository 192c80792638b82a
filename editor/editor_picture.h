#pragma once
// The editor's picture for one frame: everything it shows, gathered before drawing starts.

#include "editor/meter_display.h"
#include "plugin/parameters.h"

#include <windows.h>

#include <gdiplus.h>

#include <array>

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

// The design (520 x 764 units) in the caller's world transform, in three layers that change at
// different rates: the background never, the controls with a parameter, the reading every block.
// No part of a later layer overlaps a part of an earlier one that it would otherwise follow, so
// drawing the layers in turn gives the picture of drawing everything in its natural order.
void drawEditorBackground(Gdiplus::Graphics& g);
void drawEditorControls(Gdiplus::Graphics& g, const EditorPicture& picture);
void drawEditorReading(Gdiplus::Graphics& g, const EditorPicture& picture);

} // namespace kt514::vst3
