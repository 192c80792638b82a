// A seeded random host for the editor view: loads the built module, opens views of two plug-in instances
// in windows of its own and makes view calls, window messages and component changes in random orders,
// with hostile sizes, scale factors, parents and mouse positions. Every call's result, every edit the
// host receives and the view's size are checked against a small model as the sequence runs; at its end
// each open view's window must show what a fresh render of the same picture at the same size shows.
//
// Local soak runs: VARNTESK_VIEW_RANDOM_SEEDS=5000-9000 (or one seed) runs exactly those seeds, and
// VARNTESK_VIEW_RANDOM_SECONDS=600 runs seeds until the time is up.

#include "editor/editor_frames.h"
#include "editor/view_size.h"
#include "editor_fixture.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "host/random_host_calls.h"

#include <gdiplus.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>

namespace kt514::vst3::test {
namespace {

using norvel::host::Owned;
using norvel::host::query;
using randomhost::Random;

// A parameter ID that stands for no parameter: the resting value of CheckingHandler::open and
// ViewModel::open, and of hitAt's target before a hit is found.
constexpr ParamID kNone = 0xFFFFFFFF;
constexpr double kAny = -1; // an expected edit value the model does not predict

// Prints the result codes the checks expect by name and any other code as its number. getSize's
// expected kResultTrue prints as kResultOk because the VST3 SDK gives both the same value.
std::string code(tresult r) {
    switch (r) {
    case kResultOk:
        return "kResultOk";
    case kResultFalse:
        return "kResultFalse";
    case kInvalidArgument:
        return "kInvalidArgument";
    default:
        return std::to_string(r);
    }
}

// Prints the four corner coordinates, not the width and height, so a rect with a corner far from
// the origin or with right less than left reads as the host passed it.
std::string text(const ViewRect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return out.str();
}

// A component handler that checks each call as it comes: gestures do not overlap, a perform belongs to
// the open gesture, and it reports the value the component holds, which lies in [0, 1].
class CheckingHandler : public RecordingHandler {
public:
    // Must be set before the first performEdit, which reads it to compare the reported value.
    // Session sets it right after it obtains the controller.
    IEditController* controller = nullptr;
    // The parameter whose begin this handler has seen without a matching end. checkState compares
    // it with the model after every step.
    ParamID open = kNone;
    // Holds only the first inconsistency, because note ignores later ones. checkEdits turns it
    // into the session's fault.
    std::string fault;

