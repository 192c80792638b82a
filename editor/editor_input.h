#pragma once
// What the editor does with the mouse, free of any window system: hit-testing, edit gestures, knob and
// BODY drags, wheel steps and their remainder, resets to the default value and the detent lock. The
// window layer translates its messages into these calls, in design units, and carries out the few
// window effects that input asks for.

#include "design/manual_detent.h"
#include "plugin/editor_connection.h"

namespace kt514::vst3 {

// The window effects of input, asked for at the moment they are due.
class InputWindow {
public:
    virtual void captureMouse() = 0;
    virtual void showLock(bool locked) = 0;
    virtual void repaint() = 0;

protected:
    ~InputWindow() = default;
};

// The parameter whose control is at a point in design units: the press's hit regions in their order
// (the lock, which is no parameter, answers false) and then the knobs' value texts. Hosts ask for it
// to learn the control under the mouse and to open their menu for it.
bool parameterAt(float x, float y, EditorConnection::ParamID& id);

class EditorInput {
public:
    using ParamID = EditorConnection::ParamID;

    EditorInput(EditorConnection& controller, InputWindow& window) : controller(controller), window(window) {}

    // A press; reset (double-click, Ctrl) asks a knob or the slider for its default value.
    void press(float x, float y, bool reset);
    // A mouse move during a gesture; fine (Shift) makes knobs ten times slower.
    void move(float x, float y, bool fine);
    // delta in wheel units, 120 a notch; fine (Shift) makes unlocked steps ten times smaller.
    void wheel(float x, float y, int delta, bool fine);
    // Release, lost capture or a closing view: ends the open gesture, if any, at the host.
    void endGesture();

    bool locked() const { return detent.engaged; }

    // The parameter for the host's menu at a point, as parameterAt; none during a gesture, which the
    // menu would cut off.
    bool menuTarget(float x, float y, ParamID& id) const { return dragParam == kNoParam && parameterAt(x, y, id); }

private:
    static constexpr ParamID kNoParam = 0xFFFFFFFF;

    double value(ParamID id) const { return controller.getParamNormalized(id); }
    void beginGesture(ParamID id);
    void set(ParamID id, double v);
    void one(ParamID id, double v);

    EditorConnection& controller;
    InputWindow& window;
    ParamID dragParam = kNoParam;
    float lastX = 0, lastY = 0;
    double bodyPosition = 0;             // the slider's unsnapped position during a gesture
    norvel::design::ManualDetent detent; // knob drags; engaged is the lock
    int wheelRemainder = 0;              // wheel motion not yet a whole notch
};

} // namespace kt514::vst3
