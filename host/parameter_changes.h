/*
 * Holds the parameter changes of one block for process. ParamChanges owns a vector of ParamQueue,
 * and each queue holds one parameter id and its points in the order given. The caller fills it
 * with add or set before a block and clears it between blocks. The plug-in can only read it,
 * because addPoint and addParameterData refuse. An index out of range gives kInvalidArgument or
 * null.
 */
#pragma once
// Parameter changes of one block as a host hands them to process: one queue per parameter.

#include "host/uncounted.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <vector>

namespace norvel::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ParamQueue final : public IParamValueQueue {
public:
    struct Point {
        int32 offset;
        ParamValue value;
    };
    ParamQueue(ParamID id, std::vector<Point> points) : id(id), points(std::move(points)) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        offset = points[index].offset;
        value = points[index].value;
        return kResultOk;
    }
    // Points come only from the constructor, so a queue cannot grow after it is built.
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kNotImplemented; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED

private:
    ParamID id;
    std::vector<Point> points;
};

class ParamChanges final : public IParameterChanges {
public:
    // One queue with a single point at offset 0.
    void add(ParamID id, ParamValue value) { queues.emplace_back(id, std::vector<ParamQueue::Point>{{0, value}}); }
    // Points are kept as given. They are neither sorted nor checked against the block's length.
    void add(ParamID id, std::vector<ParamQueue::Point> points) { queues.emplace_back(id, std::move(points)); }
    // The value from the block's start, replacing what an earlier call queued for the same parameter.
    void set(ParamID id, ParamValue value) {
        for (ParamQueue& queue : queues)
            if (queue.getParameterId() == id) {
                // Replaces the whole queue and drops every earlier point for that id. Only the
                // first queue with the id changes, so duplicates that add made remain.
                queue = ParamQueue(id, {{0, value}});
                return;
            }
        add(id, value);
    }
    void clear() { queues.clear(); }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return index >= 0 && index < getParameterCount() ? &queues[index] : nullptr;
    }
    // Null tells the plug-in that no output queue can be made.
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    NORVEL_HOST_UNCOUNTED

private:
    // getParameterData returns pointers into this vector. Adding queues later may reallocate it
    // and leave those pointers dangling.
    std::vector<ParamQueue> queues;
};

} // namespace norvel::host
