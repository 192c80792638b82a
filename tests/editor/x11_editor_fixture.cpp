/*
 * Gives tests a host made of an X11 top-level window, a run loop and an embedder, and drives the
 * plugin editor view through that host. X11Host reads window state back from the X server with xcb
 * requests and frees each reply itself. It injects pointer, button and key events with XTest in
 * root coordinates, offset by the host window's origin. settle() then syncs with the server and
 * drains the run loop until it has been quiet for a moment. X11EditorTest attaches the view to the
 * host window and parks the pointer outside it; each input helper then pairs synthetic input with
 * a settle.
 */
#include "x11_editor_fixture.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace kt514::vst3::test {

namespace {

// Left Shift and left Control; the constructor turns them into keycodes once per host, and key()
// indexes them by the Key value.
constexpr std::uint32_t kShiftLeft = 0xFFE1, kControlLeft = 0xFFE3; // keysyms

// The first screen's root: XTest motion is given in root coordinates, and pointerGrabbed() tries
// its grab on it.
xcb_window_t rootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The first keycode that produces the keysym, or 0.
xcb_keycode_t keycodeOf(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The mapping reply has one row of keysyms_per_keycode entries per keycode, so index i lies in
    // row i / keysyms_per_keycode; with 4 per row, i = 9 is keycode min_keycode + 2.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t found = 0;
    for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
        if (syms[i] == keysym)
            found = static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
    // xcb replies are malloc'd and belong to the caller, so they are freed with free.
    std::free(map);
    return found;
}

} // namespace

X11Host::X11Host(Embedding embedding) : embedder(window, loop, embedding) {
    // Without an X server nothing is looked up; X11EditorTest::SetUp then stops on valid().
    if (!valid())
        return;
    keycodes[0] = keycodeOf(window.connection(), kShiftLeft);
    keycodes[1] = keycodeOf(window.connection(), kControlLeft);
    // 12 is the length of "_XEMBED_INFO"; only_if_exists 0 creates the atom when the server lacks
    // it. Without a reply the atom stays XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        window.connection(), xcb_intern_atom(window.connection(), 0, 12, "_XEMBED_INFO"), nullptr);
    if (atom)
        embedInfoAtom = atom->atom;
    std::free(atom);
}

std::vector<std::uint32_t> X11Host::embedInfo(xcb_window_t target) const {
    xcb_connection_t* c = window.connection();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, target, embedInfoAtom, embedInfoAtom, 0, 2), nullptr);
    std::vector<std::uint32_t> info;
    // Any format other than 32 gives an empty vector, including a missing property, whose reply
    // has format 0.
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes here, hence the division by 4.
        info.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return info;
}

void X11Host::setEmbedInfo(xcb_window_t target, const std::vector<std::uint32_t>& info) {
    xcb_change_property(window.connection(), XCB_PROP_MODE_REPLACE, target, embedInfoAtom, embedInfoAtom, 32,
                        static_cast<std::uint32_t>(info.size()), info.data());
    // The sync puts the property on the server before the caller's next step reads it.
    window.sync();
}

xcb_window_t X11Host::onlyChild() const {
    const auto children = window.children();
    // Also 0 when there are several children.
    return children.size() == 1 ? children[0] : 0;
}

std::string X11Host::name(xcb_window_t target) const {
    xcb_connection_t* c = window.connection();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, target, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
    if (!reply)
        return {};
    const char* text = static_cast<const char*>(xcb_get_property_value(reply));
    std::string name(text, text + xcb_get_property_value_length(reply));
    std::free(reply);
    return name;
}

std::string X11Host::nameSoon(xcb_window_t target, const std::string& expected) const {
    std::string now = name(target);
    // Polls up to 50 more times, 2 ms apart, so about 100 ms at most. It returns the last name
    // read, so a name that never matched still reaches the caller's comparison.
    for (int tries = 0; now != expected && tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now = name(target);
    }
    return now;
}

std::pair<int, int> X11Host::size(xcb_window_t target) const {
    xcb_connection_t* c = window.connection();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr);
    if (!geometry)
        return {0, 0};
    const std::pair<int, int> size{geometry->width, geometry->height};
    std::free(geometry);
    return size;
}

bool X11Host::mapped(xcb_window_t target) const {
    xcb_connection_t* c = window.connection();
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, target), nullptr);
    // Viewable and unviewable both count as mapped; a failed request counts as unmapped.
    const bool isMapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    return isMapped;
}

bool X11Host::mappedSoon(xcb_window_t target) {
    // Runs the loop instead of sleeping, so the host and view can handle the events that lead to
    // the map.
    for (int tries = 0; tries < 100 && !mapped(target); ++tries)
        loop.runEvents(std::chrono::milliseconds(10));
    return mapped(target);
}

std::size_t X11Host::viewHandlers() const {
    return static_cast<std::size_t>(std::count_if(loop.events().begin(), loop.events().end(), [](const auto& e) {
        // Counts loop registrations whose handler is not an X11Embedder.
        return !dynamic_cast<X11Embedder*>(e.handler);
    }));
}

