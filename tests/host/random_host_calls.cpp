/*
 * Builds random host calls for a VST 3 component as plain values, replays them against a host
 * state, and prints them. generate picks a call that fits the current HostState. Most values are
 * what a host sends; a share are malformed, such as bad sample rates, corrupted state streams,
 * garbage text and out-of-range indices. The any* helpers build each kind of call from the shared
 * Random. For each call, generate comes first, then isLegal when a recorded call is replayed, then
 * advance, which updates the HostState from the call and the component's result. describe turns
 * any Call into one line through the Describe visitor.
 */
#include "random_host_calls.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

namespace randomhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Parameter IDs that appear in no slot of kIds, so a component must refuse them.
constexpr ParamID kUnknownIds[] = {8, 99, 0x12345678, 0xFFFFFFFF};

ParamID anyId(Random& random) {
    // 85% of the time this is a known ID, uniform over the ten slots; otherwise it is one of the
    // unknown IDs.
    return random.chance(0.85) ? kIds[random.below(kSlots)] : random.pick(kUnknownIds);
}

// Mostly what a host sends (normalized values, detents among them), sometimes what a careless one does.
double anyValue(Random& random) {
    // Values a careless host might send: out of range, NaN, both infinities, a subnormal, and the
    // double just below 0.5.
    static const double odd[] = {0.0, 1.0, 0.5, -0.25, 1.7, kNaN, kInf, -kInf, 1e-310, 0.49999999999999994};
    // Overall, 20% of values are detents 0.0, 0.1 … 1.0 from below(11) / 10, 60% are uniform from
    // unit(), and 20% come from the odd list.
    if (random.chance(0.2))
        return random.below(11) / 10.0;
    return random.chance(0.75) ? random.unit() : random.pick(odd);
}

double anySampleRate(Random& random) {
    static const double common[] = {44100, 48000, 88200, 96000, 176400, 192000, 384000, 8000, 22050, 32000, 768000};
    static const double probes[] = {1234.568, 1234567.8, 1000, 1600000, 7999.5, 768000.5, 2000, 1200000};
    // Refused, or (outside 1 kHz .. 1.6 MHz) at the module's choice.
    static const double odd[] = {0, -44100, kNaN, kInf, -kInf, 1e-300, 999.5, 1600001, 1e12, DBL_MAX};
    // Kinds 0–4 (50%) give a common rate, 5–6 (20%) a probe, 7–8 (20%) a log-uniform rate and 9
    // (10%) an odd one.
    const int kind = random.below(10);
    if (kind < 5)
        return random.pick(common);
    if (kind < 9)
        return kind < 7 ? random.pick(probes) : 1000.0 * std::pow(1600.0, random.unit()); // log-uniform
    return random.pick(odd);
}

SetBusArrangements anyArrangement(Random& random) {
    // Pool for the careless case, including an empty arrangement and unusual bit sets whose
    // channel counts a component has to refuse.
    static const uint64 arrangements[] = {
        SpeakerArr::kMono,          SpeakerArr::kStereo, SpeakerArr::k51, 0, SpeakerArr::kStereoSurround, 0x4,
        SpeakerArr::kStereo | 0x100};
    // 60% of the time this is a matching mono or stereo pair with one bus each, which a component
    // must accept; otherwise any two picks with bus counts from between(0, 2).
    if (random.chance(0.6)) {
        const uint64 both = random.chance(0.5) ? SpeakerArr::kMono : SpeakerArr::kStereo;
        return {both, both, 1, 1};
    }
    return {random.pick(arrangements), random.pick(arrangements), random.between(0, 2), random.between(0, 2)};
}

int32 anyFrames(Random& random) {
    // 10% of blocks have zero frames, 40% are short, 30% medium and 20% long.
    const int kind = random.below(10);
    if (kind == 0)
        return 0;
    if (kind < 5)
        return random.between(1, 64);
    if (kind < 8)
        return random.between(65, 1024);
    return random.between(1025, 4096);
}

