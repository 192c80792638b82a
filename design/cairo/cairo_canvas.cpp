/*
 * Implements the kit's Canvas on cairo, with text through Pango, following GDI+ conventions where
 * the two differ: arcs take true angles on the ellipse, and text placed at a point keeps a sixth
 * of an em clear. Brushes become cairo sources through setSource. Shapes are built as fresh paths
 * and then filled or stroked, and Path objects are replayed by trace under their shift. save and
 * restore keep a depth count, so restore does nothing once the count is zero. renderImage wraps
 * all this for off-screen drawing into an ARGB32 surface.
 */
#include "design/cairo/cairo_canvas.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cwchar>
#include <string>

namespace norvel::design::cairo {
namespace {

constexpr double kPi = 3.14159265358979323846;

void setColor(cairo_t* cr, Argb c) {
    // Argb is packed as 0xAARRGGBB: 0x80FF0000 gives red 1.0 at alpha 128/255 ≈ 0.5.
    cairo_set_source_rgba(cr, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

void addStop(cairo_pattern_t* pattern, double offset, Argb c) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

void setSource(cairo_t* cr, const Brush& b) {
    if (!b.gradient) {
        setColor(cr, b.fromColor);
        return;
    }
    // The gradient runs along the line from → to, with the brush's own stops when it has them and
    // otherwise a two-colour ramp.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(b.from.x, b.from.y, b.to.x, b.to.y);
    if (b.stops) {
        for (int i = 0; i < b.count; ++i)
            addStop(pattern, b.stops[i].position, b.stops[i].color);
    } else {
        addStop(pattern, 0.0, b.fromColor);
        addStop(pattern, 1.0, b.toColor);
    }
    // PAD repeats the end colours beyond the ends of the line.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // cairo_set_source takes its own reference, so destroying here drops only this function's one.
    cairo_pattern_destroy(pattern);
}

// The parameter of the point at `degrees` (a true angle, as GDI+ measures it on an ellipse) on
// the unit circle the ellipse's box is scaled from.
double ellipseParameter(const Rect& box, double degrees) {
    // In a 200×100 box, 45° gives atan2(141, 71) ≈ 63.4°, the parameter whose point (100 cos t, 50
    // sin t) lies on the 45° ray.
    const double a = degrees * (kPi / 180.0);
    return std::atan2(std::sin(a) * box.width, std::cos(a) * box.height);
}

void addArc(cairo_t* cr, const Rect& box, float start, float sweep) {
    if (!(box.width > 0.0f && box.height > 0.0f))
        return;
    const double from = ellipseParameter(box, start);
    double to = ellipseParameter(box, static_cast<double>(start) + sweep);
    // A sweep of a full turn or more draws exactly one turn. Otherwise `to` moves by whole turns
    // onto the sweep's side: start 170, sweep 20 gives from 170° and to −170°, raised to 190°.
    if (std::fabs(sweep) >= 360.0f)
        to = from + (sweep > 0 ? 2.0 : -2.0) * kPi;
    else if (sweep > 0)
        while (to <= from)
            to += 2.0 * kPi;
    else
        while (to >= from)
            to -= 2.0 * kPi;
    // The arc is a unit circle drawn under this scaling. cairo stores paths in device space, so
    // restoring afterwards keeps the ellipse but drops the scale.
    cairo_save(cr);
    cairo_translate(cr, box.x + box.width / 2.0, box.y + box.height / 2.0);
    cairo_scale(cr, box.width / 2.0, box.height / 2.0);
    if (sweep >= 0)
        cairo_arc(cr, 0.0, 0.0, 1.0, from, to);
    else
        cairo_arc_negative(cr, 0.0, 0.0, 1.0, from, to);
    cairo_restore(cr);
}

void addEllipse(cairo_t* cr, const Rect& box) {
    // A new sub-path keeps the ellipse from being joined by a line to any current point.
    cairo_new_sub_path(cr);
    addArc(cr, box, 0.0f, 360.0f);
    cairo_close_path(cr);
}

// Continues the figure to p, or starts one there.
void reach(cairo_t* cr, Point p) {
    // Lets consecutive segments that share end points form one figure.
    if (cairo_has_current_point(cr))
        cairo_line_to(cr, p.x, p.y);
    else
        cairo_move_to(cr, p.x, p.y);
}

std::string utf8(const wchar_t* text, int length) {
    // A negative length means the text runs to its terminating null.
    const std::size_t n = length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length);
    std::string out;
    // Each wchar_t is encoded as one code point: U+00B0 gives 0xC2 0xB0, and values from 0x110000
    // up are dropped.
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A one-line layout of text in the kit's font, owned by the caller.
PangoLayout* layout(cairo_t* cr, const wchar_t* text, int length, const Font& font) {
    // Every caller below releases the layout with g_object_unref.
    PangoLayout* l = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, "Open Sans");
    pango_font_description_set_weight(d, font.bold                  ? PANGO_WEIGHT_BOLD
                                         : font.face == Face::Light ? PANGO_WEIGHT_LIGHT
                                                                    : PANGO_WEIGHT_NORMAL);
    // The size is absolute, in user units, in Pango's fixed-point scale.
    pango_font_description_set_absolute_size(d, font.size * PANGO_SCALE);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    const std::string s = utf8(text, length);
    pango_layout_set_text(l, s.data(), static_cast<int>(s.size()));
    return l;
}

// Logical extents of a layout in world units.
struct Extents {
    double x, y, width, height;
};

Extents extents(PangoLayout* l) {
    PangoRectangle logical;
    // Logical extents cover the line's full ascent and descent rather than only the inked glyphs,
    // so centring does not shift with the letters.
    pango_layout_get_extents(l, nullptr, &logical);
    return {static_cast<double>(logical.x) / PANGO_SCALE, static_cast<double>(logical.y) / PANGO_SCALE,
            static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

// Text laid out from a point keeps a sixth of an em clear on either side, as GDI+ lays it out.
float padding(const Font& font) {
    return font.size / 6.0f;
}

} // namespace

void CairoCanvas::save() {
    cairo_save(cr_);
    // Every save sets grey antialiasing for what follows, and the matching restore brings back the
    // earlier mode.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    ++depth_;
}

void CairoCanvas::restore() {
    // An unmatched restore is ignored rather than popping cairo state this canvas never saved.
    if (depth_ == 0)
        return;
    cairo_restore(cr_);
    --depth_;
}

void CairoCanvas::translate(float dx, float dy) {
    cairo_translate(cr_, dx, dy);
}

void CairoCanvas::scale(float sx, float sy) {
    cairo_scale(cr_, sx, sy);
}

void CairoCanvas::intersectClip(const Rect& rect) {
    // cairo_clip can only narrow the current clip; only a restore widens it again.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr_);
}

void CairoCanvas::fillRect(const Rect& rect, const Brush& brush) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    setSource(cr_, brush);
    cairo_fill(cr_);
}

void CairoCanvas::fillEllipse(const Rect& bounds, const Brush& brush) {
    cairo_new_path(cr_);
    addEllipse(cr_, bounds);
    setSource(cr_, brush);
    cairo_fill(cr_);
}

void CairoCanvas::fillPath(const Path& path, const Brush& brush) {
    trace(path);
    setSource(cr_, brush);
    cairo_fill(cr_);
}

void CairoCanvas::fillEllipseGradient(const Rect& bounds, Point center, Argb centerColor, Argb edgeColor) {
    if (!(bounds.width > 0.0f && bounds.height > 0.0f))
        return;
    // In the space where the ellipse is the unit circle, circles shrinking towards the centre
    // point carry the colours, so each ray from that point runs linearly to the outline.
    const double cx = bounds.x + bounds.width / 2.0, cy = bounds.y + bounds.height / 2.0;
    const double rx = bounds.width / 2.0, ry = bounds.height / 2.0;
    // The gradient starts as a zero-radius circle at the given point, mapped into unit space, and
    // ends at the unit circle: bounds {0, 0, 100, 50} with centre (75, 25) gives the point (0.5,
    // 0).
    cairo_pattern_t* pattern =
        cairo_pattern_create_radial((center.x - cx) / rx, (center.y - cy) / ry, 0.0, 0.0, 0.0, 1.0);
    addStop(pattern, 0.0, centerColor);
    addStop(pattern, 1.0, edgeColor);
    cairo_matrix_t toUnit;
    // The pattern matrix maps user space to pattern space: it subtracts the centre first, then
    // divides by the radii.
    cairo_matrix_init_scale(&toUnit, 1.0 / rx, 1.0 / ry);
    cairo_matrix_translate(&toUnit, -cx, -cy);
    cairo_pattern_set_matrix(pattern, &toUnit);

    cairo_new_path(cr_);
    addEllipse(cr_, bounds);
    cairo_set_source(cr_, pattern);
    // The fill uses the reference cairo_set_source took, so the pattern can be dropped here.
    cairo_pattern_destroy(pattern);
    cairo_fill(cr_);
}

void CairoCanvas::stroke(const Pen& pen) {
    setSource(cr_, pen.paint);
    cairo_set_line_width(cr_, pen.width);
    // Unless the pen asks for round ones, caps are butt and joins are mitred.
    cairo_set_line_cap(cr_, pen.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, pen.roundJoins ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr_);
}

void CairoCanvas::drawLine(const Pen& pen, Point from, Point to) {
    cairo_new_path(cr_);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    stroke(pen);
}

void CairoCanvas::drawRect(const Pen& pen, const Rect& rect) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    stroke(pen);
}

void CairoCanvas::drawEllipse(const Pen& pen, const Rect& bounds) {
    cairo_new_path(cr_);
    addEllipse(cr_, bounds);
    stroke(pen);
}

void CairoCanvas::drawArc(const Pen& pen, const Rect& box, float start, float sweep) {
    cairo_new_path(cr_);
    addArc(cr_, box, start, sweep);
    stroke(pen);
}

void CairoCanvas::drawPath(const Pen& pen, const Path& path) {
    trace(path);
    stroke(pen);
}

void CairoCanvas::trace(const Path& path) {
    // The current path is cleared first. Because cairo stores paths in device space, the shifted
    // path survives the closing restore.
    cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, path.shift().x, path.shift().y);
    for (const Path::Segment& s : path.segments()) {
        switch (s.kind) {
        case Path::Kind::Line:
            // A line first reaches its start point, joining the figure when one is open, then
            // draws to its end.
            reach(cr_, s.p[0]);
            cairo_line_to(cr_, s.p[1].x, s.p[1].y);
            break;
        case Path::Kind::Arc:
            // An arc segment keeps its box as p[0] (the corner) and p[1] (the size).
            addArc(cr_, {s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y}, s.start, s.sweep);
            break;
        case Path::Kind::Bezier:
            reach(cr_, s.p[0]);
            cairo_curve_to(cr_, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y, s.p[3].x, s.p[3].y);
            break;
        // Glyph outlines are added from the shifted origin. The new sub-path afterwards keeps the
        // next segment from joining the text's last point.
        case Path::Kind::Text: {
            PangoLayout* l = layout(cr_, s.text, -1, s.font);
            cairo_new_sub_path(cr_);
            cairo_move_to(cr_, 0.0, 0.0);
            pango_cairo_layout_path(cr_, l);
            g_object_unref(l);
            cairo_new_sub_path(cr_);
            break;
        }
        // After closing, a new sub-path makes the next segment start a fresh figure instead of
        // continuing from the closing point.
        case Path::Kind::Close:
            cairo_close_path(cr_);
            cairo_new_sub_path(cr_);
            break;
        }
    }
    cairo_restore(cr_);
}

void CairoCanvas::drawText(const wchar_t* text, int length, const Font& font, const Rect& rect, Argb color) {
    PangoLayout* l = layout(cr_, text, length, font);
    const Extents e = extents(l);
    // The clip to the rectangle is undone by the restore, so it does not outlast this call.
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr_);
    // The text is centred by its logical extents, taking off Pango's own offset: text 20 wide in a
    // 36-wide rectangle with e.x 0 starts 8 units in.
    cairo_move_to(cr_, rect.x + (rect.width - e.width) / 2.0 - e.x, rect.y + (rect.height - e.height) / 2.0 - e.y);
    setColor(cr_, color);
    pango_cairo_show_layout(cr_, l);
    cairo_restore(cr_);
    g_object_unref(l);
}

