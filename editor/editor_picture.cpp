#include "editor/editor_picture.h"

#include "design/drawing_kit.h"
#include "editor/editor_layout.h"
#include "plugin/parameter_text.h"

#include <chrono>
#include <cwchar>

namespace kt514::vst3 {

using namespace norvel::design;

namespace {

Rect rectOf(const Region& r) {
    return {r.x, r.y, r.width, r.height};
}

// Shows one band of the header strip through a clip: the strip keeps each element in a fixed place.
void drawHeaderPart(Canvas& c, const Rect& clip, float dx, float dy, float width) {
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
    const float x0 = 496 - b1.width - b2.width - 1;
    c.fillPath(first.moved(x0 - b1.x, 16 - b1.y), Brush::color(labelColor));
    c.fillPath(second.moved(x0 + b1.width + 1 - b2.x, 16 - b2.y), Brush::color(labelColor));
}

void drawMeterScale(Canvas& c, const EditorPicture& picture) {
    static const wchar_t* const levelLabels[] = {L"-24", L"-12", L"0", L"+4", L"+8", L"+12"};
    static const wchar_t* const reductionLabels[] = {L"0", L"4", L"8", L"12", L"16", L"20"};
    const wchar_t* const* labels = picture.meterMode == 1 ? reductionLabels : levelLabels;
    ArcVUMark marks[6];
    for (int i = 0; i < 6; ++i)
        marks[i] = {210.0 + 24.0 * i, labels[i]};
    drawArcVUScale(c, rectOf(kMeterBounds), marks, 6);

    static const wchar_t* const captions[] = {L"INPUT", L"GAIN REDUCTION", L"OUTPUT"};
    drawText(c, captions[picture.meterMode], rectOf(kMeterCaption), 11, scaleColor, false, false);

    for (int mode = 0; mode < 3; ++mode) {
        const MeterButton& button = kMeterButtons[mode];
        drawButton(c, rectOf(button.region), button.label, ColorRole::Cyan, picture.meterMode == mode);
    }
}

// A control's value in its units, as the parameter table formats it for the editor.
void drawReadout(Canvas& c, ParamID id, double value, const Rect& rect) {
    const ParameterRow& row = parameterRow(id);
    wchar_t text[64];
    std::swprintf(text, 64, row.readout, displayNumber(row.style, value));
    drawText(c, text, rect, 19, valueColor, true, false);
}

void drawKnobs(Canvas& c, const EditorPicture& picture) {
    for (const KnobSpec& knob : knobs) {
        const double v = picture.value(knob.id);
        drawKnob(c, knob.x, knob.y, knob.radius(), v, knob.role, knob.large());

        drawReadout(c, knob.id, v, rectOf(knob.valueRegion()));
    }
}

void drawBodySlider(Canvas& c, double value) {
    const Region& r = kBodyTrack;
    c.fillRect(rectOf(r), Brush::linear({r.x, r.y}, {r.x + r.width, r.y}, 0xFF53421E, amber));

    // A rounded rectangle: four quarter arcs, one in each corner.
    const Region t = bodyThumb(value);
    const float k = kBodyThumbCorner, right = t.x + (t.width - k), bottom = t.y + (t.height - k);
    Path thumb;
    thumb.arc({t.x, t.y, k, k}, 180.0f, 90.0f);
    thumb.arc({right, t.y, k, k}, 270.0f, 90.0f);
    thumb.arc({right, bottom, k, k}, 0.0f, 90.0f);
    thumb.arc({t.x, bottom, k, k}, 90.0f, 90.0f);
    thumb.close();
    c.fillPath(thumb, Brush::linear({t.x, t.y}, {t.x + t.width, t.y + t.height}, 0xFF3E4345, 0xFF131718));
    c.drawPath({Brush::color(0xFF697071), 1.0f}, thumb);

    drawReadout(c, kBodyId, value, rectOf(kBodyValue));
}

} // namespace

bool EditorPicture::sameControls(const EditorPicture& other) const {
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (!(values[slot] == other.values[slot]))
            return false;
    return meterMode == other.meterMode && locked == other.locked;
}

EditorPicture gatherPicture(EditorConnection& connection, bool locked, std::int64_t nowMs) {
    EditorPicture p;
    for (int slot = 0; slot < kParameterCount; ++slot)
        p.values[slot] = connection.getParamNormalized(kParameterOrder[slot]);
    p.meterMode = meterDisplayMode(p.value(kMeterModeId));
    EditorConnection::MeterSnapshot snapshot;
    const bool consistent = connection.readMeterSnapshot(snapshot);
    p.reading = meterReading(consistent, snapshot.mode, snapshot.timeMs, snapshot.decibels, p.meterMode, nowMs);
    p.locked = locked;
    return p;
}

std::int64_t steadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void drawEditorBackground(Canvas& c) {
    drawSurface(c, kDesignWidth, kDesignHeight);

    drawHeaderPart(c, {20, 10, 84, 35}, -15, 6, 1000); // the maker's monogram
    drawText(c, L"NORVEL", {105, 20, 115, 18}, 10, scaleColor, false, false);
    drawProductName(c);
    drawHeaderPart(c, {23, 57, 472, 2}, -7, 8.5f, 530); // a band of the accent rule

    drawArcVUFace(c, rectOf(kMeterBounds));
    for (const KnobSpec& knob : knobs)
        drawText(c, knob.label, rectOf(knob.captionRegion()), 16, labelColor, false, false);
    drawText(c, parameterRow(kBodyId).caption, rectOf(kBodyCaption), 16, labelColor, false, false);

    c.drawLine({Brush::color(0xFF34393A), 1.0f}, {24.0f, 578.0f}, {496.0f, 578.0f});
}

void drawEditorControls(Canvas& c, const EditorPicture& picture) {
    drawMeterScale(c, picture);
    drawKnobs(c, picture);
    drawBodySlider(c, picture.value(kBodyId));
    drawButton(c, rectOf(kLoFiButton), parameterRow(kLoFiId).caption, ColorRole::Amber, picture.value(kLoFiId) >= 0.5);
    drawLock(c, kLockRegion.x, kLockRegion.y, picture.locked, false);
}

void drawEditorReading(Canvas& c, const EditorPicture& picture) {
    drawArcVUNeedle(c, rectOf(kMeterBounds), meterNeedleAngle(picture.meterMode, picture.reading));
    wchar_t readout[64];
    meterReadoutText(picture.reading, readout);
    drawText(c, readout, rectOf(kMeterReadout), 24, labelColor, true, false);
}

} // namespace kt514::vst3
