/*
 * Acts as a host frame for view tests. It logs each resize proposal, may refuse it, replace it or
 * forward it to onSize, and answers interface queries for itself and, on Linux, for a run loop the
 * test supplies.
 */
#include "support/recording_frame.h"

namespace kt514::vst3::test {

using namespace Steinberg;

tresult PLUGIN_API RecordingFrame::resizeView(IPlugView* view, ViewRect* size) {
    // Recorded before the answer is checked, so refused proposals appear in requests too.
    requests.push_back(*size);
    if (answer != kResultOk)
        return answer;
    // A replacement of zero width and zero height counts as none; any other replaces the whole
    // rect.
    if (replacement.getWidth() != 0 || replacement.getHeight() != 0)
        *size = replacement;
    if (callOnSize)
        view->onSize(size);
    return kResultOk;
}

tresult PLUGIN_API RecordingFrame::queryInterface(const TUID iid, void** obj) {
#if SMTG_OS_LINUX
    if (runLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        return runLoop->queryInterface(iid, obj);
#endif
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace kt514::vst3::test