// Builds one process call. Channels and sample size are copied from the host state because isLegal
// refuses a block that disagrees with them.
Process anyBlock(Random& random, const HostState& host) {
    Process block{};
    block.frames = anyFrames(random);
    block.channels = host.channels;
    block.sampleSize = host.sampleSize;
    // A block without buses is made only from zero-frame blocks, half of those times, and stands
    // for a parameter flush.
    block.noBuses = block.frames == 0 && random.chance(0.5);
    block.inPlace = random.chance(0.3);
    // Picks one of the five Signal values by its enum position.
    block.signal = static_cast<Signal>(random.below(5));
    static const double amplitudes[] = {0.001, 0.5, 1.0, 4.0, 1e4};
    const bool wide = block.sampleSize == kSample64;
    // One block in ten uses an amplitude near the sample type's largest finite value; 3e38 stays
    // below FLT_MAX for float.
    if (random.chance(0.1))
        block.amplitude = wide ? 1e300 : 3e38;
    else
        block.amplitude = random.pick(amplitudes);
    // Kept in the call so that fillInput regenerates the same input on every replay.
    block.seed = static_cast<std::uint32_t>(random.next());

    // Half the blocks carry no queue and the rest carry one to four. Each queue has a known or
    // unknown ID, and an ID may repeat across queues.
    const int queues = random.chance(0.5) ? 0 : random.between(1, 4);
    for (int q = 0; q < queues; ++q) {
        Queue queue{anyId(random), {}};
        // 5% of queues are empty. Offsets fall inside the block, and a zero-frame block puts every
        // point at offset 0.
        const int points = random.chance(0.05) ? 0 : random.between(1, 4);
        for (int p = 0; p < points; ++p)
            queue.points.push_back({random.below(std::max(block.frames, 1)), anyValue(random)});
        // Sorts the points so their offsets ascend within the queue; equal offsets may remain.
        std::sort(queue.points.begin(), queue.points.end(),
                  [](const QueuePoint& a, const QueuePoint& b) { return a.offset < b.offset; });
        block.queues.push_back(queue);
    }
    return block;
}

// Each slot keeps its default with chance 1/4, takes an edge value with 1/4 and a uniform one with
// 1/2. Every result lies in [0, 1], so an unchanged encoding decodes.
Values anyStateValues(Random& random) {
    Values values = kDefaults;
    for (double& value : values) {
        // 0x1p-60 is a tiny positive value, and 0.9999999999999999 is the largest double below 1.
        static const double edges[] = {0.0, 1.0, 0.5, 0x1p-60, 0.9999999999999999};
        const int kind = random.below(4);
        value = kind == 0 ? value : kind == 1 ? random.pick(edges) : random.unit();
    }
    return values;
}

