#include "editor/editor_input.h"

#include "editor/editor_layout.h"

#include <algorithm>
#include <cmath>

namespace kt514::vst3 {
namespace {

constexpr int kWheelNotch = 120;

// The slider's detents: the nearest tenth, halves away from zero.
double snapToTenth(double v) {
    return std::round(std::max(0.0, v) * 10.0) / 10.0;
}

// What a press finds at a point. The regions are tested in this order, and the first that holds the
// point wins: the lock, LO-FI, the IN, GR and OUT meter buttons, the knobs, the BODY slider.
struct Hit {
    enum Kind { None, Lock, LoFi, MeterButton, Drag } kind;
    ParamID id = 0;   // LO-FI, a meter button or the knob or slider to drag
    double value = 0; // the Meter Mode value a meter button selects
};

// The knob or BODY slider under a point, or none. The wheel uses these regions alone.
bool dragTarget(float x, float y, ParamID& target) {
    for (const KnobSpec& knob : knobs)
        if (knob.region().contains(x, y)) {
            target = knob.id;
            return true;
        }
    target = kBodyId;
    return kBodyRegion.contains(x, y);
}

Hit hitAt(float x, float y) {
    if (kLockRegion.contains(x, y))
        return {Hit::Lock};
    if (kLoFiButton.contains(x, y))
        return {Hit::LoFi, kLoFiId};
    for (const MeterButton& button : kMeterButtons)
        if (button.region.contains(x, y))
            return {Hit::MeterButton, kMeterModeId, button.value};
    ParamID target;
    if (dragTarget(x, y, target))
        return {Hit::Drag, target};
    return {Hit::None};
}

double defaultValue(ParamID id) {
    return kRuntimeDefaults[slotOf(id)];
}

} // namespace

bool parameterAt(float x, float y, ParamID& id) {
    const Hit hit = hitAt(x, y);
    if (hit.kind == Hit::Lock)
        return false;
    if (hit.kind != Hit::None) {
        id = hit.id;
        return true;
    }
    for (const KnobSpec& knob : knobs)
        if (knob.valueRegion().contains(x, y)) {
            id = knob.id;
            return true;
        }
    return false;
}

void EditorInput::endGesture() {
    if (dragParam == kNoParam)
        return;
    const ParamID id = dragParam;
    dragParam = kNoParam;
    controller.endEdit(id);
}

void EditorInput::beginGesture(ParamID id) {
    endGesture();
    dragParam = id;
    controller.beginEdit(id);
    detent.raw = detent.last = clamp01(value(id));
    bodyPosition = value(id);
}

// Inside an open gesture: stores a value and reports what the component holds after it.
void EditorInput::set(ParamID id, double v) {
    controller.setParamNormalized(id, clamp01(v));
    controller.performEdit(id, value(id));
    window.repaint();
}

void EditorInput::one(ParamID id, double v) {
    beginGesture(id);
    set(id, v);
    endGesture();
}

void EditorInput::press(float x, float y, bool reset) {
    const Hit hit = hitAt(x, y);
    switch (hit.kind) {
    case Hit::None:
        return;
    case Hit::Lock:
        detent.engaged = !detent.engaged;
        wheelRemainder = 0;
        window.showLock(detent.engaged);
        window.repaint();
        return;
    case Hit::LoFi:
        one(kLoFiId, value(kLoFiId) >= 0.5 ? 0.0 : 1.0);
        return;
    case Hit::MeterButton:
        one(kMeterModeId, hit.value);
        return;
    case Hit::Drag:
        break;
    }
    const ParamID target = hit.id;
    if (reset) {
        one(target, defaultValue(target));
        return;
    }
    beginGesture(target);
    lastX = x;
    lastY = y;
    window.captureMouse();
    if (target == kBodyId) {
        // The thumb jumps to the press.
        const double p = clamp01((x - kBodyTrackLeft) / kBodyTrackLength);
        bodyPosition = p;
        set(kBodyId, locked() ? snapToTenth(p) : p);
        detent.last = clamp01(value(kBodyId));
    }
}

void EditorInput::move(float x, float y, bool fine) {
    if (dragParam == kNoParam)
        return;
    double v;
    if (dragParam == kBodyId) {
        bodyPosition = std::clamp((x - lastX) / kBodyTrackLength + bodyPosition, 0.0, 1.0);
        v = locked() ? snapToTenth(bodyPosition) : bodyPosition;
    } else {
        v = detent.drag(value(dragParam), lastY - y, fine);
    }
    set(dragParam, v);
    detent.last = clamp01(value(dragParam));
    lastX = x;
    lastY = y;
}

void EditorInput::wheel(float x, float y, int delta, bool fine) {
    ParamID target;
    if (!dragTarget(x, y, target))
        return;
    double v = clamp01(value(target));
    detent.last = detent.raw = v;
    if (detent.engaged) {
        const int s = wheelRemainder + delta;
        const int q = s / kWheelNotch; // truncates toward zero, so the remainder keeps the sign of s
        wheelRemainder = s - kWheelNotch * q;
        if (s >= kWheelNotch || s <= -kWheelNotch)
            v = snapToTenth(clamp01((q + std::round(v * 10.0)) / 10.0));
    } else {
        const double step = fine ? 0.001 : 0.01;
        v = clamp01(static_cast<double>(delta) / kWheelNotch * step + v);
    }
    one(target, v);
    detent.last = clamp01(value(target));
}

} // namespace kt514::vst3
