#pragma once
// The host's run loop on Linux, as a plug-in's view finds it behind the plug frame: it waits with
// select on the descriptors the view registered and calls their handlers when one turns readable,
// and it calls each timer handler when its interval has passed. It runs only while the host's code
// asks it to, on the calling thread.

#include "host/uncounted.h"

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <vector>

namespace norvel::host {

class RunLoop : public Steinberg::Linux::IRunLoop {
public:
    using EventHandler = Steinberg::Linux::IEventHandler;
    using TimerHandler = Steinberg::Linux::ITimerHandler;
    using Clock = std::chrono::steady_clock;

    Steinberg::tresult PLUGIN_API registerEventHandler(EventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(EventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(TimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(TimerHandler* handler) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    NORVEL_HOST_UNCOUNTED

    // Waits up to `wait` for readable descriptors and calls their handlers; true when it called one.
    // Timers wait.
    bool runEvents(Clock::duration wait);
    // Calls descriptor and timer handlers as they become due until `duration` has passed.
    void runFor(Clock::duration duration);

    struct Event {
        EventHandler* handler;
        int fd;
    };
    struct Timer {
        TimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };
    const std::vector<Event>& events() const { return events_; }
    const std::vector<Timer>& timers() const { return timers_; }

private:
    // Returns true when a handler was called.
    bool dispatch(Clock::duration timeout, bool withTimers);

    std::vector<Event> events_;
    std::vector<Timer> timers_;
};

} // namespace norvel::host