bool X11Host::pointerGrabbed() const {
    xcb_connection_t* c = window.connection();
    // Probes by grabbing the pointer itself: ALREADY_GRABBED means another client holds it. Any
    // other status gives false.
    xcb_grab_pointer_reply_t* reply =
        xcb_grab_pointer_reply(c,
                               xcb_grab_pointer(c, 0, rootOf(c), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                                XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    // A successful probe grab is released at once and synced, so the probe leaves no grab behind.
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        window.sync();
    }
    std::free(reply);
    return grabbed;
}

void X11Host::moveTo(int x, int y) {
    // Records the position in window pixels for press(). If window.x() is 130 and window.y() is
    // 70, moveTo(10, 20) puts the pointer at root (140, 90).
    pointer = {x, y};
    xcb_connection_t* c = window.connection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, rootOf(c), static_cast<std::int16_t>(window.x() + x),
                        static_cast<std::int16_t>(window.y() + y), 0);
}

void X11Host::button(int number, bool down) {
    xcb_connection_t* c = window.connection();
    // Button events carry no position; the server delivers them wherever the pointer is.
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(number),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Host::key(Key which, bool down) {
    const int i = static_cast<int>(which);
    // Sending only changes keeps the server from seeing a second press of a key that is already
    // down.
    if (held[i] == down)
        return;
    xcb_test_fake_input(window.connection(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycodes[i], XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    held[i] = down;
}

void X11Host::holdKeys(std::initializer_list<Key> keys) {
    // Each modifier is down only if listed, so holdKeys({}) releases both keys and a list with
    // Shift alone releases Control.
    for (Key k : {Key::Shift, Key::Control}) {
        bool down = false;
        for (Key h : keys)
            down |= h == k;
        key(k, down);
    }
    // The sync makes the server's key state current before the next pointer event.
    window.sync();
}

void X11Host::settle() {
    window.sync();
    // The server sends the view its events about when it answers the host, also on a busy machine
    // well within the first wait; a quiet moment after them means all of them have been handled.
    if (loop.runEvents(std::chrono::milliseconds(50)))
        while (loop.runEvents(std::chrono::milliseconds(3))) {
        }
}

std::string hostKindName(const ::testing::TestParamInfo<X11HostKind>& info) {
    std::string name = norvel::host::nameOf(info.param.embedding);
    // Names carry a suffix only for non-Doubles values, so runs from everyEmbedding() are named by
    // embedding alone.
    if (info.param.values != HostValues::Doubles)
        name += std::string("_") + test::nameOf(info.param.values);
    return name;
}

std::vector<X11HostKind> everyEmbedding() {
    std::vector<X11HostKind> kinds;
    // values keeps its default, HostValues::Doubles.
    for (Embedding embedding : kEmbeddings)
        kinds.push_back({embedding});
    return kinds;
}

void X11EditorTest::SetUp() {
    ComponentWithEditorTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    host = std::make_unique<X11Host>(GetParam().embedding);
    ASSERT_TRUE(host->valid()) << "no X server (DISPLAY)";
    ASSERT_EQ(component->setComponentHandler(&handler), kResultTrue);
    // The frame's run loop is set before createView and attached, so the view is given the host's
    // loop.
    frame.runLoop = &host->loop;
    view = component->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&frame), kResultTrue);
    // The parent is the host window's id, as parentHandle() converts it.
    ASSERT_EQ(view->attached(parentHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    // The view's window must be the host window's sole child, or SetUp stops here.
    child = host->onlyChild();
    ASSERT_NE(child, 0u);
    ASSERT_TRUE(host->mappedSoon(child));
    // Out of the way, so that the first move to a control enters the window.
    host->moveTo(-100, -60);
    host->settle();
    // An empty refusal means the embedder accepted how the view embedded itself.
    ASSERT_EQ(host->embedder.refusal(), "");
}

void X11EditorTest::TearDown() {
    if (host) { // nothing held for the next test
        host->holdKeys({});
        host->button(1, false);
        host->window.sync();
    }
    // The view is released while the host, its loop and its parent window still exist.
    if (view)
        view->release();
    host.reset();
    component->setComponentHandler(nullptr);
    ComponentTest::TearDown();
}

// A press where the pointer is reports no motion, as on Windows.
void X11EditorTest::press(int x, int y) {
    // Each input helper calls beforeInput first, before it sends input to the server.
    handler.beforeInput();
    // The server reports every move, even to the current point, so a press where the pointer
    // already is would otherwise add motion.
    if (host->pointerAt() != std::make_pair(x, y))
        host->moveTo(x, y);
    host->button(1, true);
    host->settle();
}
void X11EditorTest::move(int x, int y) {
    handler.beforeInput();
    host->moveTo(x, y);
    host->settle();
}
void X11EditorTest::release() {
    handler.beforeInput();
    host->button(1, false);
    host->settle();
}
void X11EditorTest::click(int x, int y) {
    press(x, y);
    release();
}
void X11EditorTest::doubleClick(int x, int y) {
    // Two presses at the same place within 500 ms, which the view receives as a double-click.
    click(x, y);
    click(x, y);
}
void X11EditorTest::wheel(int x, int y, int delta) {
    handler.beforeInput();
    host->moveTo(x, y);
    // delta / 120 truncates: 240 sends two notches, 180 one, 60 none. Button 4 is used for
    // positive deltas and 5 for negative.
    for (int notch = 0; notch < std::abs(delta) / 120; ++notch) {
        host->button(delta > 0 ? 4 : 5, true);
        host->button(delta > 0 ? 4 : 5, false);
    }
    host->settle();
}

} // namespace kt514::vst3::test