// Overwrites eight bytes at `at` with the value's bits, least significant first, matching the
// entry layout encodeState writes. The caller keeps at + 8 within the vector.
void putDouble(std::vector<unsigned char>& bytes, std::size_t at, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Prints the ten values with 17 significant digits so that each double in the description reads
// back exactly.
std::string listValues(const Values& values) {
    std::ostringstream out;
    out.precision(17);
    for (int slot = 0; slot < kSlots; ++slot)
        out << (slot ? ", " : "") << values[slot];
    return out.str();
}

// Builds a state load: a null stream 3% of the time, otherwise a valid encoding that one of ten
// corruptions may change. The test later lets decodeState judge the bytes, so a corruption only
// needs describing, not predicting.
LoadState anyLoad(Random& random) {
    // 40% of loads go through the controller's setComponentState.
    LoadState load{random.chance(0.4), std::nullopt, ""};
    if (random.chance(0.03)) {
        load.what = "null stream";
        return load;
    }
    std::array<int, kSlots> order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // One load in five writes its entries in a Fisher–Yates shuffled order, which decodeState
    // accepts.
    const bool shuffled = random.chance(0.2);
    if (shuffled)
        for (int i = kSlots - 1; i > 0; --i)
            std::swap(order[i], order[random.below(i + 1)]);
    const Values values = anyStateValues(random);
    std::vector<unsigned char> bytes = encodeState(values, order);
    load.what = std::string(shuffled ? "entries shuffled, " : "") + "values " + listValues(values);

    // Byte offset of a random entry's ID after the 12-byte header; its value follows at entry + 4.
    // For example, below returning 3 gives entry 48 and value bytes 52 to 59.
    const std::size_t entry = 12 + 12 * static_cast<std::size_t>(random.below(kSlots));
    // Cases 10 to 15 fall through to default, so 6 loads in 16 stay uncorrupted.
    switch (random.below(16)) {
    case 0:
        bytes[0] ^= 0x01;
        load.what = "wrong magic, " + load.what;
        break;
    case 1:
        // Sets the low byte of the version field; decodeState accepts only version 1.
        bytes[4] = 2;
        load.what = "version 2, " + load.what;
        break;
    case 2:
        // The count field becomes 9 or 11 instead of kSlots, which the header check refuses.
        bytes[8] = random.chance(0.5) ? 9 : 11;
        load.what = "count " + std::to_string(bytes[8]) + ", " + load.what;
        break;
    case 3:
        // Truncates below kStateSize, which the size check always refuses.
        bytes.resize(static_cast<std::size_t>(random.below(int(kStateSize))));
        load.what = "cut to " + std::to_string(bytes.size()) + " bytes, " + load.what;
        break;
    case 4: {
        // Values that are out of range or not finite; 1.0000000000000002 is the double right after
        // 1.
        static const double bad[] = {kNaN, kInf, -0.5, 1.0000000000000002, -kInf};
        putDouble(bytes, entry + 4, random.pick(bad));
        load.what = "a bad value at byte " + std::to_string(entry + 4) + ", " + load.what;
        break;
    }
    case 5:
        // Replaces the low byte of the entry's ID. For every ID in kIds the result is outside
        // kIds, so slotOf gives -1.
        bytes[entry] = static_cast<unsigned char>(random.chance(0.5) ? 8 : 0x55);
        load.what = "an unknown ID at byte " + std::to_string(entry) + ", " + load.what;
        break;
    case 6:
        // Copies the first entry's ID over another entry's ID, using the second entry when the
        // first was drawn, so one ID appears twice.
        std::copy(bytes.begin() + 12, bytes.begin() + 16, bytes.begin() + static_cast<long>(entry == 12 ? 24 : entry));
        load.what = "a repeated ID, " + load.what;
        break;
    case 7: {
        // The stream becomes random bytes, up to 199 of them. The description drops the listed
        // values because they no longer apply.
        bytes.resize(static_cast<std::size_t>(random.below(200)));
        for (auto& byte : bytes)
            byte = static_cast<unsigned char>(random.next());
        load.what = std::to_string(bytes.size()) + " random bytes";
        break;
    }
    case 8: {
        // A flipped bit in a value may still decode to another valid set; decodeState's verdict
        // covers both outcomes.
        const auto at = static_cast<std::size_t>(random.below(int(kStateSize)));
        bytes[at] ^= static_cast<unsigned char>(1 << random.below(8));
        load.what = "a bit flipped in byte " + std::to_string(at) + ", " + load.what;
        break;
    }
    case 9:
        // Padding past kStateSize still decodes, because decodeState reads only the first 132
        // bytes.
        bytes.resize(kStateSize + static_cast<std::size_t>(random.between(1, 16)), 0xAB);
        load.what = std::to_string(bytes.size() - kStateSize) + " trailing bytes, " + load.what;
        break;
    default:
        break;
    }
    load.bytes = std::move(bytes);
    return load;
}

std::u16string widen(const std::string& text) {
    // Widens each char to one UTF-16 code unit, which is exact for the ASCII literals passed here.
    return std::u16string(text.begin(), text.end());
}

// The unit a parameter's text may carry; empty for those that take a bare number.
std::string unitOf(ParamID id) {
    if (id == 0 || id == 1 || id == 6)
        return "dB";
    if (id == 2 || id == 5)
        return "%";
    return "";
}

// Half the texts are well formed. For switches 3 and 4, 30% of those are on/off words; the rest
// are blanks, a number, blanks and perhaps the unit. The other half are marked not well formed.
EnterText anyText(Random& random) {
    EnterText entry{anyId(random), u"", true};
    // Comma decimals such as "-2,5" count as well formed.
    static const char* numbers[] = {"27", "-5", "0", "12.5", "-2,5", "30,5", "100", "-96", "50", "0.7", "1000"};
    static const char* blanks[] = {"", " ", "  "};
    const std::string unit = unitOf(entry.id);
    if (random.chance(0.5)) {
        const bool isSwitch = entry.id == 3 || entry.id == 4;
        static const char* words[] = {"on", "off", "ON", "Off"};
        if (isSwitch && random.chance(0.3)) {
            entry.text = widen(random.pick(words));
            return entry;
        }
        // Blanks, a number, blanks, and the unit if any.
        std::string text = random.pick(blanks) + std::string(random.pick(numbers)) + random.pick(blanks);
        if (!unit.empty() && random.chance(0.5)) {
            std::string typed = unit;
            if (random.chance(0.3))
                std::transform(typed.begin(), typed.end(), typed.begin(),
                               [](char c) { return std::isalpha(static_cast<unsigned char>(c)) ? char(c ^ 0x20) : c; });
            text += typed;
        }
        entry.text = widen(text);
        return entry;
    }
    entry.wellFormed = false;
    static const char* garbage[] = {"0x10", "+-5",   "3 0",   "30abc", "",   "  ",     "abc",  "5 dB dB", "nan",
                                    "inf",  "1e400", "5 %dB", "--1",   "dB", "on off", "27 k", "5..5",    "1,2,3"};
    if (random.chance(0.2)) {
        // Random characters after a '#', so that they never form a number by chance.
        entry.text = u"#";
        const int length = random.between(0, 20);
        for (int i = 0; i < length; ++i)
            entry.text.push_back(
                static_cast<char16_t>(random.chance(0.5) ? random.between(1, 0x7F) : random.between(0x80, 0xFFFF)));
        return entry;
    }
    entry.text = widen(random.pick(garbage));
    return entry;
}

int32 anyIndex(Random& random, int32 count) {
    // Of these, 10, 11 and 1 are out of range only for some counts: 1 is a valid parameter index
    // among ten but not a valid index for the single unit.
    static const int32 bad[] = {-1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), 10, 11, 1};
    // 60% of indices fall below count; the rest come from the bad list.
    if (random.chance(0.6))
        return random.below(count);
    return random.pick(bad);
}

