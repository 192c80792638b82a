// The editor view on Linux: an X11 child window in the host's window, on a connection of its own to
// the X server. The view lives on the host's run loop, which the plug frame provides: the loop calls
// it when the connection's socket has events and every 40 ms, so the view never blocks the host's
// thread and runs no thread of its own. Each time it brings its frame up to what the plug-in shows
// and sends the window only the pixels that changed (at rest, none) and those the server asks for.
// Pointer events become the same EditorInput calls as the Windows window procedure's messages.
//
// The window is an XEmbed client: it is created unmapped, carrying _XEMBED_INFO (version 0, not
// mapped) from the very request batch that creates it, because an XEmbed embedder looks at a new
// child once and refuses one without that property or already mapped, then maps it itself. Hosts
// that do not speak XEmbed never map it: where nobody watches the parent for new children it shows
// itself at once, and it also shows itself when the embedder announces itself without mapping it,
// when _XEMBED_INFO is set to mapped (by the host or by us), or when nobody has mapped it within a
// few repaint ticks.

#include "editor/editor.h"

#include "editor/editor_frames.h"
#include "editor/editor_input.h"
#include "editor/host_view.h"
#include "editor/x11/double_click.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kt514::vst3 {
namespace {

using namespace Steinberg;

constexpr char kLockedText[] = "Norvel VarnTesk; manual detents locked";
constexpr char kUnlockedText[] = "Norvel VarnTesk; manual detents unlocked";
constexpr Linux::TimerInterval kRepaintMs = 40;

// Pointer buttons as the X server numbers them; the wheel turns as presses of 4 (up) and 5 (down).
constexpr xcb_button_t kLeftButton = 1, kRightButton = 3, kWheelUp = 4, kWheelDown = 5;
constexpr int kWheelNotch = 120;                // Windows' wheel units, which the input logic counts in
constexpr std::uint16_t kLeftPointerGlyph = 68; // the standard arrow of the cursor font

// XEmbed: _XEMBED_INFO's flag and the embedder's message that announces it.
constexpr std::uint32_t kXEmbedMapped = 1;
constexpr std::uint32_t kXEmbedEmbeddedNotify = 0;
// Repaint ticks an unmapped window waits for an embedder before it shows itself: well after a host has
// handled the window's creation, which it sees in the first batch of events after attached returns.
constexpr int kEmbedderPatienceTicks = 5;

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t asked) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, asked, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_screen_t* screenOf(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem; --number, xcb_screen_next(&it))
        if (number == 0)
            return it.data;
    return nullptr;
}

// The frame's pixels go to the window as they are: 32-bit pixels, blue in the lowest byte. Every
// common display is like this; the view refuses to attach to one that is not.
bool takesFramePixels(xcb_connection_t* connection, const xcb_screen_t& screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (screen.root_depth != 24 && screen.root_depth != 32))
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        format |= it.data->depth == screen.root_depth && it.data->bits_per_pixel == 32;
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem; xcb_depth_next(&depth))
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
            if (visual.data->visual_id == screen.root_visual)
                return format && visual.data->red_mask == 0xFF0000 && visual.data->green_mask == 0xFF00 &&
                       visual.data->blue_mask == 0xFF;
    return false;
}

class Editor : public HostView, public Linux::IEventHandler, public Linux::ITimerHandler, private InputWindow {
public:
    explicit Editor(EditorConnection* owner) : component(owner) {
        component->addRef();
        rect = ViewRect(0, 0, static_cast<int32>(kDesignWidth), static_cast<int32>(kDesignHeight));
    }