void CairoCanvas::drawTextAt(const wchar_t* text, int length, const Font& font, Point at, Argb color) {
    PangoLayout* l = layout(cr_, text, length, font);
    cairo_new_path(cr_);
    // The left padding here matches the padding on both sides that textWidth counts.
    cairo_move_to(cr_, at.x + padding(font), at.y);
    setColor(cr_, color);
    pango_cairo_show_layout(cr_, l);
    g_object_unref(l);
}

float CairoCanvas::textWidth(const wchar_t* text, int length, const Font& font) {
    PangoLayout* l = layout(cr_, text, length, font);
    // At size 12 the padding is 2, so the width is the text's own plus 4.
    const float width = static_cast<float>(extents(l).width) + 2.0f * padding(font);
    g_object_unref(l);
    return width;
}

Rect CairoCanvas::bounds(const Path& path) {
    trace(path);
    double x1, y1, x2, y2;
    // The extents are in user space. The path is cleared afterwards so the next drawing starts
    // empty.
    cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
    cairo_new_path(cr_);
    return {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1), static_cast<float>(y2 - y1)};
}

cairo_surface_t* renderImage(int width, int height, Argb background, void (*draw)(Canvas&)) {
    // The caller owns the returned surface. It is flushed after drawing so its pixels can be read
    // directly.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    setColor(cr, background);
    cairo_paint(cr);
    CairoCanvas canvas(cr);
    draw(canvas);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

} // namespace norvel::design::cairo