// Calls a host may make whenever the component is initialized.
Call anyQuery(Random& random) {
    // Thirteen equally likely outcomes: state loads take 3 of them and parameter edits take 2.
    switch (random.below(13)) {
    case 0:
    case 1:
    case 2:
        return anyLoad(random);
    case 3:
        // 10% of saves pass a null stream. 70% get room for kStateSize + 8 bytes; the rest get a
        // limit from below(132), which is always short of the 132-byte state.
        return SaveState{random.chance(0.1), random.chance(0.7) ? kStateSize + 8 : std::size_t(random.below(132))};
    case 4:
    case 5:
        return EditParameter{anyId(random), anyValue(random)};
    case 6:
        return anyText(random);
    case 7:
        return ShowValue{anyId(random), anyValue(random)};
    case 8:
        return ReadParameterInfo{anyIndex(random, kSlots)};
    case 9:
        return ReadUnitInfo{anyIndex(random, 1)};
    case 10:
        // Media type, direction and index are each drawn from -1 to 2, so most combinations name
        // no bus.
        return ReadBusInfo{random.between(-1, 2), random.between(-1, 2), random.between(-1, 2)};
    case 11:
        // Uses only known IDs, because performing the reset looks up that slot's advertised
        // default.
        return ResetParameter{kIds[random.below(kSlots)]};
    default: {
        static const char* names[] = {"editor", "Editor", "", "nonsense"};
        // 10% of requests pass no name at all.
        return CreateView{random.chance(0.1) ? std::nullopt : std::optional<std::string>(random.pick(names))};
    }
    }
}

} // namespace

const char* nameOf(Keeping keeping) {
    switch (keeping) {
    case Keeping::Doubles:
        return "keeps doubles";
    case Keeping::FloatsWrittenBack:
        return "keeps floats and writes them back";
    case Keeping::AdvertisedDefaults:
        return "starts from the advertised defaults";
    }
    // Returned only for a value outside the enum.
    return "";
}

