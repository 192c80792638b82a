// The editor view tells a host which parameter is under a position, at every content scale, as the
// mouse input hit-tests it: checked at every pixel of the view against the hit regions written out below.

#include "host_support.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include <algorithm>
#include <string>

namespace {

using namespace testhost;

constexpr ParamID kGain = 0, kBody = 1, kSlay = 2, kLoFi = 3, kMix = 5, kInputGain = 6, kMeterMode = 7;

// Design units; each region holds its left and top edge, not its right and bottom one.
struct Region {
    const char* what;
    float left, top, right, bottom;
    ParamID id; // kNoParamId for the lock
    bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// In the order a press tests them (the first that holds the point wins), then the knobs' value texts.
const Region kRegions[] = {
    {"lock", 466, 666, 497, 703, kNoParamId},
    {"LO-FI", 60, 649, 140, 683, kLoFi},
    {"IN", 112, 333, 192, 367, kMeterMode},
    {"GR", 220, 333, 300, 367, kMeterMode},
    {"OUT", 328, 333, 408, 367, kMeterMode},
    {"DRIVE", 30, 402, 170, 542, kSlay},
    {"GAIN", 350, 402, 490, 542, kGain},
    {"INPUT", 183, 610, 295, 722, kInputGain},
    {"MIX", 342, 610, 454, 722, kMix},
    {"BODY", 177, 474, 343, 514, kBody},
    {"DRIVE's value", 16, 537, 184, 562, kSlay},
    {"GAIN's value", 336, 537, 504, 562, kGain},
    {"INPUT's value", 169, 717, 309, 742, kInputGain},
    {"MIX's value", 328, 717, 468, 742, kMix},
};

// The region that holds a point, or null.
const Region* regionAt(float x, float y) {
    for (const Region& r : kRegions)
        if (r.contains(x, y))
            return &r;
    return nullptr;
}

TEST_F(HostTest, ViewFindsTheParameterUnderEveryPixelAtEveryScale) {
    PluginInstance instance(*factory);
    ASSERT_TRUE(instance.prepare(48000, kSample32));
    Owned<IPlugView> view(instance.controller->createView(ViewType::kEditor));
    ASSERT_NE(view, nullptr);
    Owned<IParameterFinder> finder(query<IParameterFinder>(view.get()));
    ASSERT_NE(finder, nullptr);
    Owned<IPlugViewContentScaleSupport> scaling(query<IPlugViewContentScaleSupport>(view.get()));
    ASSERT_NE(scaling, nullptr);

    for (float factor : {1.0f, 2.0f, 0.5f, 1.25f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << "content scale " << factor);
        ASSERT_EQ(scaling->setContentScaleFactor(factor), kResultOk);
        ViewRect size;
        ASSERT_EQ(view->getSize(&size), kResultOk);
        const int width = size.getWidth(), height = size.getHeight();
        const float scale = static_cast<float>(std::min(width / 520.0, height / 764.0));
        int found = 0, wrong = 0;
        // The view's pixels and a margin around them.
        for (int y = -2; y < height + 2; ++y)
            for (int x = -2; x < width + 2; ++x) {
                const Region* region = regionAt(static_cast<float>(x) / scale, static_cast<float>(y) / scale);
                const ParamID expected = region ? region->id : kNoParamId;
                ParamID id = 0xDEAD;
                const tresult result = finder->findParameter(x, y, id);
                const bool right =
                    expected == kNoParamId ? result == kResultFalse : result == kResultOk && id == expected;
                found += result == kResultOk;
                if (!right && ++wrong <= 5)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << result << " " << id << ", expected "
                                  << (expected == kNoParamId ? "none" : std::to_string(expected)) << " ("
                                  << (region ? region->what : "nothing") << ")";
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(found, width * height / 10) << "the controls cover a good part of the view";
    }
}

} // namespace