    // A nested begin is noted, and it still replaces the open ID. The later end is therefore
    // checked against the newer gesture, and one overlap is not reported again at every call that
    // follows.
    tresult PLUGIN_API beginEdit(ParamID id) override {
        if (open != kNone)
            note("begin " + std::to_string(id) + " inside the gesture of " + std::to_string(open));
        open = id;
        return RecordingHandler::beginEdit(id);
    }
    // The range test is written negated so that NaN, which fails both comparisons, also counts as
    // out of range. An in-range value must equal the controller's current value exactly, so the
    // component must already hold the value when it reports it.
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override {
        if (open != id)
            note("perform " + std::to_string(id) + " outside its gesture");
        if (!(value >= 0 && value <= 1))
            note("perform " + std::to_string(id) + " of " + std::to_string(value));
        else if (value != controller->getParamNormalized(id))
            note("perform " + std::to_string(id) + " reports another value than the component holds");
        return RecordingHandler::performEdit(id, value);
    }
    // Closes the gesture whatever ID arrives, so one mismatched end does not turn every later call
    // into a fault.
    tresult PLUGIN_API endEdit(ParamID id) override {
        if (open != id)
            note("end " + std::to_string(id) + " without its gesture");
        open = kNone;
        return RecordingHandler::endEdit(id);
    }

private:
    // First fault wins: later oddities in the same sequence are usually consequences of the first
    // one.
    void note(const std::string& what) {
        if (fault.empty())
            fault = what;
    }
};

// What the view should be: its window, size, scale, lock and open gesture, kept by this test's own rules.
struct ViewModel {
    bool window = false; // its child window exists
    // A view nobody has sized is expected at the design size, 520 x 764 at scale 1. scaleFor and
    // expectedFit derive from these same two numbers.
    ViewRect rect{0, 0, 520, 764};
    double scale = 1.0;
    // The lock starts engaged. Each press on the lock region toggles it, and checkState reads it
    // back through the window text.
    bool locked = true;
    ParamID open = kNone; // the open gesture
    // True only while a non-null frame is set. contentScale then predicts the result from the
    // frame's answer and replacement instead of the plain proposal.
    bool frameSet = false;
};

// One plug-in instance with at most one view, its host window and its host frame.
struct Slot {
    // Slots live in Session's fixed array, so the addresses of handler and frame, which are handed
    // to the controller and the view, stay valid for the whole session.
    Owned<Vst::IComponent> component;
    Owned<IEditController> controller;
    CheckingHandler handler;
    RecordingFrame frame;
    // Owned by the slot: it is released in releaseView, or in ~Session when a fault ends the
    // sequence early.
    IPlugView* view = nullptr;
    // Outlives the views of this slot. Each new attach reuses it, and ~Session hands it back to
    // spareWindows.
    HWND parent = nullptr;
    ViewModel model;
};

// Takes the smaller of the two ratios so the picture fits both dimensions. For example, 360 x 520
// gives min(0.692, 0.681) = 0.681.
double scaleFor(const ViewRect& r) {
    return std::min((r.right - r.left) / 520.0, (r.bottom - r.top) / 764.0);
}

// kResultOk for a served size, kInvalidArgument for an empty one, kResultFalse past content scale 4.
tresult expectedFit(const ViewRect& r) {
    // Uses long long because right - left of extreme int32 corners overflows int. For example,
    // (INT_MIN, 0, INT_MAX, 1) is 4294967295 wide, so the result is kResultFalse. The limits 2080
    // x 3056 are 520 x 764 times 4.
    const long long w = (long long)r.right - r.left, h = (long long)r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return kInvalidArgument;
    return w <= 2080 && h <= 3056 ? kResultOk : kResultFalse;
}

// Which control a point in design units hits, in editor/editor_input.cpp's hit order (hitAt): the lock,
// LO-FI, the meter buttons, the knobs, the BODY slider.
enum class Hit { Lock, LoFi, Meter, Drag, Nothing };
// x and y are in design units; callers divide client pixels by the model's scale. index is read
// only on Meter and target only on Drag. target is set to kBodyId even when Nothing is returned,
// and index is left at 3 when no meter button hits.
Hit hitAt(float x, float y, int& index, ParamID& target) {
    if (kLockRegion.contains(x, y))
        return Hit::Lock;
    if (kLoFiButton.contains(x, y))
        return Hit::LoFi;
    for (index = 0; index < 3; ++index)
        if (kMeterButtons[index].region.contains(x, y))
            return Hit::Meter;
    for (const KnobSpec& knob : knobs)
        if (knob.region().contains(x, y)) {
            target = knob.id;
            return Hit::Drag;
        }
    target = kBodyId;
    return kBodyRegion.contains(x, y) ? Hit::Drag : Hit::Nothing;
}

// Host windows outlive a sequence: creating top-level windows is slow under Wine.
std::vector<HWND>& spareWindows() {
    // A function-local static, so the pool survives across sessions and tests. hostWindow pops
    // from it and ~Session pushes back.
    static std::vector<HWND> windows;
    return windows;
}

// Creates a window once, destroys it at once, and caches the handle. attached then has a parent
// that once named a window and no longer does.
HWND destroyedWindow() {
    static const HWND window = [] {
        const HWND w = createHostWindow();
        DestroyWindow(w);
        return w;
    }();
    return window;
}

class Session {
public:
    // Uses the factory's class 0 for both slots. A slot whose createInstance fails keeps a null
    // component and controller, and run reports that before any step. Both components are
    // initialized with the one shared context.
    Session(IPluginFactory& factory, std::uint64_t seed) : random(seed) {
        PClassInfo info{};
        factory.getClassInfo(0, &info);
        for (Slot& s : slots) {
            void* obj = nullptr;
            if (factory.createInstance(info.cid, Vst::IComponent::iid.toTUID(), &obj) != kResultOk)
                continue;
            s.component.reset(static_cast<Vst::IComponent*>(obj));
            s.component->initialize(&context);
            s.controller.reset(query<IEditController>(s.component.get()));
            s.handler.controller = s.controller.get();
            s.controller->setComponentHandler(&s.handler);
        }
    }
    // Views still open here belong to a sequence that faulted, since run releases the others. The
    // view goes first, while its handler is still attached, then the handler is detached and the
    // component terminated.
    ~Session() {
        for (Slot& s : slots) {
            if (s.view)
                s.view->release();
            if (s.parent)
                spareWindows().push_back(s.parent);
            if (s.controller)
                s.controller->setComponentHandler(nullptr);
            if (s.component)
                s.component->terminate();
        }
        // holdRandomKeys changes the thread's keyboard state. Clearing it keeps held modifiers
        // from leaking into the next session or test.
        SetKeyboardState(std::array<BYTE, 256>{}.data());
    }

    // What the sequences covered, for the summary.
    struct Counts {
        // One Counts object accumulates over every session of a run; runSequences prints it at the
        // end.
        std::uint64_t steps = 0, messages = 0, edits = 0, pictures = 0, pixels = 0;
    };

    // Runs the sequence; the first fault, with the calls that led to it.
    std::optional<std::string> run(Counts& counts) {
        for (Slot& s : slots)
            if (!s.controller)
                return std::string("the factory gave no instance with an edit controller");
        // Between 1 and 60 steps, each on a slot picked at random. The loop stops at the first
        // fault, so history ends at the call that caused it.
        const int steps = random.between(1, 60);
        for (int i = 0; i < steps && fault.empty(); ++i)
            step(slots[random.below(2)], counts);
        // Pictures are compared only after all steps and only for views that have a window. The
        // comparison renders a fresh picture at the same size and scale.
        for (Slot& s : slots)
            if (fault.empty() && s.view && s.model.window)
                checkPicture(s, counts);
        // calls and expected are cleared first, so the only edits checked are those of the release
        // itself: an end if a gesture was open, otherwise none.
        for (Slot& s : slots)
            if (fault.empty() && s.view) {
                log("release");
                s.handler.calls.clear();
                expected.clear();
                releaseView(s);
                checkEdits(s.handler, expected, "");
            }
        if (fault.empty())
            return std::nullopt;
        std::string out = fault + "\n  after:";
        for (const std::string& line : history)
            out += "\n    " + line;
        return out;
    }

private:
    // Keeps the 60 most recent lines, which is the most steps a sequence takes, so the fault
    // report can show the calls that led to it.
    void log(const std::string& line) {
        history.push_back(line);
        if (history.size() > 60)
            history.erase(history.begin());
    }
    // Keeps only the first fault. Later checks still run, but their findings are dropped.
    void fail(const std::string& what) {
        if (fault.empty())
            fault = what;
    }
    void expectResult(const char* call, tresult actual, tresult expected) {
        if (actual != expected)
            fail(std::string(call) + " gives " + code(actual) + ", expected " + code(expected));
    }

