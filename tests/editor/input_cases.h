#pragma once
// Pointer gestures on the editor and the edit calls the host must see for each, whatever window
// system delivers them: the Win32 and the X11 view tests drive these same cases.

#include "plugin/parameters.h"
#include "support/edit_calls.h"

#include <vector>

namespace kt514::vst3::test {

constexpr double kGainDefault = 0.7868361902876972;
constexpr double kBodyDefault = 0.8250095620788229;

// Where to press each knob and the slider (design units = pixels at scale 1).
struct Point {
    int x, y;
};
constexpr Point kDrive{100, 472}, kGain{420, 472}, kInput{239, 666}, kMix{398, 666}, kBodyLine{0, 494};
constexpr Point kLock{470, 670};

// Clicks around the lock's edges: each hit toggles it.
struct LockClick {
    int x, y;
    bool hit;
};
inline const LockClick kLockClicks[] = {
    {466, 666, true},  {496, 702, true},  {497, 666, false}, {466, 703, false},
    {465, 680, false}, {480, 665, false}, {480, 690, true},
};

// A click on a button, then a move upwards that must change nothing.
struct ButtonCase {
    const char* what;
    double before; // of the parameter the button sets
    ParamID id;
    int x, y;
    EditCalls expected;
};
inline const ButtonCase kButtonCases[] = {
    {"LO-FI on", 0.0, kLoFiId, 60, 649, {begin(kLoFiId), perform(kLoFiId, 1.0), end(kLoFiId)}},
    {"LO-FI off", 1.0, kLoFiId, 139, 682, {begin(kLoFiId), perform(kLoFiId, 0.0), end(kLoFiId)}},
    {"LO-FI at a half counts as on", 0.5, kLoFiId, 100, 660, {begin(kLoFiId), perform(kLoFiId, 0.0), end(kLoFiId)}},
    {"right of LO-FI", 0.0, kLoFiId, 140, 660, {}},
    {"below LO-FI", 0.0, kLoFiId, 100, 683, {}},
    {"IN", 1.0, kMeterModeId, 112, 333, {begin(kMeterModeId), perform(kMeterModeId, 0.0), end(kMeterModeId)}},
    {"GR", 0.0, kMeterModeId, 299, 366, {begin(kMeterModeId), perform(kMeterModeId, 0.5), end(kMeterModeId)}},
    {"OUT", 0.0, kMeterModeId, 328, 350, {begin(kMeterModeId), perform(kMeterModeId, 1.0), end(kMeterModeId)}},
    {"OUT again", 1.0, kMeterModeId, 407, 340, {begin(kMeterModeId), perform(kMeterModeId, 1.0), end(kMeterModeId)}},
    {"between IN and GR", 0.5, kMeterModeId, 200, 350, {}},
    {"meter face", 0.5, kMeterModeId, 260, 200, {}},
    {"header", 0.5, kMeterModeId, 5, 5, {}},
};

// A press on a knob, vertical moves (each reported with the value the component then holds) and
// the release.
struct KnobMove {
    int dy; // positive downwards
    bool shift;
    double value;
};
struct KnobDragCase {
    const char* what;
    bool locked;
    Point at;
    ParamID id;
    double start;
    std::vector<KnobMove> moves;
};
inline const KnobDragCase kKnobDragCases[] = {
    {"locked: nine units stay, the tenth crosses",
     true,
     kGain,
     kGainId,
     0.4,
     {{-9, false, 0.4}, {-1, false, 0.5}, {30, false, 0.3}}},
    {"locked with Shift: ten times finer", true, kMix, kMixId, 0.4, {{-90, true, 0.4}, {-20, true, 0.5}}},
    {"unlocked: 200 units for the full range, 2000 with Shift",
     false,
     kDrive,
     kSlayId,
     0.5,
     {{-40, false, 0.7}, {-40, true, 0.72}, {-200, false, 1.0}, {300, false, 0.0}}},
    {"unlocked INPUT", false, kInput, kInputGainId, 0.8, {{20, false, 0.7}, {0, false, 0.7}}},
    // With the pointer held by the view, positions above the window are negative.
    {"locked, above the window", true, kGain, kGainId, 0.0, {{-482, false, 1.0}}},
};

// A press on the BODY slider's line, horizontal moves and the release.
struct BodyDragCase {
    const char* what;
    bool locked;
    int pressX;
    std::vector<int> movesX;
    EditCalls expected;
};
inline const BodyDragCase kBodyDragCases[] = {
    {"locked, on a detent",
     true,
     260,
     {270},
     {begin(kBodyId), perform(kBodyId, 0.5), perform(kBodyId, 0.6), end(kBodyId)}},
    // p = 77 / 150 snaps to 0.5, but the drag goes on from 0.51333...
    {"locked, between detents",
     true,
     262,
     {272},
     {begin(kBodyId), perform(kBodyId, 0.5), perform(kBodyId, 0.6), end(kBodyId)}},
    {"unlocked",
     false,
     262,
     {272, 500, 100},
     {begin(kBodyId), perform(kBodyId, 77.0 / 150), perform(kBodyId, 87.0 / 150), perform(kBodyId, 1.0),
      perform(kBodyId, 0.0), end(kBodyId)}},
    {"left edge of the slider", true, 177, {}, {begin(kBodyId), perform(kBodyId, 0.0), end(kBodyId)}},
    {"right edge of the slider", false, 342, {}, {begin(kBodyId), perform(kBodyId, 1.0), end(kBodyId)}},
    {"left of the slider", true, 176, {250}, {}},
    {"right of the slider", true, 343, {250}, {}},
    {"unlocked, left of the window",
     false,
     260,
     {-10},
     {begin(kBodyId), perform(kBodyId, 0.5), perform(kBodyId, 0.0), end(kBodyId)}},
};

// A reset to the default value by Ctrl+press or double-click, from 0.2 (LO-FI from 0).
struct ResetCase {
    const char* what;
    ParamID id;
    Point at;
    bool ctrl; // else a double-click
    EditCalls expected;
};
inline const ResetCase kResetCases[] = {
    {"Ctrl on GAIN", kGainId, kGain, true, {begin(kGainId), perform(kGainId, kGainDefault), end(kGainId)}},
    {"Ctrl on DRIVE", kSlayId, kDrive, true, {begin(kSlayId), perform(kSlayId, 1.0), end(kSlayId)}},
    {"Ctrl on INPUT", kInputGainId, kInput, true, {begin(kInputGainId), perform(kInputGainId, 0.8), end(kInputGainId)}},
    {"Ctrl on MIX", kMixId, kMix, true, {begin(kMixId), perform(kMixId, 1.0), end(kMixId)}},
    {"Ctrl on BODY", kBodyId, {300, 494}, true, {begin(kBodyId), perform(kBodyId, kBodyDefault), end(kBodyId)}},
    // The first press opens a drag that its release closes unchanged; the double-click resets.
    {"double-click on GAIN",
     kGainId,
     kGain,
     false,
     {begin(kGainId), end(kGainId), begin(kGainId), perform(kGainId, kGainDefault), end(kGainId)}},
    {"double-click on BODY",
     kBodyId,
     {185, 494},
     false,
     {begin(kBodyId), perform(kBodyId, 0.0), end(kBodyId), begin(kBodyId), perform(kBodyId, kBodyDefault),
      end(kBodyId)}},
    {"Ctrl on LO-FI is a plain click",
     kLoFiId,
     {100, 660},
     true,
     {begin(kLoFiId), perform(kLoFiId, 1.0), end(kLoFiId)}},
};

// One gesture on the parameter, begun once and ended once, with edits only in between.
inline bool oneGesture(const EditCalls& calls, ParamID id) {
    for (size_t i = 0; i < calls.size(); ++i) {
        const EditCall::Kind kind = i == 0                  ? EditCall::Begin
                                    : i + 1 == calls.size() ? EditCall::End
                                                            : EditCall::Perform;
        if (calls[i].kind != kind || calls[i].id != id)
            return false;
    }
    return calls.size() >= 2;
}

// A right-click: the host's menu for the parameter under it, or no menu at all.
struct MenuCase {
    const char* what;
    Point at;  // design units
    bool menu; // a menu is asked for, for id
    ParamID id;
};
inline const MenuCase kMenuCases[] = {
    {"DRIVE", kDrive, true, kSlayId},
    {"GAIN's value text", {420, 550}, true, kGainId},
    {"INPUT's top left corner", {183, 610}, true, kInputGainId},
    {"MIX's value text", {398, 740}, true, kMixId},
    {"BODY", {300, 494}, true, kBodyId},
    {"LO-FI", {100, 660}, true, kLoFiId},
    {"OUT", {368, 350}, true, kMeterModeId},
    {"the lock", kLock, false, 0},
    {"the meter face", {260, 200}, false, 0},
    {"just right of LO-FI", {140, 660}, false, 0},
    {"the header", {5, 5}, false, 0},
};

} // namespace kt514::vst3::test
