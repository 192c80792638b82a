/*
 * Opens its own X connection and creates and maps a top-level window at a fixed position. It also
 * offers the window requests a host needs: resizing, destroying, listing the window's children and
 * reading its pixels. sync makes each change visible to other connections before the call returns.
 * X11Frame joins the window with a run loop for a plug-in view: resizeView sizes the window before
 * passing the size to the view, and queryInterface hands out the run loop.
 */
#include "host/x11_window.h"

#include <cstdlib>
#include <cstring>

namespace norvel::host {

using namespace Steinberg;

namespace {

xcb_screen_t* screenOf(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // number counts down as the iterator advances: screen 1 is returned on the second pass, when
    // number has reached 0.
    for (; it.rem; --number, xcb_screen_next(&it))
        if (number == 0)
            return it.data;
    return nullptr;
}

} // namespace

X11Window::X11Window(int x, int y, int width, int height) : x_(x), y_(y) {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    xcb_screen_t* screen = xcb_connection_has_error(connection_) ? nullptr : screenOf(connection_, screenNumber);
    if (!screen)
        return;
    window_ = xcb_generate_id(connection_);
    // Placed where asked, also under a window manager.
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window_);
    // The round trip ensures the window exists before another connection, such as an embedder's,
    // refers to it.
    sync();
}

X11Window::~X11Window() {
    destroy();
    xcb_disconnect(connection_);
}

void X11Window::resize(int width, int height) {
    const std::uint32_t size[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    sync();
}

void X11Window::destroy() {
    if (!window_)
        return;
    xcb_destroy_window(connection_, window_);
    // Zeroing the id makes a second destroy, including the one in the destructor, do nothing.
    window_ = 0;
    sync();
}

void X11Window::sync() const {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<xcb_window_t> X11Window::children() const {
    std::vector<xcb_window_t> list;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr);
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        list.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    return list;
}

X11Window::Picture X11Window::capture(xcb_window_t window) const {
    Picture picture;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (!geometry)
        return picture;
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
    if (!image)
        return picture;
    // Width and height come from the window's geometry, so a window of 200 by 100 needs 20000
    // pixels, or 80000 bytes of data.
    const size_t count = static_cast<size_t>(width) * height;
    // 24- and 32-bit depths keep a pixel in 32 bits, blue in the lowest byte.
    if (static_cast<size_t>(xcb_get_image_data_length(image)) == count * 4) {
        picture.width = width;
        picture.height = height;
        picture.pixels.resize(count);
        std::memcpy(picture.pixels.data(), xcb_get_image_data(image), count * 4);
        for (std::uint32_t& p : picture.pixels)
            p &= 0xFFFFFF;
    }
    std::free(image);
    return picture;
}

tresult PLUGIN_API X11Frame::resizeView(IPlugView* view, ViewRect* size) {
    if (!view || !size)
        return kInvalidArgument;
    // The window takes the new size first, and the result of onSize becomes the answer.
    window.resize(size->getWidth(), size->getHeight());
    return view->onSize(size);
}

tresult PLUGIN_API X11Frame::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return loop.queryInterface(iid, obj);
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace norvel::host