    // The view's child window, found inside the host parent. There is none when this slot holds no
    // parent.
    HWND child(const Slot& s) const { return s.parent ? editorWindow(s.parent) : nullptr; }

    // Both handlers' calls and both expectation lists start empty, so each step's edits are judged
    // on their own. A slot without a view creates one 80% of the time and otherwise changes the
    // component.
    void step(Slot& s, Counts& counts) {
        s.handler.calls.clear();
        other(s).handler.calls.clear();
        expected.clear();
        otherExpected.clear();
        // Only used to prefix the log line with the slot the step acted on.
        const int slotIndex = &s == &slots[0] ? 0 : 1;
        if (!s.view) {
            if (random.chance(0.8))
                createView(s);
            else
                componentChange(s);
        } else {
            const int roll = random.below(100);
            // Window messages need a window: a view that is not attached falls through to a
            // component change or a view call.
            if (roll < 60 && s.model.window) {
                message(s);
                ++counts.messages;
            } else if (roll < 70)
                componentChange(s);
            else
                viewCall(s);
        }
        // Every branch above logs before it returns, so history is not empty here. When a branch
        // logs two lines, only the last one gets the prefix.
        history.back() = "view " + std::to_string(slotIndex) + ": " + history.back();
        ++counts.steps;
        counts.edits += s.handler.calls.size() + other(s).handler.calls.size();
        checkEdits(s.handler, expected, "");
        checkEdits(other(s).handler, otherExpected, " (the other view)");
        // Both slots are checked because a drag on one view can end the other's gesture.
        for (Slot& each : slots)
            checkState(each);
    }

    Slot& other(Slot& s) { return &s == &slots[0] ? slots[1] : slots[0]; }

    // The edits a host saw in one step: the checks as they came, then kinds, IDs and predicted values.
    void checkEdits(CheckingHandler& handler, const EditCalls& want, const char* which) {
        // The handler's own checks come first, since they see order problems that a list
        // comparison could miss.
        if (!handler.fault.empty())
            fail("edits" + std::string(which) + ": " + handler.fault);
        // Lists must match in length, kind and ID. A value is compared only where the expectation
        // is not kAny.
        bool same = handler.calls.size() == want.size();
        for (std::size_t i = 0; same && i < want.size(); ++i)
            same = handler.calls[i].kind == want[i].kind && handler.calls[i].id == want[i].id &&
                   (want[i].value == kAny || handler.calls[i].value == want[i].value);
        if (!same) {
            std::ostringstream out;
            out << "edits" << which << ": host saw " << handler.calls << ", expected " << want;
            fail(out.str());
        }
    }

    // What the view shows of itself after every step.
    void checkState(Slot& s) {
        // A released view must have ended any gesture it began; a begin left hanging after release
        // counts as a fault.
        if (!s.view && s.handler.open != kNone)
            fail("gesture: " + std::to_string(s.handler.open) + " left open by a released view");
        if (!s.view)
            return;
        if (s.handler.open != s.model.open)
            fail("gesture: " + std::to_string(s.handler.open) + " open, expected " + std::to_string(s.model.open));
        ViewRect size;
        expectResult("getSize", s.view->getSize(&size), kResultTrue);
        // Compares all four coordinates, not just the size: the view must report the exact rect
        // the host last gave it, corner included.
        if (std::memcmp(&size, &s.model.rect, sizeof size) != 0)
            fail("getSize: " + text(size) + ", expected " + text(s.model.rect));
        // kLargestWidth and kLargestHeight bound what the view may ever report, whatever the model
        // predicts.
        if (size.getWidth() < 1 || size.getWidth() > kLargestWidth || size.getHeight() < 1 ||
            size.getHeight() > kLargestHeight)
            fail("size: " + text(size) + " outside the served sizes");
        const HWND window = child(s);
        // The child window must exist exactly when the model says the view is attached.
        if (!!window != s.model.window)
            fail(window ? "window: one left behind" : "window: none");
        if (!window)
            return;
        // The client area must match the view's size in pixels, so every resize must reach the
        // window too.
        const SIZE client = clientSize(window);
        if (client.cx != size.getWidth() || client.cy != size.getHeight())
            fail("window: " + std::to_string(client.cx) + " x " + std::to_string(client.cy) + ", view " + text(size));
        // The window text carries the lock state, and it is the only place the test can read that
        // state back.
        if (windowText(window) !=
            (s.model.locked ? L"Norvel VarnTesk; manual detents locked" : L"Norvel VarnTesk; manual detents unlocked"))
            fail("window text: not the lock's state");
    }

    // ---- view calls ----

    void createView(Slot& s) {
        // "editor" appears three times to weight it. Only the exact string gives a view; another
        // case, a trailing space, an empty string or null must give none.
        static const char* const names[] = {"editor", "editor", "editor", "Editor", "editor ", "", nullptr};
        const char* name = random.pick(names);
        log(std::string("createView(") + (name ? "\"" + std::string(name) + "\"" : "null") + ")");
        IPlugView* view = s.controller->createView(name);
        const bool wanted = name && std::strcmp(name, "editor") == 0;
        if (!!view != wanted)
            return fail(view ? "createView: a view for another name" : "createView: no view");
        if (!view)
            return;
        // A fresh view starts at the model's defaults. The frame object is reused across views, so
        // its recorded requests are cleared.
        s.view = view;
        s.model = ViewModel{};
        s.frame.requests.clear();
        // Most hosts size a new view before they attach it; small sizes keep the renders quick.
        if (random.chance(0.8)) {
            // Between 1 x 1 and 360 x 520, all within the served sizes, so kResultOk is always
            // expected here.
            ViewRect r(0, 0, random.between(1, 360), random.between(1, 520));
            log("onSize(" + text(r) + ")");
            expectResult("onSize", view->onSize(&r), kResultOk);
            resizeModel(s.model, r);
        }
    }