    ~Editor() override {
        removed();
        component->release();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!iid || !obj)
            return kInvalidArgument;
        QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
        QUERY_INTERFACE(iid, obj, Vst::IParameterFinder::iid, Vst::IParameterFinder)
        QUERY_INTERFACE(iid, obj, IPlugView::iid, IPlugView)
        QUERY_INTERFACE(iid, obj, Linux::IEventHandler::iid, Linux::IEventHandler)
        QUERY_INTERFACE(iid, obj, Linux::ITimerHandler::iid, Linux::ITimerHandler)
        return CPluginView::queryInterface(iid, obj);
    }
    REFCOUNT_METHODS(CPluginView)

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API attached(void* parent, FIDString type) override {
        if (!parent || !type || connection || std::strcmp(type, kPlatformTypeX11EmbedWindowID) != 0 || !plugFrame)
            return kResultFalse;
        void* loop = nullptr;
        if (plugFrame->queryInterface(Linux::IRunLoop::iid, &loop) != kResultOk || !loop)
            return kResultFalse;
        runLoop = static_cast<Linux::IRunLoop*>(loop);
        if (!open(static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(parent)))) {
            close();
            return kResultFalse;
        }
        systemWindow = parent;
        return kResultOk;
    }

    tresult PLUGIN_API removed() override {
        input.endGesture();
        close();
        systemWindow = nullptr;
        return kResultOk;
    }

    // IEventHandler: the connection's socket has data.
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { handleEvents(xcb_poll_for_event); }

    // ITimerHandler: the repaint tick.
    // Events that a reply brought along wait in the queue; the socket itself is the descriptor's.
    void PLUGIN_API onTimer() override {
        if (window && !shown && ++unshownTicks >= kEmbedderPatienceTicks)
            show(); // a host that watches its window but embeds without XEmbed
        handleEvents(xcb_poll_for_queued_event);
    }

