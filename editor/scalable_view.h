#pragma once
// What every platform's editor view answers about its size and content scale, so that they answer
// the host alike; the platform view only applies a size that fits.

#include "editor/view_size.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/common/pluginview.h"

namespace kt514::vst3 {

class ScalableView : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport {
public:
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* size) override {
        if (!size)
            return Steinberg::kInvalidArgument;
        return applyIfFits(*size);
    }

    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* proposal) override {
        if (!proposal)
            return Steinberg::kInvalidArgument;
        constrainToScale(*proposal, scale);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override {
        Steinberg::ViewRect proposal;
        if (!sizeForContentScale(factor, proposal))
            return Steinberg::kInvalidArgument;
        if (plugFrame && plugFrame->resizeView(this, &proposal) != Steinberg::kResultOk)
            return Steinberg::kResultFalse;
        return applyIfFits(proposal);
    }

protected:
    // Takes a size that fits: the new rectangle, its scale and the window's size.
    virtual void applySize(const Steinberg::ViewRect& size) = 0;

    double scale = 1.0;

private:
    Steinberg::tresult applyIfFits(const Steinberg::ViewRect& size) {
        const Steinberg::tresult fit = sizeFits(size);
        if (fit == Steinberg::kResultOk)
            applySize(size);
        return fit;
    }
};

} // namespace kt514::vst3