    // The end is expected before release, so a view released mid-gesture must send it while going
    // away. The child window must also be gone afterwards.
    void releaseView(Slot& s) {
        if (s.model.open != kNone)
            expected.push_back(end(s.model.open));
        s.view->release();
        s.view = nullptr;
        s.model.open = kNone;
        s.model.window = false;
        if (child(s))
            fail("release: the window is left behind");
    }

    // Reuses this slot's window when it has one, then takes a spare one, and creates a window only
    // when the pool is empty.
    HWND hostWindow(Slot& s) {
        if (!s.parent && spareWindows().empty())
            s.parent = createHostWindow();
        else if (!s.parent) {
            s.parent = spareWindows().back();
            spareWindows().pop_back();
        }
        return s.parent;
    }

    void viewCall(Slot& s) {
        IPlugView& view = *s.view;
        ViewModel& m = s.model;
        // Weights of the calls below; a view without a window is mostly attached.
        const int weights[] = {m.window ? 3 : 40, 3, 2, 10, 5, 8, 5, 3, s.parent ? 1 : 0, 2};
        // A weighted pick: with no window, a draw of 45 loses 40, 3 and 2 and stops at index 3
        // (onSize), since the 0 that remains is below weights[3] = 10.
        int call = random.below(std::accumulate(std::begin(weights), std::end(weights), 0));
        int which = 0;
        while (call >= weights[which])
            call -= weights[which++];
        switch (which) {
        case 0: { // attached, with good and bad parents and types
            static const char* const types[] = {"HWND", "HWND", "HWND", "hwnd", "HWND ", "NSView", "X11EmbedWindowID",
                                                "",     nullptr};
            // 60% of the time the call is the usual one, the host window with "HWND". Otherwise
            // one of five parents is drawn, and only the last of them, the host window, is good.
            const bool usual = random.chance(0.6);
            const char* type = usual ? "HWND" : random.pick(types);
            HWND parent = nullptr;
            bool good = false;
            std::string parentName;
            switch (usual ? 3 : random.below(5)) {
            case 0:
                parentName = "null";
                break;
            case 1: {
                parentName = "a destroyed window";
                parent = destroyedWindow();
                break;
            }
            case 2:
                parentName = "no window";
                // A made-up handle in [0x7FFF0000, 0x7FFFFFFF], logged as no window.
                parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0000 + random.below(0x10000)));
                break;
            default:
                parentName = "the host window";
                parent = hostWindow(s);
                good = true;
            }
            log("attached(" + parentName + ", " + (type ? "\"" + std::string(type) + "\"" : "null") + ")");
            const bool hwnd = type && std::strcmp(type, "HWND") == 0;
            // Attaching succeeds only with the host window, the exact type "HWND", and no window
            // yet. A second attach to an attached view must give kResultFalse and leave the first
            // window in place.
            const bool attaches = good && hwnd && !m.window;
            expectResult("attached", view.attached(parent, type), attaches ? kResultOk : kResultFalse);
            m.window = m.window || attaches;
            return;
        }
        case 1:
            log("removed");
            // Removal ends an open gesture but keeps the view, so a later attach can show it
            // again.
            if (m.open != kNone)
                expected.push_back(end(m.open));
            expectResult("removed", view.removed(), kResultOk);
            m.window = false;
            m.open = kNone;
            return;
        case 2:
            log("release");
            return releaseView(s);
        case 3: {
            // A null rect must give kInvalidArgument. The model takes the new rect and scale only
            // when the view accepts it.
            const bool null = random.chance(0.05);
            ViewRect r = randomRect();
            log("onSize(" + (null ? std::string("null") : text(r)) + ")");
            const tresult want = null ? kInvalidArgument : expectedFit(r);
            expectResult("onSize", view.onSize(null ? nullptr : &r), want);
            if (want == kResultOk)
                resizeModel(m, r);
            return;
        }
        case 4: {
            const bool null = random.chance(0.05);
            ViewRect r = randomRect();
            log("checkSizeConstraint(" + (null ? std::string("null") : text(r)) + ")");
            const ViewRect given = r;
            expectResult("checkSizeConstraint", view.checkSizeConstraint(null ? nullptr : &r),
                         null ? kInvalidArgument : kResultOk);
            // The corner stays unless the size would run past the largest coordinate.
            const long long width = std::llround(m.scale * 520), height = std::llround(m.scale * 764);
            // Example: at scale 1, with given.left = INT_MAX - 100, the expected left is INT_MAX -
            // 520 and the expected right is INT_MAX.
            const long long left = std::min<long long>(given.left, INT_MAX - width),
                            top = std::min<long long>(given.top, INT_MAX - height);
            if (!null && (r.left != left || r.top != top || r.right != left + width || r.bottom != top + height))
                fail("checkSizeConstraint: " + text(r) + " for " + text(given) + " at scale " +
                     std::to_string(m.scale));
            return;
        }
        case 5:
            return contentScale(s);
        case 6: {
            // The frame is set up before the call: its answer to resizeView, whether it calls
            // onSize back, and a replacement rect it writes back (empty means none). Even
            // setFrame(null) must give kResultTrue.
            const bool none = random.chance(0.2);
            static const tresult answers[] = {kResultOk, kResultOk, kResultOk, kResultFalse, kInvalidArgument};
            s.frame.answer = random.pick(answers);
            s.frame.callOnSize = random.chance(0.7);
            s.frame.replacement = random.chance(0.3) ? randomRect() : ViewRect{};
            log(none ? "setFrame(null)"
                     : "setFrame(answers " + code(s.frame.answer) + (s.frame.callOnSize ? ", calls onSize" : "") +
                           ", writes " + text(s.frame.replacement) + ")");
            expectResult("setFrame", view.setFrame(none ? nullptr : &s.frame), kResultTrue);
            m.frameSet = !none;
            return;
        }
        case 7: {
            static const char* const types[] = {"HWND", "hwnd", "NSView", "", nullptr};
            const char* type = random.pick(types);
            // Calls the view does not serve: it declines focus, wheel and keys through IPlugView,
            // cannot be resized by the host, and accepts only "HWND".
            log("isPlatformTypeSupported, canResize, onFocus, onWheel, onKeyDown, getSize(null)");
            expectResult("isPlatformTypeSupported", view.isPlatformTypeSupported(type),
                         type && std::strcmp(type, "HWND") == 0 ? kResultTrue : kResultFalse);
            expectResult("canResize", view.canResize(), kResultFalse);
            expectResult("onFocus", view.onFocus(random.chance(0.5)), kResultFalse);
            expectResult("onWheel", view.onWheel(static_cast<float>(random.unit() * 10 - 5)), kResultFalse);
            expectResult("onKeyDown", view.onKeyDown('a', 0, 0), kResultFalse);
            expectResult("getSize(null)", view.getSize(nullptr), kInvalidArgument);
            return;
        }
        case 8:
            log("the host destroys its window");
            // The host destroys its window without calling removed first. parent is cleared, so
            // the next attach gets another window from hostWindow.
            DestroyWindow(s.parent);
            s.parent = nullptr;
            m.window = false;
            // Whether the gesture ends now or at removal is the window system's choice.
            if (m.open != kNone && s.handler.open == kNone)
                expected.push_back(end(m.open));
            // The model takes whatever the handler shows now. If the gesture is still open, the
            // end is expected at a later removal, release or mouse-up.
            m.open = s.handler.open;
            return;
        default: {
            log("getSize");
            // Filled with nonsense so that getSize must overwrite it. checkState then compares the
            // result with the model.
            ViewRect r{-1, -2, -3, -4};
            expectResult("getSize", view.getSize(&r), kResultTrue);
            return;
        }
        }
    }