Call generate(Random& random, const HostState& host) {
    // An uninitialized host can only initialize.
    if (!host.initialized)
        return Initialize{};
    // Once initialized, 35% of calls are queries, at any stage including while processing.
    if (random.chance(0.35))
        return anyQuery(random);
    if (host.processing)
        return random.chance(0.95) ? Call(anyBlock(random, host)) : Call(SetProcessing{false});
    if (host.active)
        return random.chance(0.85) ? Call(SetProcessing{true}) : Call(SetActive{false});
    // From idle: 0 terminates (5%), 1–5 arrange buses (25%), 6–12 set up (35%), and 13–19 activate
    // (35%) once a setup has succeeded, or set up instead.
    const int pick = random.below(20);
    if (pick == 0)
        return Terminate{};
    if (pick < 6)
        return anyArrangement(random);
    if (pick < 13 || !host.setUp) {
        // Sizes include the invalid 2 and -1, and the repeats weight the valid ones. Maxima
        // include 1 and 0.
        static const int32 sizes[] = {kSample32, kSample64, kSample64, kSample32, 2, -1};
        static const int32 maxima[] = {512, 4096, 64, 1, 0};
        return SetupProcessing{anySampleRate(random), random.pick(sizes), random.pick(maxima)};
    }
    return SetActive{true};
}

// Checks recorded calls while shrinking, so dropping calls cannot leave a sequence no host would
// make. Queries are legal whenever the component is initialized and not terminated.
bool isLegal(const Call& call, const HostState& host) {
    if (host.terminated)
        return false;
    if (std::holds_alternative<Initialize>(call))
        return !host.initialized;
    if (!host.initialized)
        return false;
    // Terminate, bus arrangements and setup are allowed only while inactive.
    if (std::holds_alternative<Terminate>(call) || std::holds_alternative<SetBusArrangements>(call) ||
        std::holds_alternative<SetupProcessing>(call))
        return !host.active;
    if (auto* activate = std::get_if<SetActive>(&call))
        return activate->state ? !host.active && host.setUp : host.active && !host.processing;
    // Only a change counts, so setProcessing(true) twice in a row is illegal.
    if (auto* processing = std::get_if<SetProcessing>(&call))
        return host.active && processing->state != host.processing;
    if (auto* block = std::get_if<Process>(&call))
        return host.processing && block->channels == host.channels && block->sampleSize == host.sampleSize;
    return true;
}

// Initialize, arrangements and setup change the host's view only on a success result. Terminate,
// setActive and setProcessing change it whatever the component returned.
void advance(HostState& host, const Call& call, tresult result) {
    if (std::holds_alternative<Initialize>(call))
        host.initialized = result == kResultOk;
    else if (std::holds_alternative<Terminate>(call))
        host.terminated = true;
    else if (auto* arrangement = std::get_if<SetBusArrangements>(&call)) {
        if (result == kResultTrue)
            host.channels = SpeakerArr::getChannelCount(arrangement->input);
    } else if (auto* setup = std::get_if<SetupProcessing>(&call)) {
        if (result == kResultOk) {
            host.setUp = true;
            host.sampleSize = setup->sampleSize;
        }
    } else if (auto* activate = std::get_if<SetActive>(&call))
        host.active = activate->state;
    else if (auto* processing = std::get_if<SetProcessing>(&call))
        host.processing = processing->state;
}

