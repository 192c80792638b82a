/*
 * Implements the Canvas interface on a GDI+ Graphics. Each call turns the kit's Brush, Pen, Font
 * or Path description into GDI+ objects, draws with them and frees them before returning.
 * makeBrush and GdiPen map paint to solid or linear-gradient GDI+ objects, FaceFamily resolves a
 * face with fallbacks, and build replays a Path's segments into a GraphicsPath. save and restore
 * keep a stack of GraphicsState values, so nested saves unwind in reverse order.
 */
#include "design/win/gdiplus_canvas.h"

#include <memory>
#include <optional>

using namespace Gdiplus;

namespace norvel::design::win {
namespace {

PointF toPoint(Point p) {
    return PointF(p.x, p.y);
}

RectF toRect(const Rect& r) {
    return RectF(r.x, r.y, r.width, r.height);
}

std::unique_ptr<Gdiplus::Brush> makeBrush(const design::Brush& b) {
    // A non-gradient brush uses fromColor alone.
    if (!b.gradient)
        return std::make_unique<SolidBrush>(Color(b.fromColor));
    auto brush =
        std::make_unique<LinearGradientBrush>(toPoint(b.from), toPoint(b.to), Color(b.fromColor), Color(b.toColor));
    // When stops are given they replace the two-colour ramp; count sizes both the copy and the
    // GDI+ call.
    if (b.stops) {
        std::vector<Color> colors;
        std::vector<REAL> positions;
        for (int i = 0; i < b.count; ++i) {
            colors.emplace_back(b.stops[i].color);
            positions.push_back(b.stops[i].position);
        }
        brush->SetInterpolationColors(colors.data(), positions.data(), b.count);
    }
    return brush;
}

// A solid pen is made from its colour, a gradient pen from its brush, as GDI+ offers both.
class GdiPen {
public:
    explicit GdiPen(const design::Pen& p) {
        if (p.paint.gradient) {
            brush_ = makeBrush(p.paint);
            // pen_ is declared after brush_, so it is destroyed first.
            pen_ = std::make_unique<Gdiplus::Pen>(brush_.get(), p.width);
        } else {
            pen_ = std::make_unique<Gdiplus::Pen>(Color(p.paint.fromColor), p.width);
        }
        if (p.roundCaps) {
            pen_->SetStartCap(LineCapRound);
            pen_->SetEndCap(LineCapRound);
        }
        if (p.roundJoins)
            pen_->SetLineJoin(LineJoinRound);
    }
    Gdiplus::Pen* get() const { return pen_.get(); }

private:
    std::unique_ptr<Gdiplus::Brush> brush_;
    std::unique_ptr<Gdiplus::Pen> pen_;
};

// The family a face is drawn in. Where a family is missing (a Wine prefix without the Windows UI fonts, as
// when the plug-in runs through a Wine bridge) one of the same weight stands in, so that every text is
// drawn: the same cut of Open Sans, which Linux systems commonly carry and Wine shows to Windows programs,
// and else GDI+'s generic sans serif (which a bare Wine prefix may lack).
class FaceFamily {
public:
    explicit FaceFamily(const Font& font) {
        // The || stops at the first available family; a Light face tries only the light families,
        // and every other face tries the regular ones.
        const bool found = font.face == Face::Light ? use(L"Segoe UI Light") || use(L"Open Sans Light")
                                                    : use(L"Segoe UI") || use(L"Open Sans");
        if (!found)
            family_.emplace(genericSansSerif().name);
    }
    // family_ always holds a value here, because the constructor's last resort emplaces
    // unconditionally.
    const FontFamily* get() const { return &*family_; }

private:
    bool use(const wchar_t* name) {
        // emplace destroys any earlier family first; an unavailable one is reset, so has_value
        // reports whether this name worked.
        family_.emplace(name);
        if (!family_->IsAvailable())
            family_.reset();
        return family_.has_value();
    }

    struct Name {
        WCHAR name[LF_FACESIZE] = L"";
    };
    // By name: GDI+'s cached generic family object would outlive the GDI+ shut-down of a closing view.
    static Name genericSansSerif() {
        Name name;
        GpFontFamily* family = nullptr;
        // The family handle is deleted right after its name is copied, so nothing of it is kept
        // past this call.
        if (DllExports::GdipGetGenericFontFamilySansSerif(&family) == Ok) {
            DllExports::GdipGetFamilyName(family, name.name, LANG_NEUTRAL);
            DllExports::GdipDeleteFontFamily(family);
        }
        return name;
    }

