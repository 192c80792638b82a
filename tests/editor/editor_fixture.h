#pragma once
// The editor view of a fresh component, attached to a top-level window of the test's own, with a
// host that records every edit. Input goes to the child window as window messages, the way the
// window system would deliver it; pictures come back through WM_PRINTCLIENT.

#include "component_with_editor.h"
#include "support/recording_frame.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kt514::vst3::test {

// A top-level window standing in for the host's editor frame, at a fixed place on the screen.
HWND createHostWindow();

// The editor's child window of a host window, or null.
HWND editorWindow(HWND parent);

std::wstring windowText(HWND window);
SIZE clientSize(HWND window);

// The window's picture through WM_PRINTCLIENT into a 32-bpp DIB section, 0xAARRGGBB, top row first.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t rgb(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};
Shot shoot(HWND window);

// What shoot prints into: a 32-bpp top-down DIB section in a memory DC, 0xAARRGGBB, filled at first
// with a colour the editor never paints (0xFF00FF), so that an unpainted pixel shows. It is made before
// printing, so a print allocates nothing of the test's own.
class PrintTarget {
public:
    static constexpr std::uint32_t kUnpainted = 0x00FF00FFu;

    PrintTarget(int width, int height);
    ~PrintTarget();
    PrintTarget(const PrintTarget&) = delete;
    PrintTarget& operator=(const PrintTarget&) = delete;

    bool valid() const { return pixels != nullptr; }
    void print(HWND window); // WM_PRINTCLIENT of the window's client area

    const int width, height;
    std::uint32_t* pixels = nullptr;

private:
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

struct Area {
    int left, top, right, bottom; // half-open
};
// Bounds of the pixels in `within` whose colour differs between two shots; right < left when none.
Area differences(const Shot& a, const Shot& b, const Area& within);
// Pixels in the area whose red, green and blue are all above `level`: text and highlights on the
// dark surface.
int brightPixels(const Shot& shot, const Area& area, int level = 0x80);

class EditorTest : public ComponentWithEditorTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Mouse input in client pixels, sent to the editor's window; before each message the host may write
    // its values back (handler.beforeInput).
    void press(int x, int y);
    void move(int x, int y);
    void release(int x, int y);
    void click(int x, int y);
    // As the window system delivers a double-click: press, release, double-click, release.
    void doubleClick(int x, int y);
    // The wheel message carries screen coordinates.
    void wheel(int x, int y, int delta);
    // The keys down while the next messages are handled; all others up.
    void holdKeys(std::initializer_list<int> keys);

    HWND parent = nullptr;
    IPlugView* view = nullptr;
    HWND child = nullptr;
};

} // namespace kt514::vst3::test