namespace {

std::string number(double value) {
    char text[40];
    // Uses 17 significant digits so that every double prints precisely enough to read back.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Prints the two named IDs as their four-character codes, IDs up to 99 in decimal and larger ones
// in hex; for example 0x12345678 prints as 0x12345678.
std::string idName(ParamID id) {
    if (id == kPresetId)
        return "'prst'";
    if (id == kBypassId)
        return "'bpas'";
    char text[16];
    std::snprintf(text, sizeof text, id > 99 ? "0x%" PRIX32 : "%" PRIu32, id);
    return text;
}

std::string quoted(const std::u16string& text) {
    std::string out = "\"";
    for (char16_t c : text) {
        char escaped[12];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            out.push_back(static_cast<char>(c));
        else {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out + "\"";
}

const char* signalName(Signal signal) {
    static const char* names[] = {"silence", "sine", "noise", "impulses", "subnormal"};
    // Indexes by enum position, and the names follow Signal's order.
    return names[static_cast<int>(signal)];
}

// Has one overload per Call alternative; std::visit does not compile if an alternative lacks one.
struct Describe {
    std::string operator()(const Initialize&) const { return "initialize"; }
    std::string operator()(const Terminate&) const { return "terminate"; }
    std::string operator()(const SetBusArrangements& c) const {
        char text[120];
        std::snprintf(text, sizeof text, "setBusArrangements(in 0x%llX x%d, out 0x%llX x%d)",
                      (unsigned long long)c.input, c.numIns, (unsigned long long)c.output, c.numOuts);
        return text;
    }
    std::string operator()(const SetupProcessing& c) const {
        return "setupProcessing(" + number(c.sampleRate) + " Hz, sample size " + std::to_string(c.sampleSize) +
               ", max " + std::to_string(c.maxSamples) + ")";
    }
    std::string operator()(const SetActive& c) const { return c.state ? "setActive(true)" : "setActive(false)"; }
    std::string operator()(const SetProcessing& c) const {
        return c.state ? "setProcessing(true)" : "setProcessing(false)";
    }
    std::string operator()(const Process& c) const {
        std::string text = "process(" + std::to_string(c.frames) + " frames, " + (c.channels == 1 ? "mono" : "stereo") +
                           (c.sampleSize == kSample64 ? " 64" : " 32") + "-bit";
        if (c.noBuses)
            text += ", no buses";
        else {
            // Prints the amplitude only for the signals that fillInput scales.
            const bool scaled = c.signal != Signal::Silence && c.signal != Signal::Subnormal;
            text += std::string(c.inPlace ? ", in place, " : ", ") + signalName(c.signal) +
                    (scaled ? " x" + number(c.amplitude) : "") + " seed " + std::to_string(c.seed);
        }
        for (const Queue& queue : c.queues) {
            text += ", " + idName(queue.id) + " [";
            for (std::size_t p = 0; p < queue.points.size(); ++p)
                text += (p ? " " : "") + std::to_string(queue.points[p].offset) + ":" + number(queue.points[p].value);
            text += "]";
        }
        return text + ")";
    }
    std::string operator()(const LoadState& c) const {
        return std::string(c.throughController ? "setComponentState(" : "setState(") + c.what + ")";
    }
    std::string operator()(const SaveState& c) const {
        // Caps the printed limit at kStateSize + 8.
        return c.nullStream
                   ? "getState(null stream)"
                   : "getState(stream taking " + std::to_string(std::min(c.writeLimit, kStateSize + 8)) + " bytes)";
    }
    std::string operator()(const EditParameter& c) const {
        return "setParamNormalized(" + idName(c.id) + ", " + number(c.value) + ")";
    }
    std::string operator()(const EnterText& c) const {
        return "getParamValueByString(" + idName(c.id) + ", " + quoted(c.text) + ")";
    }
    std::string operator()(const ShowValue& c) const {
        return "getParamStringByValue and plain conversions(" + idName(c.id) + ", " + number(c.value) + ")";
    }
    std::string operator()(const ResetParameter& c) const {
        return "setParamNormalized(" + idName(c.id) + ", its advertised default)";
    }
    std::string operator()(const ReadParameterInfo& c) const {
        return "getParameterInfo(" + std::to_string(c.index) + ")";
    }
    std::string operator()(const ReadUnitInfo& c) const {
        return "unit and program-list queries(index " + std::to_string(c.index) + ")";
    }
    std::string operator()(const ReadBusInfo& c) const {
        return "bus queries(media type " + std::to_string(c.mediaType) + ", direction " + std::to_string(c.direction) +
               ", index " + std::to_string(c.index) + ")";
    }
    std::string operator()(const CreateView& c) const {
        return "createView(" + (c.name ? "\"" + *c.name + "\"" : std::string("null")) + ")";
    }
};

} // namespace

std::string describe(const Call& call) {
    return std::visit(Describe{}, call);
}

} // namespace randomhost
