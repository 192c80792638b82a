#pragma once
// The editor's picture for one frame: everything it shows, gathered before drawing starts.

#include "editor/meter_display.h"

#include <windows.h>

#include <gdiplus.h>

namespace kt514::vst3 {

struct EditorPicture {
    double values[8] = {}; // normalized, by processor parameter ID 0 to 7
    int meterMode = 0;
    MeterReading reading;
    bool locked = true;
};

// Draws the whole design (520 x 764 units) in the caller's world transform.
void drawEditor(Gdiplus::Graphics& g, const EditorPicture& picture);

} // namespace kt514::vst3