    // Rect and scale always change together, so hit tests and pictures use the scale that belongs
    // to the current size.
    void resizeModel(ViewModel& m, const ViewRect& r) {
        m.rect = r;
        m.scale = scaleFor(r);
    }

    // Mostly small sizes, which keep the renders quick, now and then larger ones up to the largest,
    // some empty, some too large, some far from the origin.
    ViewRect randomRect() {
        // In this draw, 70 of 100 give a small size, with its corner moved off the origin now and
        // then.
        const int kind = random.below(100);
        if (kind < 70) {
            const int w = random.between(1, 360), h = random.between(1, 520);
            const int left = random.chance(0.7) ? 0 : random.between(-3000, 3000);
            const int top = random.chance(0.7) ? 0 : random.between(-3000, 3000);
            return {left, top, left + w, top + h};
        }
        if (kind < 71)
            return {0, 0, random.between(1, 1000), random.between(1, 1000)};
        // The full served range is rare because large renders are slow. When its 3% draw fails,
        // kind 71 falls through to the next branch.
        if (kind < 72 && random.chance(0.03))
            return {0, 0, random.between(1, 2080), random.between(1, 3056)};
        // The multiplier lies in [-5, 1], so the width is zero or negative except when the
        // multiplier is 1 (up to 800), and the height is one of -500, -400, ..., 0, 100.
        if (kind < 79)
            return {0, 0, random.between(-5, 1) * random.between(0, 800), random.between(-5, 1) * 100};
        // One dimension just past the largest served size, so kResultFalse is expected.
        if (kind < 89)
            return random.chance(0.5) ? ViewRect{0, 0, random.between(2081, 2200), random.between(1, 3200)}
                                      : ViewRect{0, 0, random.between(1, 2200), random.between(3057, 3200)};
        // Corners drawn from extremes: right may lie left of left, and widths can overflow int.
        static const int32 extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 2080, 3056, INT_MAX - 1, INT_MAX};
        return {random.pick(extremes), random.pick(extremes), random.pick(extremes), random.pick(extremes)};
    }

    // 0.3% of draws give exactly 4, the largest scale. 30% come from the table of edge values, and
    // the rest are uniform in [0.3, 0.8), about a fifth of which fall below 0.5 and are refused.
    void contentScale(Slot& s) {
        static const float factors[] = {std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        0.0f,
                                        -1.0f,
                                        0.49f,
                                        0.5f,
                                        1.0f,
                                        1.25f,
                                        1.5f,
                                        4.01f,
                                        1e30f,
                                        std::numeric_limits<float>::denorm_min()};
        // The largest size is rare: its renders take long.
        const float factor = random.chance(0.003) ? 4.0f
                             : random.chance(0.3) ? random.pick(factors)
                                                  : static_cast<float>(0.3 + random.unit() * 0.5);
        log("setContentScaleFactor(" + std::to_string(factor) + ")");
        Owned<IPlugViewContentScaleSupport> scaling(query<IPlugViewContentScaleSupport>(s.view));
        if (!scaling)
            return fail("queryInterface: no content scale support");
        ViewModel& m = s.model;
        tresult want = kInvalidArgument;
        // Only finite factors in [0.5, 4] are served. NaN, the infinities, zero, negatives, 0.49,
        // 4.01, 1e30 and the denormal must give kInvalidArgument. For a served factor the proposal
        // is the design size times it, for example 1.25 gives 650 x 955.
        if (std::isfinite(factor) && factor >= 0.5f && factor <= 4.0f) {
            ViewRect proposal(0, 0, static_cast<int32>(std::round(520.0f * factor)),
                              static_cast<int32>(std::round(764.0f * factor)));
            const RecordingFrame& f = s.frame;
            // A frame that refuses the resize makes the call fail with kResultFalse, and the model
            // keeps its old rect and scale.
            if (m.frameSet && f.answer != kResultOk)
                want = kResultFalse;
            else {
                // A non-empty rect written back by the frame replaces the proposal. If it is
                // oversize or empty, expectedFit yields the failure, and the model changes only on
                // kResultOk.
                if (m.frameSet && (f.replacement.getWidth() != 0 || f.replacement.getHeight() != 0))
                    proposal = f.replacement;
                want = expectedFit(proposal);
                if (want == kResultOk)
                    resizeModel(m, proposal);
            }
        }
        expectResult("setContentScaleFactor", scaling->setContentScaleFactor(factor), want);
    }

    // ---- window messages ----

    void holdRandomKeys() {
        // Only shift and control are pressed, and only in the thread's keyboard state, which the
        // view's handlers may read. shift and ctrl keep a copy for the log, and ctrl also makes a
        // press a reset.
        std::array<BYTE, 256> state{};
        state[VK_SHIFT] = random.chance(0.2) ? 0x80 : 0;
        state[VK_CONTROL] = random.chance(0.15) ? 0x80 : 0;
        SetKeyboardState(state.data());
        shift = state[VK_SHIFT] != 0;
        ctrl = state[VK_CONTROL] != 0;
    }

    // A point in client pixels: often on a control, mostly on the view, some off it.
    POINT randomPoint(const ViewModel& m) {
        // Half the points aim at a control: a spot inside its design-unit region, scaled to client
        // pixels.
        if (random.chance(0.5)) {
            const Region controls[] = {kLockRegion,
                                       kLoFiButton,
                                       kMeterButtons[0].region,
                                       kMeterButtons[1].region,
                                       kMeterButtons[2].region,
                                       knobs[0].region(),
                                       knobs[1].region(),
                                       knobs[2].region(),
                                       knobs[3].region(),
                                       kBodyRegion};
            const Region& r = random.pick(controls);
            return {static_cast<LONG>((r.x + random.unit() * r.width) * m.scale),
                    static_cast<LONG>((r.y + random.unit() * r.height) * m.scale)};
        }
        // Most of the rest lie on the view or within 5 pixels outside it. A few lie far off.
        if (random.chance(0.7))
            return {random.between(-5, m.rect.getWidth() + 5), random.between(-5, m.rect.getHeight() + 5)};
        return {random.between(-4000, 6000), random.between(-4000, 6000)};
    }

    void message(Slot& s) {
        const HWND window = child(s);
        ViewModel& m = s.model;
        holdRandomKeys();
        POINT p = randomPoint(m);
        // MAKELPARAM keeps 16 bits per coordinate. The model reads them back through short, as
        // signed values, so -3 sent as 0xFFFD hit-tests as -3.
        const LPARAM at = MAKELPARAM(p.x, p.y);
        const float x = static_cast<float>(static_cast<short>(p.x)) / static_cast<float>(m.scale);
        const float y = static_cast<float>(static_cast<short>(p.y)) / static_cast<float>(m.scale);
        const std::string where =
            " at " + std::to_string(p.x) + ", " + std::to_string(p.y) + (shift ? " shift" : "") + (ctrl ? " ctrl" : "");
        // Twelve cases: button down twice as likely as a double-click, moves twice as likely as
        // button up.
        switch (random.below(12)) {
        case 0:
        case 1:
            log("button down" + where);
            // A plain button down, which counts as a reset only when ctrl is held.
            return press(s, x, y, ctrl, [&] { SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at); });
        case 2:
            log("double-click" + where);
            // A double-click always resets, whatever keys are held.
            return press(s, x, y, true, [&] { SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at); });
        case 3:
        case 4:
            log("move" + where);
            // During a gesture a move is expected to perform once, with a value the model does not
            // predict.
            if (m.open != kNone)
                expected.push_back(perform(m.open, kAny));
            SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, at);
            return;
        case 5:
            log("button up" + where);
            // The gesture ends at button up, wherever the point lies.
            endExpected(s);
            SendMessageW(window, WM_LBUTTONUP, 0, at);
            return;
        case 6: {
            static const int notches[] = {120, -120, 240};
            const int delta = random.chance(0.5) ? random.pick(notches) : random.between(-400, 400);
            log("wheel " + std::to_string(delta) + where);
            int index = 0;
            ParamID target = kNone;
            // A wheel over a knob or BODY is expected to make a complete gesture with an
            // unpredicted value. Elsewhere it makes no edits. one ends any open drag first.
            if (hitAt(x, y, index, target) == Hit::Drag)
                one(s, target, kAny);
            // WM_MOUSEWHEEL carries screen coordinates, so the client point is converted. The
            // signed delta goes in the high word of wParam.
            POINT screen{static_cast<short>(p.x), static_cast<short>(p.y)};
            ClientToScreen(window, &screen);
            SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                         MAKELPARAM(screen.x, screen.y));
            return;
        }
        case 7:
            log("WM_TIMER");
            // Timer ID 1 half the time, otherwise an ID between 0 and 99.
            SendMessageW(window, WM_TIMER, random.chance(0.5) ? 1 : random.below(100), 0);
            return;
        case 8:
            log("WM_PAINT");
            if (random.chance(0.5))
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            else
                SendMessageW(window, WM_PAINT, 0, 0);
            return;
        case 9: {
            // The print target's size does not depend on the view's, so the view must draw into
            // any size between 1 and 600 on a side.
            PrintTarget target(random.between(1, 600), random.between(1, 600));
            log("WM_PRINTCLIENT into " + std::to_string(target.width) + " x " + std::to_string(target.height));
            target.print(window);
            return;
        }
        default: {
            // Both cancel mode and losing capture are expected to end the open gesture.
            const bool cancel = random.chance(0.5);
            log(cancel ? "WM_CANCELMODE" : "WM_CAPTURECHANGED");
            endExpected(s);
            SendMessageW(window, cancel ? WM_CANCELMODE : WM_CAPTURECHANGED, 0, 0);
            return;
        }
        }
    }

    // Expects an end for the open gesture, if there is one, and marks the model as having none.
    void endExpected(Slot& s) {
        if (s.model.open != kNone)
            expected.push_back(end(s.model.open));
        s.model.open = kNone;
    }

    // A complete gesture of its own.
    void one(Slot& s, ParamID id, double value) {
        // Ending the open gesture first means that a click during a drag is expected as end,
        // begin, perform, end.
        endExpected(s);
        expected.push_back(begin(id));
        expected.push_back(perform(id, value));
        expected.push_back(end(id));
    }

    // Expectations are pushed before the message is sent, and checkEdits compares them after the
    // step. The message itself is sent even when nothing is hit.
    template <typename Send> void press(Slot& s, float x, float y, bool reset, Send send) {
        ViewModel& m = s.model;
        int index = 0;
        ParamID target = kNone;
        switch (hitAt(x, y, index, target)) {
        case Hit::Lock:
            m.locked = !m.locked;
            break;
        case Hit::LoFi:
            // LO-FI toggles: a value of 0.5 or above goes to 0, and anything below goes to 1.
            one(s, kLoFiId, s.controller->getParamNormalized(kLoFiId) >= 0.5 ? 0.0 : 1.0);
            break;
        case Hit::Meter:
            one(s, kMeterModeId, kMeterButtons[index].value);
            break;
        case Hit::Drag:
            if (reset) {
                // A reset sets the knob or BODY to its default from the table, as one complete
                // gesture.
                one(s, target, randomhost::kDefaults[randomhost::slotOf(target)]);
                break;
            }
            // A drag takes the mouse from the other view, which ends its gesture.
            if (other(s).model.open != kNone && other(s).model.window) {
                otherExpected.push_back(end(other(s).model.open));
                other(s).model.open = kNone;
            }
            endExpected(s);
            expected.push_back(begin(target));
            // Only BODY performs at once on button down; a knob press just begins its gesture and
            // waits for moves.
            if (target == kBodyId)
                expected.push_back(perform(target, kAny));
            m.open = target;
            break;
        case Hit::Nothing:
            break;
        }
        send();
    }

    // ---- the component's side ----

    void componentChange(Slot& s) {
        static const double values[] = {
            0.0,   1.0, 0.5,  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
            -0.25, 1.5, 1e300};
        if (random.chance(0.7)) {
            const bool known = random.chance(0.9);
            // 99 stands for an ID the component does not have, so kResultFalse is expected. Known
            // IDs must give kResultOk even for NaN, infinite or out-of-range values.
            const ParamID id = known ? randomhost::kIds[random.below(randomhost::kSlots)] : 99;
            const double value = random.chance(0.6) ? random.unit() : random.pick(values);
            log("setParamNormalized(" + std::to_string(id) + ", " + std::to_string(value) + ")");
            expectResult("setParamNormalized", s.controller->setParamNormalized(id, value),
                         known ? kResultOk : kResultFalse);
            return;
        }
        randomhost::Values v{};
        for (double& each : v)
            each = random.chance(0.95) ? random.unit() : random.pick(values);
        // The literal lists ten slots, so kSlots is ten here. The loop is a Fisher-Yates shuffle
        // of the order in which the state's fields are written.
        std::array<int, randomhost::kSlots> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (int i = randomhost::kSlots - 1; i > 0; --i)
            std::swap(order[i], order[random.below(i + 1)]);
        std::vector<unsigned char> bytes = randomhost::encodeState(v, order);
        // One state in ten is cut short, to between 0 and size - 1 bytes.
        if (random.chance(0.1))
            bytes.resize(random.below(int(bytes.size())));
        const bool null = random.chance(0.05);
        log(null ? "setComponentState(null)" : "setComponentState(" + std::to_string(bytes.size()) + " bytes)");
        norvel::host::ByteStream stream(bytes);
        // The expected result comes from decoding the same bytes with the host's own decoder, so a
        // cut or unusual state is judged by its content.
        const tresult want = null ? kInvalidArgument : randomhost::decodeState(bytes) ? kResultOk : kResultFalse;
        expectResult("setComponentState", s.controller->setComponentState(null ? nullptr : &stream), want);
    }

    // ---- the picture ----

    // The component's values through the host's interface; no audio ran, so the meter has no reading.
    class ControllerValues : public EditorConnection {
    public:
        // This object lives on the stack of checkPicture, so its reference count is fixed at 1 and
        // it never deletes itself.
        explicit ControllerValues(IEditController& controller) : controller(controller) {}
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        ParamValue PLUGIN_API getParamNormalized(ParamID id) override { return controller.getParamNormalized(id); }
        tresult PLUGIN_API setParamNormalized(ParamID, ParamValue) override { return kResultFalse; }
        // Edits are refused, since a render needs only values. No meter snapshot means the meter
        // draws at rest, as no audio ran.
        tresult beginEdit(ParamID) override { return kResultFalse; }
        tresult performEdit(ParamID, ParamValue) override { return kResultFalse; }
        tresult endEdit(ParamID) override { return kResultFalse; }
        Vst::IContextMenu* createContextMenu(IPlugView*, ParamID) override { return nullptr; }
        bool readMeterSnapshot(MeterSnapshot&) const override { return false; }

    private:
        IEditController& controller;
    };

    // Renders a fresh picture at the shown size and the model's scale, using the controller's
    // values and the model's lock state. It stops at the first pixel that differs.
    void checkPicture(Slot& s, Counts& counts) {
        const Shot shot = shoot(child(s));
        const ViewModel& m = s.model;
        ControllerValues values(*s.controller);
        EditorFrames fresh;
        fresh.update(shot.width, shot.height, m.scale, gatherPicture(values, m.locked, steadyNowMs()));
        if (!fresh.frame() || shot.width != fresh.width() || shot.height != fresh.height())
            return fail("picture: no fresh render of " + std::to_string(shot.width) + " x " +
                        std::to_string(shot.height));
        ++counts.pictures;
        counts.pixels += shot.pixels.size();
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (shot.rgb(x, y) != (fresh.frame()[static_cast<size_t>(y) * shot.width + x] & 0xFFFFFF))
                    return fail("picture: pixel " + std::to_string(x) + ", " + std::to_string(y) + " of " +
                                std::to_string(shot.width) + " x " + std::to_string(shot.height) +
                                " differs from a fresh render");
    }

    // Seeded once per session, so one seed always replays the same sequence.
    Random random;
    // One context is shared by both components; it is passed to initialize.
    norvel::host::HostContext context;
    Slot slots[2];
    // Rebuilt at the start of each step: expected holds the acting slot's edits, and otherExpected
    // holds the edits of the other slot, whose gesture a drag may end.
    EditCalls expected, otherExpected;
    bool shift = false, ctrl = false;
    std::vector<std::string> history;
    std::string fault;
};

