#pragma once
// The calls a host may make to a component, as plain values: generated from a seed, replayed, and printed
// so that a failing sequence can be read and shrunk.

#include "random_host_model.h"
#include "support/seeded_runs.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace randomhost {

using Steinberg::int32;
using Steinberg::uint64;
using Steinberg::Vst::ParamID;

using norvel::test::Plan;
using norvel::test::planFromEnvironment;
using norvel::test::Random;

// How the host keeps the parameter values it learns; real hosts differ, and each seed picks one.
enum class Keeping {
    Doubles,            // keeps the doubles the component reports
    FloatsWrittenBack,  // sends and keeps floats, and writes every value back after each call
    AdvertisedDefaults, // starts its view of each parameter from the advertised default
};
inline Keeping keepingFor(std::uint64_t seed) {
    return static_cast<Keeping>(seed % 3);
}
const char* nameOf(Keeping keeping);

// What the host knows of the component between calls; it decides which calls are legal next.
struct HostState {
    bool initialized = false;
    bool terminated = false;
    bool active = false;
    bool processing = false;
    bool setUp = false;                           // some set-up has succeeded
    int32 sampleSize = Steinberg::Vst::kSample32; // of the last successful set-up
    int32 channels = 2;                           // of the negotiated bus arrangement
};

struct Initialize {};
struct Terminate {};
struct SetBusArrangements {
    uint64 input, output;
    int32 numIns, numOuts;
};
struct SetupProcessing {
    double sampleRate;
    int32 sampleSize;
    int32 maxSamples;
};
struct SetActive {
    bool state;
};
struct SetProcessing {
    bool state;
};

struct QueuePoint {
    int32 offset;
    double value;
};
struct Queue {
    ParamID id;
    std::vector<QueuePoint> points;
};
enum class Signal { Silence, Sine, Noise, Impulses, Subnormal };
struct Process {
    int32 frames;
    int32 channels;
    int32 sampleSize;
    bool inPlace;
    bool noBuses; // a parameter flush: no buffers at all
    Signal signal;
    double amplitude;
    std::uint32_t seed;
    std::vector<Queue> queues;
};

struct LoadState {
    bool throughController;                          // setComponentState rather than setState
    std::optional<std::vector<unsigned char>> bytes; // none: a null stream
    std::string what;
};
struct SaveState {
    bool nullStream;
    std::size_t writeLimit; // a stream that takes fewer bytes provokes a short write
};
struct EditParameter {
    ParamID id;
    double value;
};
struct EnterText {
    ParamID id;
    std::u16string text;
    bool wellFormed; // a number with optional blanks and the parameter's own unit, or on/off for a switch
};
struct ShowValue {
    ParamID id;
    double value;
};
struct ResetParameter { // to the default the parameter information advertises
    ParamID id;
};
struct ReadParameterInfo {
    int32 index;
};
struct ReadUnitInfo {
    int32 index;
};
struct ReadBusInfo {
    int32 mediaType, direction, index;
};
struct CreateView {
    std::optional<std::string> name;
};

using Call = std::variant<Initialize, Terminate, SetBusArrangements, SetupProcessing, SetActive, SetProcessing, Process,
                          LoadState, SaveState, EditParameter, EnterText, ShowValue, ResetParameter, ReadParameterInfo,
                          ReadUnitInfo, ReadBusInfo, CreateView>;

// A call that a host in this state may make.
Call generate(Random& random, const HostState& host);
bool isLegal(const Call& call, const HostState& host);
// The host's view after the call returned `result`.
void advance(HostState& host, const Call& call, Steinberg::tresult result);
std::string describe(const Call& call);

} // namespace randomhost
