#pragma once
// The editor view of a fresh component, attached to a top-level X11 window of the test's own, on a
// host run loop, with a host that records every edit. Input is synthesised at the X server (XTest),
// so it reaches the view as a user's would: through the pointer, its grabs and the modifier keys.

#include "component_with_editor.h"
#include "host/run_loop.h"
#include "host/x11_embedder.h"
#include "host/x11_window.h"
#include "support/recording_frame.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <xcb/xcb.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kt514::vst3::test {

using norvel::host::Embedding;
using norvel::host::X11Embedder;
using norvel::host::X11Window;

// The ways a host embeds the view's window that every window test runs with.
constexpr Embedding kEmbeddings[] = {Embedding::None, Embedding::StrictXEmbed, Embedding::JuceXEmbed};

// Modifier keys a test holds down.
enum class Key { Shift, Control };

// What the X server knows of the host's windows, and input as a user would give it.
class X11Host {
public:
    explicit X11Host(Embedding embedding);
    bool valid() const { return window.valid(); }

    xcb_window_t onlyChild() const; // the host window's one child, or 0
    std::string name(xcb_window_t window) const;
    // The name once the server has it: a view's requests may reach the server after the host's.
    std::string nameSoon(xcb_window_t window, const std::string& expected) const;
    std::pair<int, int> size(xcb_window_t window) const;
    bool mapped(xcb_window_t window) const;
    // A window's _XEMBED_INFO (version, flags), empty without one; and setting it, as some hosts do.
    std::vector<std::uint32_t> embedInfo(xcb_window_t window) const;
    void setEmbedInfo(xcb_window_t window, const std::vector<std::uint32_t>& info);
    // Runs the host's events until the window is mapped, for at most a second; whether it is.
    bool mappedSoon(xcb_window_t window);
    // The handlers of the run loop's descriptors other than embedders': the views'.
    std::size_t viewHandlers() const;
    // True when some client holds the pointer grab (or a button is down in another client's window).
    bool pointerGrabbed() const;

    // Pointer and keys, in pixels of the host window. The server reports every move, also to where
    // the pointer is.
    void moveTo(int x, int y);
    std::pair<int, int> pointerAt() const { return pointer; }
    void button(int number, bool down);
    void holdKeys(std::initializer_list<Key> keys);
    // Lets the run loop handle what the server has sent until it has been quiet for a moment.
    void settle();

    X11Window window{130, 70, 1120, 1600};
    norvel::host::RunLoop loop;
    X11Embedder embedder;

private:
    void key(Key which, bool down);
    xcb_atom_t embedInfoAtom = XCB_ATOM_NONE;
    std::pair<int, int> pointer{-1, -1};
    xcb_keycode_t keycodes[2] = {};
    bool held[2] = {};
};

// The view attached to the host's window; the host's embedding and the way it keeps values are the
// test's parameter (a test suite instantiates the kinds it runs with).
struct X11HostKind {
    Embedding embedding;
    HostValues values = HostValues::Doubles;
};
std::string hostKindName(const ::testing::TestParamInfo<X11HostKind>& info);
// Every embedding, with the host keeping doubles.
std::vector<X11HostKind> everyEmbedding();

class X11EditorTest : public ComponentWithEditorTest, public ::testing::WithParamInterface<X11HostKind> {
protected:
    X11EditorTest() { hostValues = GetParam().values; }
    void SetUp() override;
    void TearDown() override;

    void* parentHandle() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(host->window.window())); }

    // Mouse input in pixels of the editor's window (at the host window's origin). The button goes up
    // where the pointer is. Two presses less than 500 ms apart at the same place are a double-click,
    // here as for a user.
    void press(int x, int y);
    void move(int x, int y);
    void release();
    void click(int x, int y);
    void doubleClick(int x, int y);
    // One wheel notch per 120 units, up for positive deltas.
    void wheel(int x, int y, int delta);
    void holdKeys(std::initializer_list<Key> keys) { host->holdKeys(keys); }

    std::unique_ptr<X11Host> host;
    RecordingFrame frame;
    IPlugView* view = nullptr;
    xcb_window_t child = 0;
};

} // namespace kt514::vst3::test