// Loaded once per process and kept for both tests; runSequences enters and exits it around each
// run.
norvel::host::Module& module() {
    static norvel::host::Module loaded(VARNTESK_MODULE_PATH);
    return loaded;
}

// Runs the sequences of the seeds `next` hands out until it hands out none, each against the model, with the
// built module loaded and GDI+ running for the fresh renders.
template <typename NextSeed> void runSequences(NextSeed next) {
    ASSERT_TRUE(module().loaded()) << module().loadError();
    ASSERT_TRUE(module().enter());
    Owned<IPluginFactory> factory(module().factory());
    ASSERT_NE(factory, nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ is needed by loadPng-style reads and fresh renders; it is started after the factory and
    // shut down before the factory is released.
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);

    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sequences = 0, failures = 0, first = 0, last = 0;
    Session::Counts counts;
    // next receives the failure count before each sequence, and nullopt ends the run.
    for (std::optional<std::uint64_t> nextSeed = next(failures); nextSeed; nextSeed = next(failures)) {
        const std::uint64_t seed = *nextSeed;
        // Each session is destroyed at the end of its iteration, returning its windows to the pool
        // before the next seed starts.
        Session session(*factory, seed);
        first = sequences ? first : seed;
        last = seed;
        ++sequences;
        if (auto fault = session.run(counts)) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " (rerun with VARNTESK_VIEW_RANDOM_SEEDS=" << seed << "): " << *fault;
        }
    }
    std::cout << "view random host: " << sequences << " sequences, seeds " << first << " to " << last << ", "
              << counts.steps << " steps (" << counts.messages << " window messages, " << counts.edits
              << " host edits), " << counts.pictures << " pictures (" << counts.pixels / 1000000.0
              << " Mpixels) compared, " << failures << " failing, "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s\n";
    // GDI+ is shut down and the factory released before the module exits.
    Gdiplus::GdiplusShutdown(token);
    factory.reset();
    EXPECT_TRUE(module().exit());
}

