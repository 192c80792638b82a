#pragma once
// The editor's picture for one frame: everything it shows, gathered before drawing starts, and the
// parts it is drawn in.

#include "design/canvas.h"
#include "editor/editor_layout.h"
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
//
// The controls and the reading are drawn in parts, each of which draws only within its box, so
// that a part that changed can be drawn again alone: restore its box from the layer below, then
// draw every part of its layer whose box meets what was restored, in the parts' order.
enum class EditorLayer { Controls, Reading };

struct EditorPart {
    enum Kind { MeterScale, Knob, KnobValue, BodySlider, BodyValue, LoFi, Lock, Needle, Readout };
    Kind kind;
    int knob; // Knob and KnobValue: the row of `knobs`

    constexpr EditorLayer layer() const {
        return kind == Needle || kind == Readout ? EditorLayer::Reading : EditorLayer::Controls;
    }
    // Where the part draws for the picture, in design units.
    Region box(const EditorPicture& picture) const;
    // Whether the part looks different in the two pictures.
    bool changed(const EditorPicture& shown, const EditorPicture& next) const;
    void draw(norvel::design::Canvas& c, const EditorPicture& picture) const;
};

// In drawing order.
constexpr EditorPart kEditorParts[] = {
    {EditorPart::MeterScale, 0}, {EditorPart::Knob, 0},       {EditorPart::KnobValue, 0}, {EditorPart::Knob, 1},
    {EditorPart::KnobValue, 1},  {EditorPart::Knob, 2},       {EditorPart::KnobValue, 2}, {EditorPart::Knob, 3},
    {EditorPart::KnobValue, 3},  {EditorPart::BodySlider, 0}, {EditorPart::BodyValue, 0}, {EditorPart::LoFi, 0},
    {EditorPart::Lock, 0},       {EditorPart::Needle, 0},     {EditorPart::Readout, 0},
};
constexpr int kEditorPartCount = static_cast<int>(std::size(kEditorParts));

// A set of parts: bit i stands for kEditorParts[i].
using EditorParts = std::uint32_t;
constexpr EditorParts partsOf(EditorLayer layer) {
    EditorParts parts = 0;
    for (int i = 0; i < kEditorPartCount; ++i)
        if (kEditorParts[i].layer() == layer)
            parts |= EditorParts{1} << i;
    return parts;
}

// The meter's needle tip for the picture, in design units: where a move shows.
norvel::design::Point needleTip(const EditorPicture& picture);

void drawEditorBackground(norvel::design::Canvas& c);
// The given parts, in order.
void drawEditorParts(norvel::design::Canvas& c, const EditorPicture& picture, EditorParts parts);

} // namespace kt514::vst3
