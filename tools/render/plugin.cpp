/*
 * Hosts one VST 3 plug-in instance. The constructor checks and initializes it, then reads every
 * parameter's info, turning its UTF-16 title and units into UTF-8. Values are read and set through
 * the edit controller, and set() also queues the value in changes_, which process() hands to the
 * processor with the next block and then clears. A saved state goes to the component and then to
 * the controller from the same rewound stream; a preset is unpacked to its component-state chunk
 * first. prepare() arranges buses, sample size and offline setup and activates the instance before
 * any audio is processed.
 */
#include "plugin.h"

#include "failure.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <optional>

namespace norvel::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// `size` bytes converted by iconv from one encoding to another. A sequence that is not valid in `from` is
// replaced by `replacement`, `unit` bytes of it at a time, or gives nothing when there is no replacement.
std::optional<std::string> recoded(const char* to, const char* from, const char* bytes, std::size_t size,
                                   const char* replacement = nullptr, std::size_t unit = 1) {
    // iconv_open reports failure as (iconv_t)-1, for example for an encoding the C library lacks;
    // that gives nothing rather than throwing.
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Starts as a present, empty string; reset() marks a failed conversion and also ends the loop.
    std::optional<std::string> out(std::in_place);
    char* in = const_cast<char*>(bytes);
    while (size > 0 && out) {
        char buffer[256];
        char* next = buffer;
        std::size_t room = sizeof buffer;
        // E2BIG only means the 256-byte buffer filled, so the loop takes what was written and goes
        // on. Any other error, such as a bad or truncated sequence, counts as invalid.
        const bool invalid =
            iconv(converter, &in, &size, &next, &room) == static_cast<std::size_t>(-1) && errno != E2BIG;
        // What was converted before an invalid sequence is kept, unless there is no replacement
        // and the whole result is dropped.
        out->append(buffer, next);
        if (invalid && !replacement) {
            out.reset();
        } else if (invalid) {
            *out += replacement;
            // Never skips past the end: with unit 2 and one odd trailing byte, only 1 byte is
            // skipped, size becomes 0 and the loop stops.
            const std::size_t skipped = std::min(unit, size);
            in += skipped;
            size -= skipped;
        }
    }
    // Reached on every path that opened the converter.
    iconv_close(converter);
    return out;
}

// UTF-16 from the plug-in to UTF-8; a stray surrogate becomes U+FFFD.
std::string toUtf8(const TChar* text, std::size_t capacity) {
    // Plug-in strings are fixed arrays that need not end in a zero, so the length stops at the
    // first zero or at capacity (128 for a String128).
    std::size_t length = 0;
    while (length < capacity && text[length])
        ++length;
    // Here the length is in bytes, 2 per unit, and each bad unit becomes one U+FFFD. An encoding
    // iconv cannot open gives an empty string.
    return recoded("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text), length * sizeof(TChar), "\uFFFD",
                   sizeof(TChar))
        .value_or(std::string());
}

// UTF-8 from the command line to UTF-16 for the plug-in; nothing when the bytes are not valid UTF-8.
std::optional<std::u16string> toUtf16(const std::string& text) {
    // Without a replacement, any invalid UTF-8 makes the whole conversion give nothing.
    const std::optional<std::string> bytes = recoded("UTF-16LE", "UTF-8", text.data(), text.size());
    if (!bytes)
        return std::nullopt;
    // UTF-16LE output has an even byte count, so 6 bytes make 3 units; the bytes are copied
    // unchanged into the char16_t storage.
    std::u16string wide(bytes->size() / sizeof(char16_t), u'\0');
    std::memcpy(wide.data(), bytes->data(), bytes->size());
    return wide;
}

// Removes only spaces, not tabs, at both ends; an all-space text becomes empty.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

