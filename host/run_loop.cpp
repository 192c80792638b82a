/*
 * Keeps descriptor handlers and interval timers in two lists and calls them from dispatch, which
 * waits in select until a registered descriptor is readable or the nearest timer is due. runEvents
 * waits only for descriptors, while runFor repeats dispatch with the time left until its deadline.
 * Handlers run on the calling thread and may change both lists while they are being called.
 */
#include "host/run_loop.h"

#include <sys/select.h>

#include <algorithm>

namespace norvel::host {

using namespace Steinberg;

tresult PLUGIN_API RunLoop::registerEventHandler(EventHandler* handler, Linux::FileDescriptor fd) {
    // FD_SET cannot hold a descriptor at or past FD_SETSIZE, so such descriptors are refused here
    // rather than in dispatch.
    if (!handler || fd < 0 || fd >= FD_SETSIZE)
        return kInvalidArgument;
    events_.push_back({handler, fd});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(EventHandler* handler) {
    // Removes every entry for the handler, whatever its descriptor.
    const auto end =
        std::remove_if(events_.begin(), events_.end(), [&](const Event& e) { return e.handler == handler; });
    const bool found = end != events_.end();
    events_.erase(end, events_.end());
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer(TimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0)
        return kInvalidArgument;
    const auto interval = std::chrono::milliseconds(milliseconds);
    // The first tick comes one interval after registration: 20 ms registered at time t is first
    // due at t+20 ms.
    timers_.push_back({handler, interval, Clock::now() + interval});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer(TimerHandler* handler) {
    const auto end =
        std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
    const bool found = end != timers_.end();
    timers_.erase(end, timers_.end());
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

bool RunLoop::dispatch(Clock::duration timeout, bool withTimers) {
    const Clock::time_point now = Clock::now();
    // The wait shrinks to the nearest due time, never below zero, so a timer that is already late
    // makes select return at once.
    if (withTimers)
        for (const Timer& t : timers_)
            timeout = std::min(timeout, std::max(Clock::duration::zero(), t.due - now));

    fd_set readable;
    FD_ZERO(&readable);
    int highest = -1;
    for (const Event& e : events_) {
        FD_SET(e.fd, &readable);
        highest = std::max(highest, e.fd);
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    timeval wait{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
    // On a select error, no descriptor counts as readable.
    if (select(highest + 1, &readable, nullptr, nullptr, &wait) < 0)
        FD_ZERO(&readable);

    // A handler may register or unregister handlers, its own included: each is looked up again
    // before it is called.
    bool called = false;
    // Iterating a copy keeps the loop's iterators valid when a handler changes events_.
    const std::vector<Event> ready = events_;
    for (const Event& e : ready) {
        const bool registered = std::any_of(events_.begin(), events_.end(),
                                            [&](const Event& r) { return r.handler == e.handler && r.fd == e.fd; });
        if (registered && FD_ISSET(e.fd, &readable)) {
            e.handler->onFDIsSet(e.fd);
            called = true;
        }
    }
    if (!withTimers)
        return called;
    const std::vector<Timer> timers = timers_;
    for (const Timer& t : timers) {
        const auto it =
            std::find_if(timers_.begin(), timers_.end(), [&](const Timer& r) { return r.handler == t.handler; });
        const Clock::time_point at = Clock::now();
        if (it == timers_.end() || it->due > at)
            continue;
        // A loop that fell behind skips the ticks it missed.
        it->due += it->interval;
        // Example: with an interval of 10 ms, due at 100 and handled at 135, due first becomes
        // 110. That is still behind, so it is set to 145 instead of firing again at 110, 120 and
        // 130.
        if (it->due <= at)
            it->due = at + it->interval;
        t.handler->onTimer();
        called = true;
    }
    return called;
}

bool RunLoop::runEvents(Clock::duration wait) {
    return dispatch(wait, false);
}

void RunLoop::runFor(Clock::duration duration) {
    const Clock::time_point end = Clock::now() + duration;
    // Each pass waits at most the time left before the deadline.
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now())
        dispatch(end - now, true);
}

} // namespace norvel::host
