/*
 * Turns the plug-in's state into an EditorPicture and draws the editor from it in design units.
 * gatherPicture reads every parameter, the meter mode and a meter reading into one value. Each
 * EditorPart compares two pictures to tell whether its look changed, gives the box its drawing
 * stays within, and draws itself, so the frame code can restore and redraw only that box.
 * drawEditorBackground draws everything that never changes with the picture; drawEditorParts draws
 * the parts whose bits are set.
 */
#include "editor/editor_picture.h"

#include "design/drawing_kit.h"
#include "plugin/parameter_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cwchar>

namespace kt514::vst3 {

using namespace norvel::design;

namespace {

Rect rectOf(const Region& r) {
    return {r.x, r.y, r.width, r.height};
}

// Grows the region by `by` on every side: kLoFiButton {60, 649, 80, 34} outset by 5 becomes {55,
// 644, 90, 44}.
Region outset(const Region& r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// Value texts are centred in their rectangles, which neighbours' rectangles overlap; none is wider
// than this ("-96.0 dB" is about 70 units), so a text's box leaves its neighbours' texts alone.
constexpr float kValueTextWidth = 120;

// Keeps the region's rows but narrows it to kValueTextWidth around its centre; SLAY's value region
// {16, 607, 168, 25} gives {40, 607, 120, 25}.
Region valueTextBox(const Region& rect) {
    return {rect.x + (rect.width - kValueTextWidth) / 2, rect.y, kValueTextWidth, rect.height};
}

// Everything a knob draws lies within this many radii of its centre: the large knob's scale reaches
// 1.31 radii and its shadow 1.37 below, the small one's 1.40 and 1.55.
Region knobBox(const KnobSpec& knob) {
    // A large knob (size 140) has radius 60 * 140 / 200 = 42 and reaches 58.8 units; a small one
    // (size 112) has radius 22.4 and reaches 35.84.
    const float reach = (knob.large() ? 1.4f : 1.6f) * knob.radius();
    return {knob.x - reach, knob.y - reach, 2 * reach, 2 * reach};
}

// The kit fits the meter's 334 x 182 box into the meter's bounds, keeping its proportions; the needle
// pivots at (167, 172) of the box, its tip 142 away, under a cap of radius 3.
struct MeterBox {
    double scale, x, y;
    Point at(double bx, double by) const {
        return {static_cast<float>(x + bx * scale), static_cast<float>(y + by * scale)};
    }
};

MeterBox meterBox() {
    const Region& r = kMeterBounds;
    // The smaller of the two ratios fits the box, and the spare space is split evenly: 434 / 334 ≈
    // 1.2994 wins over 237 / 182 ≈ 1.3022, so x stays 43 and y is about 78.26.
    const double s = std::min(r.width / 334.0, r.height / 182.0);
    return {s, r.x + (r.width - 334.0 * s) / 2, r.y + (r.height - 182.0 * s) / 2};
}

double needleAngle(const EditorPicture& picture) {
    return meterNeedleAngle(picture.meterMode, picture.reading);
}

Region needleBox(const EditorPicture& picture) {
    // The rectangle spanning pivot and tip, grown by the cap's radius at the meter's scale, so a
    // needle at any angle stays inside.
    const MeterBox box = meterBox();
    const Point pivot = box.at(167, 172), tip = needleTip(picture);
    const float cap = static_cast<float>(3 * box.scale);
    const float left = std::min(pivot.x, tip.x) - cap, top = std::min(pivot.y, tip.y) - cap;
    return {left, top, std::max(pivot.x, tip.x) + cap - left, std::max(pivot.y, tip.y) + cap - top};
}

bool sameValue(double a, double b) {
    // NaN never equals itself; without this test a NaN value would count as changed on every
    // update and be redrawn forever.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Compares the formatted texts, so a change too small to show in the readout does not redraw it.
bool sameReadout(ParamID id, double a, double b) {
    wchar_t textA[64], textB[64];
    readoutText(parameterRow(id), a, textA);
    readoutText(parameterRow(id), b, textB);
    return std::wcscmp(textA, textB) == 0;
}

bool sameMeterReadout(const MeterReading& a, const MeterReading& b) {
    wchar_t textA[64], textB[64];
    meterReadoutText(a, textA);
    meterReadoutText(b, textB);
    return std::wcscmp(textA, textB) == 0;
}

void drawReadout(Canvas& c, ParamID id, double value, const Region& rect) {
    wchar_t text[64];
    readoutText(parameterRow(id), value, text);
    drawText(c, text, rectOf(rect), 19, valueColor, true, false);
}

// Shows one band of the header strip through a clip: the strip keeps each element in a fixed place.
void drawHeaderPart(Canvas& c, const Rect& clip, float dx, float dy, float width) {
    // Save and restore keep the clip and translation from reaching later drawing on the same
    // canvas.
    c.save();
    c.intersectClip(clip);
    c.translate(dx, dy);
    drawHeader(c, width, L"", L"", 0.8f);
    c.restore();
}

// "Varn" bold and "Tesk" light, side by side one unit apart, ending at x = 496.
void drawProductName(Canvas& c) {
    Path first, second;
    first.text(L"Varn", {Face::Regular, 28.0f, true});
    second.text(L"Tesk", {Face::Light, 28.0f, false});
    const Rect b1 = c.bounds(first);
    const Rect b2 = c.bounds(second);
    // Places "Varn" so that it, the one-unit gap and "Tesk" together end at x = 496; each path is
    // moved by its own bounds so its ink, not its origin, starts at the chosen point.
    const float x0 = 496 - b1.width - b2.width - 1;
    c.fillPath(first.moved(x0 - b1.x, 16 - b1.y), Brush::color(labelColor));
    c.fillPath(second.moved(x0 + b1.width + 1 - b2.x, 16 - b2.y), Brush::color(labelColor));
}

void drawMeterScale(Canvas& c, int meterMode) {
    static const wchar_t* const levelLabels[] = {L"-24", L"-12", L"0", L"+4", L"+8", L"+12"};
    static const wchar_t* const reductionLabels[] = {L"0", L"4", L"8", L"12", L"16", L"20"};
    // Mode 1 (GR) shows reduction labels; the other modes show level labels.
    const wchar_t* const* labels = meterMode == 1 ? reductionLabels : levelLabels;
    ArcVUMark marks[6];
    for (int i = 0; i < 6; ++i)
        marks[i] = {210.0 + 24.0 * i, labels[i]};
    drawArcVUScale(c, rectOf(kMeterBounds), marks, 6);

    static const wchar_t* const captions[] = {L"INPUT", L"GAIN REDUCTION", L"OUTPUT"};
    // captions and kMeterButtons are indexed by meterMode, which has to be 0, 1 or 2.
    drawText(c, captions[meterMode], rectOf(kMeterCaption), 11, scaleColor, false, false);

    for (int mode = 0; mode < 3; ++mode) {
        const MeterButton& button = kMeterButtons[mode];
        drawButton(c, rectOf(button.region), button.label, ColorRole::Cyan, meterMode == mode);
    }
}

void drawBodySlider(Canvas& c, double value) {
    const Region& r = kBodyTrack;
    // The track fades horizontally from a dark tone at its left end to amber at its right.
    c.fillRect(rectOf(r), Brush::linear({r.x, r.y}, {r.x + r.width, r.y}, 0xFF53421E, amber));

    // A rounded rectangle: four quarter arcs, one in each corner. Where its value text reads the value
    // (clamped, a non-finite one as 0), so does the thumb.
    const Region t = bodyThumb(clamp01(value));
    // right and bottom are the origins of the k x k arc boxes in the far corners; the four arcs
    // run clockwise from the top-left corner.
    const float k = kBodyThumbCorner, right = t.x + (t.width - k), bottom = t.y + (t.height - k);
    Path thumb;
    thumb.arc({t.x, t.y, k, k}, 180.0f, 90.0f);
    thumb.arc({right, t.y, k, k}, 270.0f, 90.0f);
    thumb.arc({right, bottom, k, k}, 0.0f, 90.0f);
    thumb.arc({t.x, bottom, k, k}, 90.0f, 90.0f);
    thumb.close();
    c.fillPath(thumb, Brush::linear({t.x, t.y}, {t.x + t.width, t.y + t.height}, 0xFF3E4345, 0xFF131718));
    c.drawPath({Brush::color(0xFF697071), 1.0f}, thumb);
}

// The track and the thumb at both ends, with the thumb's outline.
Region bodySliderBox() {
    // bodyThumb(0) starts at 172.5 and bodyThumb(1) ends at 347.5, so the box is {172, 477.5, 176,
    // 31} after the half-unit outline margin.
    const Region low = bodyThumb(0), high = bodyThumb(1);
    return outset({low.x, low.y, high.x + high.width - low.x, low.height}, 0.5f);
}

bool loFiOn(const EditorPicture& picture) {
    // The same 0.5 threshold the press uses to toggle LO-FI.
    return picture.value(kLoFiId) >= 0.5;
}

} // namespace

EditorPicture gatherPicture(EditorConnection& connection, bool locked, std::int64_t nowMs) {
    EditorPicture p;
    // values follows slot order, the order of kParameterOrder, which EditorPicture::value is
    // expected to map ids back into.
    for (int slot = 0; slot < kParameterCount; ++slot)
        p.values[slot] = connection.getParamNormalized(kParameterOrder[slot]);
    p.meterMode = meterDisplayMode(p.value(kMeterModeId));
    EditorConnection::MeterSnapshot snapshot;
    const bool consistent = connection.readMeterSnapshot(snapshot);
    // Whether the snapshot was read consistently goes to meterReading along with it, which decides
    // the reading and its validity from that and the snapshot's age against nowMs.
    p.reading = meterReading(consistent, snapshot.mode, snapshot.timeMs, snapshot.decibels, p.meterMode, nowMs);
    p.locked = locked;
    return p;
}

std::int64_t steadyNowMs() {
    // A steady clock, so changes to the wall clock cannot age or freshen a meter reading.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Point needleTip(const EditorPicture& picture) {
    // With y down, 270 degrees points straight up: cos 0 and sin -1 put the tip at box point (167,
    // 30), 142 above the pivot.
    const double theta = std::clamp(needleAngle(picture), 210.0, 330.0) * (3.14159265358979323846 / 180.0);
    return meterBox().at(167 + 142 * std::cos(theta), 172 + 142 * std::sin(theta));
}

Region EditorPart::box(const EditorPicture& picture) const {
    switch (kind) {
    case MeterScale: { // the scale and caption inside the meter, the mode buttons with their glow below it
        const Region& last = kMeterButtons[2].region;
        // From the meter's top down to 5 units below the mode buttons: 333 + 34 + 5 - 78 = 294
        // units high.
        return {kMeterBounds.x, kMeterBounds.y, kMeterBounds.width, last.y + last.height + 5 - kMeterBounds.y};
    }
    case Knob:
        return knobBox(knobs[knob]);
    case KnobValue:
        return valueTextBox(knobs[knob].valueRegion());
    case BodySlider:
        return bodySliderBox();
    case BodyValue:
        return valueTextBox(kBodyValue);
    case LoFi:
        return outset(kLoFiButton, 5); // the button's glow
    case Lock:
        return kLockRegion;
    case Needle:
        return needleBox(picture);
    case Readout:
        return kMeterReadout;
    }
    return {};
}

bool EditorPart::changed(const EditorPicture& shown, const EditorPicture& next) const {
    switch (kind) {
    case MeterScale:
        return shown.meterMode != next.meterMode;
    case Knob:
        return !sameValue(shown.value(knobs[knob].id), next.value(knobs[knob].id));
    case KnobValue: {
        const ParamID id = knobs[knob].id;
        return !sameReadout(id, shown.value(id), next.value(id));
    }
    case BodySlider:
        return !sameValue(shown.value(kBodyId), next.value(kBodyId));
    case BodyValue:
        return !sameReadout(kBodyId, shown.value(kBodyId), next.value(kBodyId));
    case LoFi:
        return loFiOn(shown) != loFiOn(next);
    case Lock:
        return shown.locked != next.locked;
    case Needle:
        // The needle is compared by its angle, not its tip, so any change of angle redraws it.
        return needleAngle(shown) != needleAngle(next);
    case Readout:
        // Compares the readout texts, as sameReadout does for values.
        return !sameMeterReadout(shown.reading, next.reading);
    }
    return false;
}

void EditorPart::draw(Canvas& c, const EditorPicture& picture) const {
    switch (kind) {
    case MeterScale:
        drawMeterScale(c, picture.meterMode);
        break;
    case Knob: {
        const KnobSpec& k = knobs[knob];
        drawKnob(c, k.x, k.y, k.radius(), picture.value(k.id), k.role, k.large());
        break;
    }
    case KnobValue:
        drawReadout(c, knobs[knob].id, picture.value(knobs[knob].id), knobs[knob].valueRegion());
        break;
    case BodySlider:
        drawBodySlider(c, picture.value(kBodyId));
        break;
    case BodyValue:
        drawReadout(c, kBodyId, picture.value(kBodyId), kBodyValue);
        break;
    case LoFi:
        drawButton(c, rectOf(kLoFiButton), parameterRow(kLoFiId).caption, ColorRole::Amber, loFiOn(picture));
        break;
    case Lock:
        // The lock is drawn from the region's corner, as the layout's comment on kLockRegion
        // requires.
        drawLock(c, kLockRegion.x, kLockRegion.y, picture.locked, false);
        break;
    case Needle:
        drawArcVUNeedle(c, rectOf(kMeterBounds), needleAngle(picture));
        break;
    case Readout: {
        wchar_t readout[64];
        meterReadoutText(picture.reading, readout);
        drawText(c, readout, rectOf(kMeterReadout), 24, labelColor, true, false);
        break;
    }
    }
}

void drawEditorBackground(Canvas& c) {
    drawSurface(c, kDesignWidth, kDesignHeight);

    // Only the band of the header strip inside the clip shows; the offsets move that band of the
    // strip under the clip.
    drawHeaderPart(c, {20, 10, 84, 35}, -15, 6, 1000); // the maker's monogram
    drawText(c, L"NORVEL", {105, 20, 115, 18}, 10, scaleColor, false, false);
    drawProductName(c);
    drawHeaderPart(c, {23, 57, 472, 2}, -7, 8.5f, 530); // a band of the accent rule

    drawArcVUFace(c, rectOf(kMeterBounds));
    for (const KnobSpec& knob : knobs)
        drawText(c, knob.label, rectOf(knob.captionRegion()), 16, labelColor, false, false);
    drawText(c, parameterRow(kBodyId).caption, rectOf(kBodyCaption), 16, labelColor, false, false);

    // A one-unit rule across the editor at y = 578.
    c.drawLine({Brush::color(0xFF34393A), 1.0f}, {24.0f, 578.0f}, {496.0f, 578.0f});
}

void drawEditorParts(Canvas& c, const EditorPicture& picture, EditorParts parts) {
    // Bit i of parts selects kEditorParts[i], so a part's bit position is its index in that table.
    for (int i = 0; i < kEditorPartCount; ++i)
        if (parts >> i & 1)
            kEditorParts[i].draw(c, picture);
}

} // namespace kt514::vst3
