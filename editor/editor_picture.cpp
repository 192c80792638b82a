#include "editor/editor_picture.h"

#include "dsp/processor.h"
#include "editor/editor_layout.h"

#include <cwchar>

namespace kt514::vst3 {

using namespace Gdiplus;
using namespace norvel::design::win;

namespace {

const RectF kMeterBounds(43, 78, 434, 237);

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
    drawArcVUScale(g, kMeterBounds, marks, 6);

    static const wchar_t* const captions[] = {L"INPUT", L"GAIN REDUCTION", L"OUTPUT"};
    drawText(g, captions[picture.meterMode], RectF(55, 285, 150, 20), 11, scaleColor, false, false);

    for (int mode = 0; mode < 3; ++mode) {
        const MeterButton& button = kMeterButtons[mode];
        drawButton(g, button.region.rect(), button.label, ColorRole::Cyan, picture.meterMode == mode);
    }
}

void drawKnobs(Graphics& g, const EditorPicture& picture) {
    for (const KnobSpec& knob : knobs) {
        const float h = knob.size / 2;
        const double v = picture.values[knob.id];
        const bool large = knob.size > 120;
        drawKnob(g, knob.x, knob.y, (large ? 60.0f : 40.0f) * knob.size / 200.0f, v, knob.role, large);

        wchar_t text[64];
        if (knob.id == kGainId)
            std::swprintf(text, 64, L"%.1f dB", Processor::gainDecibels(v));
        else if (knob.id == kInputGainId)
            std::swprintf(text, 64, L"%.1f dB", Processor::inputDecibels(v));
        else
            std::swprintf(text, 64, L"%.0f%%", 100.0 * v);
        drawText(g, text, RectF(knob.x - h - 14, knob.y + h - 5, knob.size + 28, 25), 19, valueColor, true, false);
    }
}

void drawBodySlider(Graphics& g, double value) {
    LinearGradientBrush track(PointF(kBodyTrackLeft, 491), PointF(kBodyTrackLeft + kBodyTrackLength, 491),
                              Color(0xFF53421E), amber);
    g.FillRectangle(&track, RectF(kBodyTrackLeft, 491, kBodyTrackLength, 4));

    const float t = static_cast<float>(value) * kBodyTrackLength + kBodyTrackLeft - 12.5f;
    GraphicsPath thumb;
    thumb.AddArc(t, 478.0f, 6.0f, 6.0f, 180.0f, 90.0f);
    thumb.AddArc(t + 19, 478.0f, 6.0f, 6.0f, 270.0f, 90.0f);
    thumb.AddArc(t + 19, 502.0f, 6.0f, 6.0f, 0.0f, 90.0f);
    thumb.AddArc(t, 502.0f, 6.0f, 6.0f, 90.0f, 90.0f);
    thumb.CloseFigure();
    LinearGradientBrush fill(PointF(t, 478), PointF(t + 25, 508), Color(0xFF3E4345), Color(0xFF131718));
    g.FillPath(&fill, &thumb);
    Pen outline(Color(0xFF697071), 1.0f);
    g.DrawPath(&outline, &thumb);

    wchar_t text[64];
    std::swprintf(text, 64, L"%.1f dB", Processor::bodyDecibels(value));
    drawText(g, text, RectF(180, 537, 160, 25), 19, valueColor, true, false);
}

} // namespace

bool EditorPicture::sameControls(const EditorPicture& other) const {
    for (int id = 0; id < 8; ++id)
        if (!(values[id] == other.values[id]))
            return false;
    return meterMode == other.meterMode && locked == other.locked;
}

void drawEditorBackground(Graphics& g) {
    drawSurface(g, kDesignWidth, kDesignHeight);

    drawHeaderPart(g, RectF(20, 10, 84, 35), -15, 6, 1000); // the maker's monogram
    drawText(g, L"NORVEL", RectF(105, 20, 115, 18), 10, scaleColor, false, false);
    drawProductName(g);
    drawHeaderPart(g, RectF(23, 57, 472, 2), -7, 8.5f, 530); // a band of the accent rule

    drawArcVUFace(g, kMeterBounds);
    for (const KnobSpec& knob : knobs) {
        const float h = knob.size / 2;
        drawText(g, knob.label, RectF(knob.x - h - 10, knob.y - h - 15, knob.size + 20, 24), 16, labelColor, false,
                 false);
    }
    drawText(g, L"BODY", RectF(180, 437, 160, 24), 16, labelColor, false, false);

    Pen divider(Color(0xFF34393A), 1.0f);
    g.DrawLine(&divider, 24.0f, 578.0f, 496.0f, 578.0f);
}

void drawEditorControls(Graphics& g, const EditorPicture& picture) {
    drawMeterScale(g, picture);
    drawKnobs(g, picture);
    drawBodySlider(g, picture.values[kBodyId]);
    drawButton(g, kLoFiButton.rect(), L"LO-FI", ColorRole::Amber, picture.values[kLoFiId] >= 0.5);
    drawLock(g, kLockRegion.x, kLockRegion.y, picture.locked, false);
}

void drawEditorReading(Graphics& g, const EditorPicture& picture) {
    drawArcVUNeedle(g, kMeterBounds, meterNeedleAngle(picture.meterMode, picture.reading));
    wchar_t readout[64];
    meterReadoutText(picture.reading, readout);
    drawText(g, readout, RectF(327, 278, 140, 32), 24, labelColor, true, false);
}

} // namespace kt514::vst3
