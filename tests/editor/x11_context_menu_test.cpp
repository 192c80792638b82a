// Button 3 through the X server: the host's menu for the parameter under the pointer, popped up there in
// the window's pixels, as from the Windows view's right-click; never an edit.

#include "input_cases.h"
#include "support/recording_menu.h"
#include "x11_editor_fixture.h"

#include <string>
#include <vector>

namespace kt514::vst3::test {
namespace {

class X11ContextMenu : public X11EditorTest {
protected:
    void SetUp() override {
        X11EditorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Replaces the handler installed by the base SetUp, so menu requests and edit calls go to
        // the menu-recording handler.
        ASSERT_EQ(component->setComponentHandler(&menus), kResultTrue);
    }

    void rightClick(int x, int y) {
        host->moveTo(x, y);
        host->button(3, true);
        host->button(3, false);
        host->settle();
    }

    MenuRecordingHandler menus;
};

TEST_P(X11ContextMenu, ButtonThreePopsTheHostsMenuForTheParameterThere) {
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
    auto* scaling = static_cast<IPlugViewContentScaleSupport*>(obj);
    // At scale 2, a case point (100, 660) is clicked at pixel (200, 1320), and the popup is
    // expected at that pixel.
    for (int scale : {1, 2}) {
        EXPECT_EQ(scaling->setContentScaleFactor(static_cast<float>(scale)), kResultOk);
        host->settle();
        for (const MenuCase& c : kMenuCases) {
            SCOPED_TRACE(::testing::Message() << c.what << " at scale " << scale);
            // Cleared per case, so the transcript covers this right-click only.
            menus.requests.clear();
            const std::vector<double> before = allValues();
            const int x = c.at.x * scale, y = c.at.y * scale;
            rightClick(x, y);
            // Cases without a menu expect an empty transcript.
            EXPECT_EQ(menus.transcript(view), c.menu ? MenuRecordingHandler::popupAt(c.id, x, y) : "");
            EXPECT_TRUE(menus.calls.empty()) << menus.calls;
            // A right-click must leave every parameter value unchanged.
            EXPECT_EQ(allValues(), before);
        }
    }
    scaling->release();
}

TEST_P(X11ContextMenu, NoMenuDuringADragOrFromAHostWithout) {
    press(kGain.x, kGain.y);
    // Button 3 while button 1 drags GAIN must pop no menu and must not interrupt the single
    // gesture.
    rightClick(kGain.x, kGain.y - 10);
    move(kGain.x, kGain.y - 20);
    release();
    EXPECT_EQ(menus.transcript(view), "");
    EXPECT_TRUE(oneGesture(menus.calls, kGainId)) << menus.calls;

    // Back to the fixture's recording handler; a right-click then must produce no calls and change
    // no value.
    ASSERT_EQ(component->setComponentHandler(&handler), kResultTrue);
    const std::vector<double> before = allValues();
    rightClick(kMix.x, kMix.y);
    EXPECT_TRUE(calls().empty()) << calls();
    EXPECT_EQ(allValues(), before);
}

// Every embedding, with the host keeping doubles.
INSTANTIATE_TEST_SUITE_P(Hosts, X11ContextMenu, ::testing::ValuesIn(everyEmbedding()), hostKindName);

} // namespace
} // namespace kt514::vst3::test
