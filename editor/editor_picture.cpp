#include "editor/editor_picture.h"

#include "design/win/drawing_kit.h"
#include "editor/editor_layout.h"
#include "plugin/parameter_text.h"

#include <cwchar>

namespace kt514::vst3 {

using namespace Gdiplus;
using namespace norvel::design::win;

namespace {

RectF rectOf(const Region& r) {
    return {r.x, r.y, r.width, r.height};
}

// Shows one band of the header strip through a clip: the strip keeps each element in a fixed place.
void drawHeaderPart(Graphics& g, const RectF& clip, float dx, float dy, float width) {
    const GraphicsState state = g.Save();
    g.SetClip(clip, CombineModeReplace);
    g.TranslateTransform(dx, dy);
    drawHeader(g, width, L"", L"", 0.8f);
    g.Restore(state);
}

// "Varn" bold and "Tesk" light, side by side one unit apart, ending at x = 496.
void drawProductName(Graphics& g) {
    StringFormat format;
    format.SetFormatFlags(StringFormatFlagsNoWrap | StringFormatFlagsNoFitBlackBox);
    const FontFamily bold(L"Segoe UI"), light(L"Segoe UI Light");
    GraphicsPath first, second;
    first.AddString(L"Varn", -1, &bold, FontStyleBold, 28, PointF(0, 0), &format);
    second.AddString(L"Tesk", -1, &light, FontStyleRegular, 28, PointF(0, 0), &format);
    RectF b1, b2;
    first.GetBounds(&b1);
    second.GetBounds(&b2);
    const float x0 = 496 - b1.Width - b2.Width - 1;
    Matrix move1, move2;
    move1.Translate(x0 - b1.X, 16 - b1.Y);
    move2.Translate(x0 + b1.Width + 1 - b2.X, 16 - b2.Y);
    first.Transform(&move1);
    second.Transform(&move2);
    SolidBrush brush(labelColor);
    g.FillPath(&brush, &first);
    g.FillPath(&brush, &second);
}

void drawMeterScale(Graphics& g, const EditorPicture& picture) {
    static const wchar_t* const levelLabels[] = {L"-24", L"-12", L"0", L"+4", L"+8", L"+12"};
    static const wchar_t* const reductionLabels[] = {L"0", L"4", L"8", L"12", L"16", L"20"};
    const wchar_t* const* labels = picture.meterMode == 1 ? reductionLabels : levelLabels;
    ArcVUMark marks[6];
    for (int i = 0; i < 6; ++i)
        marks[i] = {210.0 + 24.0 * i, labels[i]};
    drawArcVUScale(g, rectOf(kMeterBounds), marks, 6);

    static const wchar_t* const captions[] = {L"INPUT", L"GAIN REDUCTION", L"OUTPUT"};
    drawText(g, captions[picture.meterMode], rectOf(kMeterCaption), 11, scaleColor, false, false);

    for (int mode = 0; mode < 3; ++mode) {
        const MeterButton& button = kMeterButtons[mode];
        drawButton(g, rectOf(button.region), button.label, ColorRole::Cyan, picture.meterMode == mode);
    }
}

// A control's value in its units, as the parameter table formats it for the editor.
void drawReadout(Graphics& g, ParamID id, double value, const RectF& rect) {
    const ParameterRow& row = parameterRow(id);
    wchar_t text[64];
    std::swprintf(text, 64, row.readout, displayNumber(row.style, value));
    drawText(g, text, rect, 19, valueColor, true, false);
}

void drawKnobs(Graphics& g, const EditorPicture& picture) {
    for (const KnobSpec& knob : knobs) {
        const double v = picture.value(knob.id);
        drawKnob(g, knob.x, knob.y, knob.radius(), v, knob.role, knob.large());

        drawReadout(g, knob.id, v, rectOf(knob.valueRegion()));
    }
}

void drawBodySlider(Graphics& g, double value) {
    const Region& r = kBodyTrack;
    LinearGradientBrush track(PointF(r.x, r.y), PointF(r.x + r.width, r.y), Color(0xFF53421E), amber);
    g.FillRectangle(&track, rectOf(r));

    // A rounded rectangle: four quarter arcs, one in each corner.
    const Region t = bodyThumb(value);
    const float c = kBodyThumbCorner, right = t.x + (t.width - c), bottom = t.y + (t.height - c);
    GraphicsPath thumb;
    thumb.AddArc(t.x, t.y, c, c, 180.0f, 90.0f);
    thumb.AddArc(right, t.y, c, c, 270.0f, 90.0f);
    thumb.AddArc(right, bottom, c, c, 0.0f, 90.0f);
    thumb.AddArc(t.x, bottom, c, c, 90.0f, 90.0f);
    thumb.CloseFigure();
    LinearGradientBrush fill(PointF(t.x, t.y), PointF(t.x + t.width, t.y + t.height), Color(0xFF3E4345),
                             Color(0xFF131718));
    g.FillPath(&fill, &thumb);
    Pen outline(Color(0xFF697071), 1.0f);
    g.DrawPath(&outline, &thumb);

    drawReadout(g, kBodyId, value, rectOf(kBodyValue));
}

} // namespace

bool EditorPicture::sameControls(const EditorPicture& other) const {
    for (int slot = 0; slot < kParameterCount; ++slot)
        if (!(values[slot] == other.values[slot]))
            return false;
    return meterMode == other.meterMode && locked == other.locked;
}

void drawEditorBackground(Graphics& g) {
    drawSurface(g, kDesignWidth, kDesignHeight);

    drawHeaderPart(g, RectF(20, 10, 84, 35), -15, 6, 1000); // the maker's monogram
    drawText(g, L"NORVEL", RectF(105, 20, 115, 18), 10, scaleColor, false, false);
    drawProductName(g);
    drawHeaderPart(g, RectF(23, 57, 472, 2), -7, 8.5f, 530); // a band of the accent rule

    drawArcVUFace(g, rectOf(kMeterBounds));
    for (const KnobSpec& knob : knobs)
        drawText(g, knob.label, rectOf(knob.captionRegion()), 16, labelColor, false, false);
    drawText(g, parameterRow(kBodyId).caption, rectOf(kBodyCaption), 16, labelColor, false, false);

    Pen divider(Color(0xFF34393A), 1.0f);
    g.DrawLine(&divider, 24.0f, 578.0f, 496.0f, 578.0f);
}

void drawEditorControls(Graphics& g, const EditorPicture& picture) {
    drawMeterScale(g, picture);
    drawKnobs(g, picture);
    drawBodySlider(g, picture.value(kBodyId));
    drawButton(g, rectOf(kLoFiButton), parameterRow(kLoFiId).caption, ColorRole::Amber, picture.value(kLoFiId) >= 0.5);
    drawLock(g, kLockRegion.x, kLockRegion.y, picture.locked, false);
}

void drawEditorReading(Graphics& g, const EditorPicture& picture) {
    drawArcVUNeedle(g, rectOf(kMeterBounds), meterNeedleAngle(picture.meterMode, picture.reading));
    wchar_t readout[64];
    meterReadoutText(picture.reading, readout);
    drawText(g, readout, rectOf(kMeterReadout), 24, labelColor, true, false);
}

} // namespace kt514::vst3