Plugin::Plugin(IPluginFactory& factory) : instance_(factory) {
    // A module without an audio-effect class is refused before anything is initialized.
    if (!instance_.classInfo)
        throw Failure(kExitRefused, std::string("the plug-in module offers no \"") + kVstAudioEffectClass + "\"");
    const PClassInfo& info = *instance_.classInfo;
    // The name array may be full with no terminator, so strnlen bounds it.
    name_ = std::string(info.name, strnlen(info.name, sizeof info.name));
    // failure holds the call that failed and its result, used for the message.
    if (!instance_.component)
        throw refusal(instance_.failure->call, instance_.failure->result);
    expectOk("IComponent::initialize", instance_.initialize(&host_));
    // This host takes plug-ins whose component is also their edit controller.
    if (instance_.failure)
        throw refusal(instance_.failure->call, instance_.failure->result);

    // Dereferenced only after the failure checks above have passed.
    IEditController& controller = *instance_.controller;
    const int32 count = controller.getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo parameter{};
        expectOk("IEditController::getParameterInfo(" + std::to_string(i) + ")",
                 controller.getParameterInfo(i, parameter));
        // Units are trimmed so that valueText can join them with exactly one space.
        parameters_.push_back({parameter.id, toUtf8(parameter.title, 128), trimmed(toUtf8(parameter.units, 128)),
                               parameter.stepCount, parameter.flags});
    }
}

double Plugin::normalized(const Parameter& parameter) const {
    return instance_.controller->getParamNormalized(parameter.id);
}

std::string Plugin::valueText(const Parameter& parameter, double value) const {
    String128 text{};
    // Without a text from the plug-in, a switch shows "on" from 0.5 up (0.49 is "off"), and any
    // other parameter shows "".
    if (instance_.controller->getParamStringByValue(parameter.id, value, text) != kResultOk || !text[0])
        return parameter.isSwitch() ? (value >= 0.5 ? "on" : "off") : std::string();
    const std::string shown = toUtf8(text, 128);
    // For example "12.0" with units "dB" gives "12.0 dB".
    return parameter.units.empty() ? shown : shown + " " + parameter.units;
}

double Plugin::plainValue(const Parameter& parameter, double normalized) const {
    return instance_.controller->normalizedParamToPlain(parameter.id, normalized);
}

tresult Plugin::valueFromText(const Parameter& parameter, const std::string& text, double& value) const {
    std::optional<std::u16string> wide = toUtf16(text);
    if (!wide)
        return kInvalidArgument;
    // The plug-in's result goes back unchecked, and the caller decides. u16string data is
    // zero-terminated, as the call needs.
    return instance_.controller->getParamValueByString(parameter.id, wide->data(), value);
}

void Plugin::set(const Parameter& parameter, double value) {
    // The controller must accept the value first; only then is it queued for the processor, which
    // sees it with the next process() call.
    expectOk("IEditController::setParamNormalized(" + parameter.title + ")",
             instance_.controller->setParamNormalized(parameter.id, value));
    changes_.set(parameter.id, value);
}

void Plugin::loadState(const std::vector<char>& bytes, const std::string& origin) {
    // Reads the caller's bytes in place; the stream never writes.
    IPtr<MemoryStream> stream = owned(new MemoryStream(const_cast<char*>(bytes.data()), bytes.size()));
    // The component reads first, and its refusal is reported as a state from elsewhere.
    const tresult result = instance_.component->setState(stream);
    if (result != kResultOk)
        throw Failure(kExitFile, origin + ": not a state saved by this plug-in (" + name_ + ")",
                      callResult("IComponent::setState", result));
    // Rewinds so the controller reads the same bytes from the start rather than from where the
    // component stopped.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    expectOk("IEditController::setComponentState", instance_.controller->setComponentState(stream));
}

void Plugin::loadPreset(const std::vector<char>& bytes, const std::string& origin) {
    IPtr<MemoryStream> stream = owned(new MemoryStream(const_cast<char*>(bytes.data()), bytes.size()));
    PresetFile preset(stream);
    // Fails when the bytes do not parse as a preset's chunk list.
    if (!preset.readChunkList())
        throw Failure(kExitFile, origin + ": not a VST 3 preset file");
    const FUID ours = FUID::fromTUID(instance_.classInfo->cid);
    if (preset.getClassID() != ours) {
        // 32 hex digits of the class ID plus the terminator.
        char theirs[33] = {}, mine[33] = {};
        preset.getClassID().toString(theirs);
        ours.toString(mine);
        throw Failure(kExitFile, origin + ": a preset for another plug-in (class " + theirs + "), not for " + name_ +
                                     " (class " + mine + ")");
    }
    const PresetFile::Entry* entry = preset.getEntry(kComponentState);
    // Checked in 64 bits so that a negative or overflowing entry is refused before slicing: offset
    // 100 with size 50 in a 120-byte file is refused.
    if (!entry || entry->offset < 0 || entry->size < 0 ||
        static_cast<std::uint64_t>(entry->offset) + static_cast<std::uint64_t>(entry->size) > bytes.size())
        throw Failure(kExitFile, origin + ": the preset holds no complete plug-in state");
    const auto begin = bytes.begin() + entry->offset;
    // Only the component-state chunk is loaded; the preset's other chunks are not read here.
    loadState(std::vector<char>(begin, begin + entry->size), origin);
}

