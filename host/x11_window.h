#pragma once
// A host's window on Linux: its own connection to the X server named by DISPLAY and a top-level
// window, the parent a plug-in's view embeds its window in; and the plug frame of that window,
// which hands the view the host's run loop.

#include "host/run_loop.h"
#include "host/uncounted.h"

#include "pluginterfaces/gui/iplugview.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace norvel::host {

class X11Window {
public:
    // Mapped at (x, y) on the screen; valid() is false when there is no X server.
    X11Window(int x, int y, int width, int height);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    bool valid() const { return window_ != 0; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t window() const { return window_; }
    int x() const { return x_; }
    int y() const { return y_; }

    void resize(int width, int height);
    // As a host closing its window before it removes the view.
    void destroy();
    // Returns once the server has handled every request sent so far on this connection.
    void sync() const;
    std::vector<xcb_window_t> children() const;

    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top row first
        std::uint32_t rgb(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    // What the screen shows of a window of this display (a 24- or 32-bit one); empty on failure.
    Picture capture(xcb_window_t window) const;

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    int x_, y_;
};

// The host's frame of one view: resizeView sizes the window and passes the size on to the view,
// and the frame answers for the host's run loop.
class X11Frame : public Steinberg::IPlugFrame {
public:
    X11Frame(X11Window& window, RunLoop& loop) : window(window), loop(loop) {}

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NORVEL_HOST_UNCOUNTED

    X11Window& window;
    RunLoop& loop;
};

} // namespace norvel::host
