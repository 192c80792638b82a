// A right-click asks a host that offers menus for its menu for the parameter under the mouse and pops
// it up there, in the window's pixels; it never edits anything itself.

#include "editor_fixture.h"
#include "input_cases.h"
#include "support/recording_menu.h"

#include <string>
#include <vector>

namespace kt514::vst3::test {
namespace {

class EditorContextMenu : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(component->setComponentHandler(&menus), kResultTrue);
    }

    // As the window system delivers a right-click: press, release.
    void rightClick(int x, int y) {
        SendMessageW(child, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        SendMessageW(child, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    }

    void setScale(float factor) {
        void* obj = nullptr;
        ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
        auto* scaling = static_cast<IPlugViewContentScaleSupport*>(obj);
        EXPECT_EQ(scaling->setContentScaleFactor(factor), kResultOk);
        scaling->release();
    }

    MenuRecordingHandler menus;
};

TEST_F(EditorContextMenu, RightClickPopsTheHostsMenuForTheParameterThere) {
    for (int scale : {1, 2}) {
        setScale(static_cast<float>(scale));
        for (const MenuCase& c : kMenuCases) {
            SCOPED_TRACE(::testing::Message() << c.what << " at scale " << scale);
            menus.requests.clear();
            const std::vector<double> before = allValues();
            const int x = c.at.x * scale, y = c.at.y * scale;
            rightClick(x, y);
            EXPECT_EQ(menus.transcript(view), c.menu ? MenuRecordingHandler::popupAt(c.id, x, y) : "");
            EXPECT_TRUE(menus.calls.empty()) << menus.calls;
            EXPECT_EQ(allValues(), before);
            EXPECT_EQ(GetCapture(), nullptr);
        }
    }
}

TEST_F(EditorContextMenu, NoMenuFromTheKeyboardDuringADragOrFromAHostWithout) {
    // The menu key's message has no position.
    SendMessageW(child, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child), MAKELPARAM(-1, -1));
    EXPECT_EQ(menus.transcript(view), "");

    // A right-click in the middle of a drag leaves the gesture to the left button.
    press(kGain.x, kGain.y);
    rightClick(kGain.x, kGain.y - 10);
    move(kGain.x, kGain.y - 20);
    release(kGain.x, kGain.y - 20);
    EXPECT_EQ(menus.transcript(view), "");
    EXPECT_TRUE(oneGesture(menus.calls, kGainId)) << menus.calls;

    // A host whose handler has no menus.
    ASSERT_EQ(component->setComponentHandler(&handler), kResultTrue);
    const std::vector<double> before = allValues();
    rightClick(kMix.x, kMix.y);
    EXPECT_TRUE(calls().empty()) << calls();
    EXPECT_EQ(allValues(), before);
}

} // namespace
} // namespace kt514::vst3::test