std::vector<char> Plugin::saveState() {
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    expectOk("IComponent::getState", instance_.component->getState(stream));
    return std::vector<char>(stream->getData(), stream->getData() + stream->getSize());
}

void Plugin::prepare(int channels, double sampleRate, int maxBlockSize) {
    // Any count other than 1 is arranged as stereo.
    SpeakerArrangement input = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement output = input;
    expectOk(std::string("IAudioProcessor::setBusArrangements(") + (channels == 1 ? "mono" : "stereo") + ")",
             instance_.processor->setBusArrangements(&input, 1, &output, 1));
    expectOk("IComponent::activateBus(input)", instance_.component->activateBus(kAudio, kInput, 0, true));
    expectOk("IComponent::activateBus(output)", instance_.component->activateBus(kAudio, kOutput, 0, true));

    // 64-bit samples are preferred; otherwise 32-bit must be accepted, or the expectOk check
    // fails.
    if (instance_.processor->canProcessSampleSize(kSample64) == kResultTrue) {
        sampleSize_ = kSample64;
    } else {
        expectOk("IAudioProcessor::canProcessSampleSize(kSample32)",
                 instance_.processor->canProcessSampleSize(kSample32));
        sampleSize_ = kSample32;
    }
    ProcessSetup setup{kOffline, sampleSize_, maxBlockSize, sampleRate};
    const tresult setUp = instance_.processor->setupProcessing(setup);
    // The message names the refused rate and adds the range found by probing.
    if (setUp != kResultOk) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.15g Hz", sampleRate);
        throw Failure(kExitFile, std::string("the plug-in does not process audio at ") + rate + acceptedRates(),
                      callResult(std::string("IAudioProcessor::setupProcessing(") + rate + ")", setUp));
    }
    expectOk("IComponent::setActive(true)", instance_.activate());
    const tresult started = instance_.startProcessing();
    // A plug-in that does not implement setProcessing is still run.
    if (started != kResultOk && started != kNotImplemented)
        throw refusal("IAudioProcessor::setProcessing(true)", started);
}

std::string Plugin::acceptedRates() {
    // Each probe calls setupProcessing with block size 512.
    auto takes = [&](double rate) {
        ProcessSetup setup{kOffline, sampleSize_, 512, rate};
        return instance_.processor->setupProcessing(setup) == kResultOk;
    };
    // Whole rates from a rate it takes to one it refuses, bisected to where the answer changes.
    auto edge = [&](double taken, double refused) {
        // Halves the gap until the two rates are at most 1 Hz apart, flooring so every probe is a
        // whole rate: from 48000 and 1 the first probe is 24000.
        while (std::fabs(taken - refused) > 1) {
            const double middle = std::floor((taken + refused) / 2);
            (takes(middle) ? taken : refused) = middle;
        }
        return taken;
    };
    // 2^31 Hz is the highest rate probed.
    constexpr double kCommon = 48000, kHighest = 0x1p31;
    // When 48000 Hz is refused, no range is offered and the message ends at the rate.
    if (!takes(kCommon))
        return std::string();
    const double lowest = takes(1) ? 1 : edge(kCommon, 1);
    char range[80];
    // When 2^31 Hz is taken, no upper limit is reported.
    if (takes(kHighest))
        std::snprintf(range, sizeof range, "; it takes %.0f Hz and above", lowest);
    else
        std::snprintf(range, sizeof range, "; it takes %.0f to %.0f Hz", lowest, edge(kCommon, kHighest));
    return range;
}

template <typename Sample> void Plugin::process(host::Block<Sample>& block, int32 frames) {
    block.data.processMode = kOffline;
    block.data.numSamples = frames;
    block.data.inputParameterChanges = &changes_;
    const tresult result = instance_.processor->process(block.data);
    // Cleared before the result is checked, so a call that fails does not leave the changes to be
    // sent again.
    changes_.clear(); // the settings travel with the first block only
    expectOk("IAudioProcessor::process", result);
}

// Both sample types are built, matching the 32-bit and 64-bit sizes that prepare() may choose.
template void Plugin::process<float>(host::Block<float>&, int32);
template void Plugin::process<double>(host::Block<double>&, int32);

} // namespace norvel::render