    std::optional<FontFamily> family_;
};

INT style(const Font& font) {
    // Only bold or regular can be expressed; Face affects the family, not the style.
    return font.bold ? FontStyleBold : FontStyleRegular;
}

// Set from the top-left, unclipped, trailing spaces counted.
class NearFormat : public StringFormat {
public:
    NearFormat()
        : StringFormat(StringFormatFlagsNoClip | StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces |
                       StringFormatFlagsNoFitBlackBox) {
        SetAlignment(StringAlignmentNear);
        SetLineAlignment(StringAlignmentNear);
    }
};

// The outline in GDI+ form, its shift applied after it is built.
void build(GraphicsPath& out, const Path& path) {
    for (const Path::Segment& s : path.segments()) {
        switch (s.kind) {
        case Path::Kind::Line:
            out.AddLine(s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y);
            break;
        case Path::Kind::Arc:
            out.AddArc(s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.start, s.sweep);
            break;
        case Path::Kind::Bezier:
            out.AddBezier(s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y, s.p[3].x, s.p[3].y);
            break;
        case Path::Kind::Text: {
            const FaceFamily family(s.font);
            const NearFormat format;
            out.AddString(s.text, -1, family.get(), style(s.font), s.font.size, PointF(0.0f, 0.0f), &format);
            break;
        }
        case Path::Kind::Close:
            out.CloseFigure();
            break;
        }
    }
    const Point shift = path.shift();
    // A zero shift skips building and applying the matrix.
    if (shift.x != 0.0f || shift.y != 0.0f) {
        Matrix move;
        move.Translate(shift.x, shift.y);
        out.Transform(&move);
    }
}

} // namespace

void GdiplusCanvas::save() {
    // The quality settings are reapplied after every save and hold until the matching restore.
    saved_.push_back(g_.Save());
    g_.SetSmoothingMode(SmoothingModeAntiAlias);
    g_.SetPixelOffsetMode(PixelOffsetModeHighQuality);
    g_.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
}

void GdiplusCanvas::restore() {
    // A restore without a matching save is ignored.
    if (saved_.empty())
        return;
    g_.Restore(saved_.back());
    saved_.pop_back();
}

void GdiplusCanvas::translate(float dx, float dy) {
    g_.TranslateTransform(dx, dy);
}

void GdiplusCanvas::scale(float sx, float sy) {
    g_.ScaleTransform(sx, sy);
}

void GdiplusCanvas::intersectClip(const Rect& rect) {
    g_.IntersectClip(toRect(rect));
}

void GdiplusCanvas::fillRect(const Rect& rect, const design::Brush& brush) {
    // The temporary brush lives until the end of the full expression, so it outlasts the fill; the
    // pen temporaries below work the same way.
    g_.FillRectangle(makeBrush(brush).get(), toRect(rect));
}

void GdiplusCanvas::fillEllipse(const Rect& bounds, const design::Brush& brush) {
    g_.FillEllipse(makeBrush(brush).get(), toRect(bounds));
}

void GdiplusCanvas::fillPath(const Path& path, const design::Brush& brush) {
    GraphicsPath p;
    build(p, path);
    g_.FillPath(makeBrush(brush).get(), &p);
}

void GdiplusCanvas::fillEllipseGradient(const Rect& bounds, Point center, Argb centerColor, Argb edgeColor) {
    GraphicsPath path;
    path.AddEllipse(toRect(bounds));
    PathGradientBrush brush(&path);
    brush.SetCenterPoint(toPoint(center));
    brush.SetCenterColor(Color(centerColor));
    Color surround(edgeColor);
    INT count = 1;
    brush.SetSurroundColors(&surround, &count);
    g_.FillPath(&brush, &path);
}

void GdiplusCanvas::drawLine(const design::Pen& pen, Point from, Point to) {
    g_.DrawLine(GdiPen(pen).get(), toPoint(from), toPoint(to));
}

void GdiplusCanvas::drawRect(const design::Pen& pen, const Rect& rect) {
    g_.DrawRectangle(GdiPen(pen).get(), toRect(rect));
}

void GdiplusCanvas::drawEllipse(const design::Pen& pen, const Rect& bounds) {
    g_.DrawEllipse(GdiPen(pen).get(), toRect(bounds));
}

void GdiplusCanvas::drawArc(const design::Pen& pen, const Rect& box, float start, float sweep) {
    g_.DrawArc(GdiPen(pen).get(), toRect(box), start, sweep);
}

void GdiplusCanvas::drawPath(const design::Pen& pen, const Path& path) {
    GraphicsPath p;
    build(p, path);
    g_.DrawPath(GdiPen(pen).get(), &p);
}

void GdiplusCanvas::drawText(const wchar_t* text, int length, const Font& font, const Rect& rect, Argb color) {
    // Text is centred in rect on one line, neither wrapped nor trimmed; drawTextAt instead sets it
    // from the top-left.
    const FaceFamily family(font);
    Gdiplus::Font f(family.get(), font.size, style(font), UnitPixel);
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetTrimming(StringTrimmingNone);
    SolidBrush brush{Color(color)};
    g_.DrawString(text, length, &f, toRect(rect), &format, &brush);
}

void GdiplusCanvas::drawTextAt(const wchar_t* text, int length, const Font& font, Point at, Argb color) {
    const FaceFamily family(font);
    Gdiplus::Font f(family.get(), font.size, style(font), UnitPixel);
    const NearFormat format;
    SolidBrush brush{Color(color)};
    g_.DrawString(text, length, &f, toPoint(at), &format, &brush);
}

float GdiplusCanvas::textWidth(const wchar_t* text, int length, const Font& font) {
    const FaceFamily family(font);
    Gdiplus::Font f(family.get(), font.size, style(font), UnitPixel);
    const NearFormat format;
    RectF box;
    // NearFormat counts trailing spaces, so the width matches what drawTextAt lays out.
    g_.MeasureString(text, length, &f, PointF(0.0f, 0.0f), &format, &box);
    return box.Width;
}

Rect GdiplusCanvas::bounds(const Path& path) {
    GraphicsPath p;
    build(p, path);
    RectF box;
    // GetBounds without a pen gives the bare geometry, with no stroke width added.
    p.GetBounds(&box);
    return {box.X, box.Y, box.Width, box.Height};
}

} // namespace norvel::design::win
