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

// The knob or BODY slider under a point, or none.
bool dragTarget(float x, float y, ParamID& target) {
    for (const KnobSpec& knob : knobs)
        if (knob.region().contains(x, y)) {
            target = knob.id;
            return true;
        }
    target = kBodyId;
    return kBodyRegion.contains(x, y);
}

double defaultValue(ParamID id) {
    return kRuntimeDefaults[slotOf(id)];
}

} // namespace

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
    if (kLockRegion.contains(x, y)) {
        detent.engaged = !detent.engaged;
        wheelRemainder = 0;
        window.showLock(detent.engaged);
        window.repaint();
        return;
    }
    if (kLoFiButton.contains(x, y)) {
        one(kLoFiId, value(kLoFiId) >= 0.5 ? 0.0 : 1.0);
        return;
    }
    for (const MeterButton& button : kMeterButtons) {
        if (button.region.contains(x, y)) {
            one(kMeterModeId, button.value);
            return;
        }
    }
    ParamID target;
    if (!dragTarget(x, y, target))
        return;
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
