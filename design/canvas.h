#pragma once

// The drawing operations the kit asks of a graphics backend (GDI+ on Windows, Cairo with Pango
// on Linux). Units, angles and colours follow the kit's conventions in design/drawing_kit.h.

#include <cstdint>
#include <vector>

namespace norvel::design {

// 32-bit colour, alpha in the top byte, not premultiplied.
using Argb = std::uint32_t;

struct Point {
    float x, y;
};

struct Rect {
    float x, y, width, height;
};

// One colour of a preset blend: position runs from 0 at a gradient's start to 1 at its end.
struct ColorStop {
    Argb color;
    float position;
};

// Paint for an area or a stroke: one colour, or a linear gradient from `from` to `to`, whose
// colours run from fromColor to toColor or, when stops is not null, through the count stops.
struct Brush {
    bool gradient;
    Point from, to;
    Argb fromColor, toColor;
    const ColorStop* stops;
    int count;

    static Brush color(Argb c) { return {false, {0, 0}, {0, 0}, c, c, nullptr, 0}; }
    static Brush linear(Point from, Point to, Argb fromColor, Argb toColor) {
        return {true, from, to, fromColor, toColor, nullptr, 0};
    }
    static Brush blend(Point from, Point to, const ColorStop* stops, int count) {
        return {true, from, to, stops[0].color, stops[count - 1].color, stops, count};
    }
};

struct Pen {
    Brush paint;
    float width;
    bool roundCaps = false;  // else flat
    bool roundJoins = false; // else mitred
};

// The two faces of the kit's one family; the backend names the font behind each.
enum class Face { Regular, Light };

struct Font {
    Face face;
    float size; // em size in world units
    bool bold;
};

// An outline built from segments; a segment continues the figure from the previous one's end.
// moved() shifts the finished outline as a whole.
class Path {
public:
    enum class Kind { Line, Arc, Bezier, Text, Close };
    struct Segment {
        Kind kind;
        Point p[4];          // Line: p0 to p1; Bezier: p0 to p3; Arc: p0 and p1 as box origin and size
        float start, sweep;  // Arc, degrees
        const wchar_t* text; // Text: set near/near at the origin; the string must outlive the path
        Font font;
    };

    void line(Point from, Point to) { segments_.push_back({Kind::Line, {from, to}, 0, 0, nullptr, {}}); }
    void arc(const Rect& box, float start, float sweep) {
        segments_.push_back({Kind::Arc, {{box.x, box.y}, {box.width, box.height}}, start, sweep, nullptr, {}});
    }
    void bezier(Point p0, Point p1, Point p2, Point p3) {
        segments_.push_back({Kind::Bezier, {p0, p1, p2, p3}, 0, 0, nullptr, {}});
    }
    void text(const wchar_t* text, const Font& font) { segments_.push_back({Kind::Text, {}, 0, 0, text, font}); }
    void close() { segments_.push_back({Kind::Close, {}, 0, 0, nullptr, {}}); }

    Path moved(float dx, float dy) const {
        Path p = *this;
        p.shift_ = {shift_.x + dx, shift_.y + dy};
        return p;
    }

    const std::vector<Segment>& segments() const { return segments_; }
    Point shift() const { return shift_; }

private:
    std::vector<Segment> segments_;
    Point shift_{0, 0};
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // save() keeps the transform and clip and sets the kit's quality (anti-aliased shapes and
    // text, pixel centres at half-integers); restore() returns to the last saved state.
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(float dx, float dy) = 0;
    virtual void scale(float sx, float sy) = 0;
    virtual void intersectClip(const Rect& rect) = 0;

    virtual void fillRect(const Rect& rect, const Brush& brush) = 0;
    virtual void fillEllipse(const Rect& bounds, const Brush& brush) = 0;
    virtual void fillPath(const Path& path, const Brush& brush) = 0;
    // The ellipse in bounds, centerColor at center (which may lie off the ellipse's centre)
    // running to edgeColor on the outline, linearly along each ray.
    virtual void fillEllipseGradient(const Rect& bounds, Point center, Argb centerColor, Argb edgeColor) = 0;

    virtual void drawLine(const Pen& pen, Point from, Point to) = 0;
    virtual void drawRect(const Pen& pen, const Rect& rect) = 0;
    virtual void drawEllipse(const Pen& pen, const Rect& bounds) = 0;
    // Part of the ellipse in box from `start` degrees over `sweep` degrees.
    virtual void drawArc(const Pen& pen, const Rect& box, float start, float sweep) = 0;
    virtual void drawPath(const Pen& pen, const Path& path) = 0;

    // One line of text centred in rect and clipped to it, never wrapped or trimmed; length -1
    // draws up to the terminating null.
    virtual void drawText(const wchar_t* text, int length, const Font& font, const Rect& rect, Argb color) = 0;
    // Text set from its top-left at `at`, unclipped, and the width it advances.
    virtual void drawTextAt(const wchar_t* text, int length, const Font& font, Point at, Argb color) = 0;
    virtual float textWidth(const wchar_t* text, int length, const Font& font) = 0;

    // Smallest box around the outline's points, in world units.
    virtual Rect bounds(const Path& path) = 0;
};

} // namespace norvel::design
