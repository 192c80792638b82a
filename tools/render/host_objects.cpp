/*
 * Implements the host-side VST 3 objects a plug-in reads: an application that names itself and
 * creates nothing, and a parameter-change list holding one single-point queue per parameter ID.
 * `set` fills the queues, the plug-in reads them by index, and each queue's only point sits at
 * sample offset 0.
 */
#include "host_objects.h"

#include <algorithm>

namespace norvel::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

IMPLEMENT_QUERYINTERFACE(HostApplication, IHostApplication, IHostApplication::iid)
IMPLEMENT_QUERYINTERFACE(ParameterChanges, IParameterChanges, IParameterChanges::iid)
IMPLEMENT_QUERYINTERFACE(ParameterChanges::Queue, IParamValueQueue, IParamValueQueue::iid)

tresult PLUGIN_API HostApplication::getName(String128 name) {
    const char text[] = "varntesk-render";
    std::copy(text, text + sizeof text, name); // ASCII, terminator included
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj) {
    *obj = nullptr;
    return kResultFalse;
}

// Linear search keeps IDs distinct: set(5, 0.2) then set(5, 0.7) leaves one queue holding 0.7.
void ParameterChanges::set(ParamID id, ParamValue value) {
    for (Queue& queue : queues_)
        if (queue.id == id) {
            queue.value = value;
            return;
        }
    queues_.emplace_back(id, value);
}

int32 PLUGIN_API ParameterChanges::getParameterCount() {
    return static_cast<int32>(queues_.size());
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    // Indices outside 0..count-1, such as -1, return nullptr.
    return index >= 0 && index < getParameterCount() ? &queues_[static_cast<std::size_t>(index)] : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID&, int32&) {
    return nullptr;
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, ParamValue& pointValue) {
    // Only point 0 exists, matching getPointCount's 1.
    if (index != 0)
        return kInvalidArgument;
    sampleOffset = 0;
    pointValue = value;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32, ParamValue, int32&) {
    return kResultFalse;
}

} // namespace norvel::render