private:
    // Connects, creates the window in `parent` and joins the host's run loop; false on failure.
    bool open(xcb_window_t parent) {
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection))
            return false;
        // The first of two waits for the server; the window's requests need these atoms.
        const xcb_intern_atom_cookie_t infoAtom = askAtom(connection, "_XEMBED_INFO");
        const xcb_intern_atom_cookie_t messageAtom = askAtom(connection, "_XEMBED");
        embedInfoAtom = atomOf(connection, infoAtom);
        embedMessageAtom = atomOf(connection, messageAtom);
        if (embedInfoAtom == XCB_ATOM_NONE || embedMessageAtom == XCB_ATOM_NONE)
            return false;
        const xcb_screen_t* screen = screenOf(connection, screenNumber);
        if (!screen || !takesFramePixels(connection, *screen))
            return false;

        const xcb_font_t cursorFont = xcb_generate_id(connection);
        xcb_open_font(connection, cursorFont, 6, "cursor");
        const xcb_cursor_t arrow = xcb_generate_id(connection);
        xcb_create_glyph_cursor(connection, arrow, cursorFont, cursorFont, kLeftPointerGlyph, kLeftPointerGlyph + 1, 0,
                                0, 0, 0xFFFF, 0xFFFF, 0xFFFF);

        window = xcb_generate_id(connection);
        // No background: the server leaves the window's pixels alone until the view paints them.
        const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                     XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                     XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                     XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, events, screen->default_colormap, arrow};
        const xcb_void_cookie_t created = xcb_create_window_checked(
            connection, screen->root_depth, window, parent, 0, 0, static_cast<std::uint16_t>(rect.getWidth()),
            static_cast<std::uint16_t>(rect.getHeight()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP | XCB_CW_CURSOR, values);
        setEmbedInfo(0);
        // Property changes only from now on: one to _XEMBED_INFO comes from the host.
        const std::uint32_t withProperties = events | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &withProperties);
        xcb_free_cursor(connection, arrow);
        xcb_close_font(connection, cursorFont);
        showLock(input.locked());
        gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, window, 0, nullptr);
        depth = screen->root_depth;
        const auto parentAttributes = xcb_get_window_attributes(connection, parent);
        // Waits for the server again, so that the window is there when attached returns; a parent
        // that does not exist on this display means no view. Nobody watching the parent for new
        // children means no embedder will map the window.
        if (xcb_generic_error_t* error = xcb_request_check(connection, created)) {
            std::free(error);
            window = 0;
            return false;
        }
        xcb_get_window_attributes_reply_t* watched =
            xcb_get_window_attributes_reply(connection, parentAttributes, nullptr);
        const bool embedderMayWatch = !watched || (watched->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        std::free(watched);
        if (!embedderMayWatch) {
            show();
            xcb_flush(connection);
        }

        if (runLoop->registerEventHandler(this, xcb_get_file_descriptor(connection)) != kResultTrue)
            return false;
        listening = true;
        if (runLoop->registerTimer(this, kRepaintMs) != kResultTrue)
            return false;
        ticking = true;
        return true;
    }

    // Leaves the run loop and the server; the window goes with the connection.
    void close() {
        if (listening)
            runLoop->unregisterEventHandler(this);
        if (ticking)
            runLoop->unregisterTimer(this);
        listening = ticking = false;
        if (runLoop) {
            runLoop->release();
            runLoop = nullptr;
        }
        if (connection) {
            if (grabbed)
                xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
            // Gone when removed returns, as the host may look at its window next.
            if (window) {
                xcb_destroy_window(connection, window);
                sync();
            }
            xcb_disconnect(connection);
        }
        connection = nullptr;
        window = 0;
        grabbed = false;
        shown = false;
        unshownTicks = 0;
    }

    // _XEMBED_INFO: protocol version 0 and the flags.
    void setEmbedInfo(std::uint32_t flags) {
        const std::uint32_t info[] = {0, flags};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, embedInfoAtom, embedInfoAtom, 32, 2, info);
    }

    // Asks an embedder to map the window and maps it, for the hosts that leave that to the view.
    void show() {
        setEmbedInfo(kXEmbedMapped);
        xcb_map_window(connection, window);
        shown = true;
    }

    // Whether _XEMBED_INFO now says mapped. Waits for the server: a host rewrites it at most once or twice.
    bool embedInfoSaysMapped() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, embedInfoAtom, embedInfoAtom, 0, 2), nullptr);
        const bool mapped = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 8 &&
                            (static_cast<const std::uint32_t*>(xcb_get_property_value(reply))[1] & kXEmbedMapped);
        std::free(reply);
        return mapped;
    }

    // The events `next` gives, then what they changed on screen. Never waits for the server.
    void handleEvents(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
        if (!connection)
            return;
        // The host may remove the view from inside an edit call: then the connection is gone.
        while (connection) {
            xcb_generic_event_t* event = next(connection);
            if (!event)
                break;
            handle(*event);
            std::free(event);
        }
        if (!connection)
            return;
        if (xcb_connection_has_error(connection)) {
            // The server has gone: the socket would stay readable for ever.
            input.endGesture();
            close();
            return;
        }
        refresh();
        xcb_flush(connection);
    }

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            exposed = exposed.united({expose.x, expose.y, expose.x + expose.width, expose.y + expose.height});
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
            const float x = designUnits(press.event_x), y = designUnits(press.event_y);
            const bool fine = press.state & XCB_MOD_MASK_SHIFT;
            if (press.detail == kLeftButton) {
                const bool doubleClick = clicks.press(press.time, press.event_x, press.event_y);
                input.press(x, y, doubleClick || (press.state & XCB_MOD_MASK_CONTROL));
            } else if (press.detail == kWheelUp || press.detail == kWheelDown) {
                input.wheel(x, y, press.detail == kWheelUp ? kWheelNotch : -kWheelNotch, fine);
            } else if (press.detail == kRightButton) {
                // On the press, as menus open on X11.
                showHostMenu(*component, input, press.event_x, press.event_y);
            }
            break;
        }
        case XCB_BUTTON_RELEASE:
            if (reinterpret_cast<const xcb_button_release_event_t&>(event).detail == kLeftButton)
                endDrag();
            break;
        case XCB_MOTION_NOTIFY: {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            if (motion.state & XCB_BUTTON_MASK_1)
                input.move(designUnits(motion.event_x), designUnits(motion.event_y), motion.state & XCB_MOD_MASK_SHIFT);
            else
                endDrag(); // released where the view could not see it
            break;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            // The server ended the grab, or the button went up while the grab was lost (the host
            // hid its window, say): the drag is over.
            const auto& crossing = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
            if (crossing.mode == XCB_NOTIFY_MODE_UNGRAB || !(crossing.state & XCB_BUTTON_MASK_1))
                endDrag();
            break;
        }
        case XCB_MAP_NOTIFY:
            shown |= reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window;
            break;
        case XCB_CLIENT_MESSAGE: {
            // An embedder that leaves the mapping to its client (as XEmbed allows) says so by embedding it.
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (message.type == embedMessageAtom && message.format == 32 &&
                message.data.data32[1] == kXEmbedEmbeddedNotify && !shown)
                show();
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (property.atom == embedInfoAtom && property.state == XCB_PROPERTY_NEW_VALUE && !shown &&
                embedInfoSaysMapped())
                show();
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // The host destroyed its window, and ours with it, before removing the view.
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window) {
                window = 0;
                grabbed = false;
                input.endGesture();
            }
            break;
        }
    }

    // Waits until the server has handled every request sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    float designUnits(std::int16_t pixels) const { return static_cast<float>(pixels) / static_cast<float>(scale); }

    void endDrag() {
        input.endGesture();
        if (grabbed)
            xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        grabbed = false;
    }

    void applySize(const ViewRect& size) override {
        rect = size;
        const int width = size.right - size.left, height = size.bottom - size.top;
        scale = scaleForSize(size);
        if (window) {
            const std::uint32_t extent[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
            xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, extent);
            refresh();
            sync(); // the size holds when the call returns, as on Windows
        }
    }

    // InputWindow
    void captureMouse() override {
        const std::uint16_t events =
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
        xcb_discard_reply(connection, xcb_grab_pointer(connection, 0, window, events, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME)
                                          .sequence);
        grabbed = true;
    }
    // The lock's state as the window's name, as the Windows view keeps it in the window text.
    void showLock(bool locked) override {
        const char* text = locked ? kLockedText : kUnlockedText;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(std::strlen(text)), text);
    }
    // Every batch of events ends with a refresh, which shows what the input changed.
    void repaint() override {}

    // Brings the frame to the plug-in's picture and sends the window the pixels that changed and
    // those the server asked for.
    void refresh() {
        if (!window)
            return;
        const PixelRect changed = frames.update(rect.getWidth(), rect.getHeight(), scale,
                                                gatherPicture(*component, input.locked(), steadyNowMs()));
        const PixelRect area = changed.united(exposed);
        exposed = {};
        if (frames.frame())
            put(area);
    }

    // The frame's pixels in the area, a row a request so that they go straight from the frame.
    void put(const PixelRect& area) {
        const int left = std::max(area.left, 0), right = std::min(area.right, frames.width());
        const int top = std::max(area.top, 0), bottom = std::min(area.bottom, frames.height());
        if (right <= left || bottom <= top)
            return;
        const std::uint32_t rowBytes = static_cast<std::uint32_t>(right - left) * 4;
        for (int y = top; y < bottom; ++y)
            xcb_put_image(
                connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(right - left), 1,
                static_cast<std::int16_t>(left), static_cast<std::int16_t>(y), 0, depth, rowBytes,
                reinterpret_cast<const std::uint8_t*>(frames.frame() + static_cast<size_t>(y) * frames.width() + left));
    }

    EditorConnection* component;
    Linux::IRunLoop* runLoop = nullptr;
    bool listening = false, ticking = false;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 24;
    xcb_atom_t embedInfoAtom = XCB_ATOM_NONE, embedMessageAtom = XCB_ATOM_NONE;
    bool shown = false;   // mapped by the host or by the view
    int unshownTicks = 0; // repaint ticks spent waiting for an embedder to map the window
    bool grabbed = false;
    PixelRect exposed; // asked for by the server, not yet sent
    DoubleClick clicks;
    EditorFrames frames;
    EditorInput input{*component, *this};
};

} // namespace

IPlugView* createEditor(EditorConnection* connection) {
    if (!connection)
        return nullptr;
    return static_cast<IPlugView*>(new (std::nothrow) Editor(connection));
}

} // namespace kt514::vst3