TEST(ViewRandomHost, EverySequenceKeepsTheModel) {
    // Runs the default number of sequences unless the environment names seeds or a time.
    const randomhost::Plan plan = randomhost::planFromEnvironment(
        VARNTESK_VIEW_RANDOM_SEQUENCES, "VARNTESK_VIEW_RANDOM_SEEDS", "VARNTESK_VIEW_RANDOM_SECONDS");
    // Stops after the first failing seed only in the default run. An explicit seed list or a timed
    // soak goes on, to collect every failing seed.
    const bool stopAtFirstFault = plan.seconds <= 0 && !std::getenv("VARNTESK_VIEW_RANDOM_SEEDS");
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t seed = plan.first;
    runSequences([&](std::uint64_t failures) -> std::optional<std::uint64_t> {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Ends at the last planned seed, when the time is up, or at the first failure when
        // stopAtFirstFault is set.
        if (seed > plan.last || (plan.seconds > 0 && elapsed >= plan.seconds) || (stopAtFirstFault && failures))
            return std::nullopt;
        return seed++;
    });
}

// Seeds that once found a fault: a corner near the largest coordinate (25), a press during a drag (79),
// a window made again while unlocked (544), a view a few pixels tall (123, 1870).
TEST(ViewRandomHost, SeedsThatFoundFaultsStayFixed) {
    // Every listed seed runs even after a failure, since next ignores the count.
    const std::uint64_t seeds[] = {25, 79, 123, 544, 1870};
    std::size_t i = 0;
    runSequences([&](std::uint64_t) -> std::optional<std::uint64_t> {
        if (i == std::size(seeds))
            return std::nullopt;
        return seeds[i++];
    });
}

} // namespace
} // namespace kt514::vst3::test
