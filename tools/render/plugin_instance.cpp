/*
 * Drives one audio-effect instance from a VST 3 module. The constructor finds the factory's first
 * audio-effect class, creates its component and initialises it with the host object. It then
 * queries the processor and controller from that same object and reads each parameter's info, plus
 * named choices for parameters whose texts are names. State bytes go to the component first and
 * then to the controller. A setting goes to the controller and into changes_, which the next
 * process call hands to the processor and then clears. prepare must run before process: it fixes
 * buses, sample size and rate, and sets the flags that shutDown uses to undo each step in reverse
 * order.
 */
#include "plugin_instance.h"

#include "failure.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

namespace norvel::render {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// UTF-16 from the plug-in to UTF-8; a stray surrogate becomes U+FFFD.
std::string toUtf8(const TChar* text, std::size_t capacity) {
    std::string out;
    // Stops at the first zero or at capacity, whichever comes first, so a String128 the plug-in
    // filled to the end without a terminator still ends.
    for (std::size_t i = 0; i < capacity && text[i]; ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        // A high surrogate followed by a low one within capacity combines into one code point, and
        // i moves past the low half; e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // Encodes in one to four bytes by the size of the code point; a code point built from a
        // pair is at least 0x10000 and takes the four-byte branch.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-8 from the command line to UTF-16 for the plug-in; nothing when the bytes are not valid UTF-8.
std::optional<std::u16string> toUtf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The lead byte fixes how many continuation bytes follow and the smallest code point that
        // length may encode; an ASCII byte keeps extra at zero and passes through unchanged.
        const auto lead = static_cast<unsigned char>(text[i++]);
        int extra = 0;
        char32_t c = lead;
        char32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, smallest = 0x10000;
        } else if (lead >= 0x80) {
            return std::nullopt;
        }
        for (; extra > 0; --extra) {
            if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits; a missing byte, or one not of the form
            // 10xxxxxx, ends the parse with nothing.
            c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        // Overlong forms and surrogates are not characters.
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return std::nullopt;
        // A code point above 0xFFFF splits into a surrogate pair; e.g. 0x1F600 becomes D83D DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Case-insensitive equality of equal-length byte strings, used for titles, switch words and choice
// names alike.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Strips only spaces, not tabs, from both ends; an empty or all-space text gives an empty string.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Asks object for Interface and takes ownership of the reference it returns; a failing result or a
// null pointer throws, with name in the message.
template <typename Interface> IPtr<Interface> query(FUnknown* object, const char* name) {
    void* obj = nullptr;
    const tresult result = object->queryInterface(Interface::iid.toTUID(), &obj);
    if (result != kResultOk || !obj)
        throw refusal(std::string("queryInterface(") + name + ")", result);
    return owned(static_cast<Interface*>(obj));
}

// A number at the start of a text ("36.0", "-1.7 dB", "+3"), if there is one.
std::optional<double> leadingNumber(const std::string& text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    // from_chars rejects a leading '+', so one is skipped here, while a '-' stays for from_chars
    // to read. Text after the number is ignored, so "-1.7 dB" gives -1.7, and infinities or NaN
    // count as no number.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    double number = 0;
    const auto [next, error] = std::from_chars(first, text.data() + text.size(), number);
    if (error != std::errc() || next == first || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// "GR" for "Gain Reduction": a name of several words also answers to its initials.
std::string initials(const std::string& text) {
    // Keeps each character that starts a word; a one-word name gives a single letter and so
    // returns empty, e.g. "In" has no initials.
    std::string letters;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && (i == 0 || text[i - 1] == ' '))
            letters += text[i];
    return letters.size() > 1 ? letters : std::string();
}

// The words a switch takes, each for off and on.
struct SwitchWord {
    const char* off;
    const char* on;
};
// parseValue tries these pairs in this order, case-insensitively.
constexpr SwitchWord kSwitchWords[] = {{"off", "on"}, {"0", "1"}, {"false", "true"}, {"no", "yes"}};

// Quotes a text that holds a space, so that the example in a message can be pasted as one shell
// argument.
std::string quotedIfSpaced(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

} // namespace

PluginInstance::PluginInstance(IPluginFactory& factory) {
    try {
        PClassInfo info{};
        bool found = false;
        // The loop stops at the first match, so info still holds that class when it ends, and its
        // id and name are kept.
        for (int32 i = 0; i < factory.countClasses() && !found; ++i)
            found =
                factory.getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0;
        if (!found)
            throw Failure(kExitRefused, std::string("the plug-in module offers no \"") + kVstAudioEffectClass + "\"");
        // The class id is kept so that loadPreset can compare it with the id a preset names.
        std::memcpy(classId_, info.cid, sizeof classId_);
        // strnlen bounds the name by its array, which the factory may fill without a terminator.
        name_ = std::string(info.name, strnlen(info.name, sizeof info.name));

        void* obj = nullptr;
        const tresult created = factory.createInstance(info.cid, IComponent::iid.toTUID(), &obj);
        if (created != kResultOk || !obj)
            throw refusal("IPluginFactory::createInstance", created);
        component_ = owned(static_cast<IComponent*>(obj));
        expectOk("IComponent::initialize", component_->initialize(&host_));
        // initialized_ is set only after initialize succeeds, so shutDown calls terminate only for
        // an initialised component.
        initialized_ = true;
        processor_ = query<IAudioProcessor>(component_, "IAudioProcessor");
        // This host takes plug-ins whose component is also their edit controller.
        controller_ = query<IEditController>(component_, "IEditController");

        // Parameters are stored in index order. Each parameter's choices are read through
        // controller_ while it is added, which is why the controller must already be queried at
        // this point.
        const int32 count = controller_->getParameterCount();
        for (int32 i = 0; i < count; ++i) {
            ParameterInfo parameter{};
            expectOk("IEditController::getParameterInfo(" + std::to_string(i) + ")",
                     controller_->getParameterInfo(i, parameter));
            parameters_.push_back({parameter.id, toUtf8(parameter.title, 128), trimmed(toUtf8(parameter.units, 128)),
                                   parameter.stepCount, parameter.flags, namedValues(parameter)});
        }
    } catch (...) {
        shutDown(); // a throwing constructor runs no destructor
        throw;
    }
}

PluginInstance::~PluginInstance() {
    shutDown();
}

// Undoes, in reverse order, only the steps whose flags are set, then drops the three pointers, the
// component last. A second call finds the flags cleared and only resets pointers that are already
// null.
void PluginInstance::shutDown() {
    if (processing_)
        processor_->setProcessing(false);
    if (active_)
        component_->setActive(false);
    if (initialized_)
        component_->terminate();
    processing_ = active_ = initialized_ = false;
    controller_ = nullptr;
    processor_ = nullptr;
    component_ = nullptr;
}

// A parameter whose texts are names ("In", "Gain Reduction", "Out") rather than numbers: each name with the
// value that selects it, found by walking the range. Within the values that show a name, one whose plain
// value is whole is taken (what a selector in an editor sends), else the middle one.
std::vector<PluginInstance::Choice> PluginInstance::namedValues(const ParameterInfo& info) const {
    // Samples the normalized range at 201 points, from 0.0 to 1.0 in steps of 0.005.
    constexpr int kSteps = 200;
    // A value the plug-in gives no text for reads as empty text, which then forms a run of its own
    // like any other text.
    auto textAt = [&](double value) {
        String128 text{};
        return controller_->getParamStringByValue(info.id, value, text) == kResultOk ? toUtf8(text, 128)
                                                                                     : std::string();
    };
    const std::string first = textAt(0.0);
    // Switches, parameters with no text at 0, and parameters whose text at 0 begins with a number
    // have no named values.
    if (info.stepCount == 1 || first.empty() || leadingNumber(first))
        return {};
    std::vector<Choice> choices;
    int runStart = 0;
    double whole = -1; // the first value of the run whose plain value is whole, if any
    // Sets the last choice's value to the first value in its run whose plain value is whole, else
    // to the run's midpoint; e.g. a run from step 0 to step 66 with no whole plain value gets 66 /
    // 2 / 200 = 0.165.
    auto closeRun = [&](int runEnd) { choices.back().value = whole >= 0 ? whole : (runStart + runEnd) / 2.0 / kSteps; };
    for (int step = 0; step <= kSteps; ++step) {
        const double value = static_cast<double>(step) / kSteps;
        const std::string text = textAt(value);
        // A text that differs from the last one closes the previous run at the step before and
        // starts a new choice at this value.
        if (choices.empty() || text != choices.back().text) {
            if (!choices.empty())
                closeRun(step - 1);
            choices.push_back({text, value});
            runStart = step;
            whole = -1;
        }
        // plain == round(plain) tests whether the plain value is whole; only the first such value
        // in a run is kept.
        const double plain = controller_->normalizedParamToPlain(info.id, value);
        if (whole < 0 && plain == std::round(plain))
            whole = value;
    }
    // The last run always ends at step 200.
    closeRun(kSteps);
    return choices;
}

double PluginInstance::normalized(const Parameter& parameter) const {
    return controller_->getParamNormalized(parameter.id);
}

// A refused call or an empty text gives "on" or "off" for a switch, chosen by whether the value is
// at least 0.5, and empty text for anything else; units follow the shown text after one space.
std::string PluginInstance::valueText(const Parameter& parameter, double value) const {
    String128 text{};
    if (controller_->getParamStringByValue(parameter.id, value, text) != kResultOk || !text[0])
        return parameter.isSwitch() ? (value >= 0.5 ? "on" : "off") : std::string();
    const std::string shown = toUtf8(text, 128);
    return parameter.units.empty() ? shown : shown + " " + parameter.units;
}

// Switches read "off, on". Choices are listed by name, with the initials first when the name has
// several words, e.g. "GR (Gain Reduction)". Other parameters show their texts at 0 and 1, or the
// normalized bounds when either text is empty.
std::string PluginInstance::rangeText(const Parameter& parameter) const {
    if (parameter.isSwitch())
        return "off, on";
    if (!parameter.choices.empty()) {
        std::string names;
        for (const Choice& choice : parameter.choices) {
            const std::string shortName = initials(choice.text);
            names +=
                (names.empty() ? "" : ", ") + (shortName.empty() ? choice.text : shortName + " (" + choice.text + ")");
        }
        return names;
    }
    const std::string low = valueText(parameter, 0.0);
    const std::string high = valueText(parameter, 1.0);
    if (low.empty() || high.empty())
        return "@0 to @1";
    // "0.0 to 36.0 dB" rather than "0.0 dB to 36.0 dB".
    const std::string lowNumber = !parameter.units.empty() && low.size() > parameter.units.size() + 1
                                      ? low.substr(0, low.size() - parameter.units.size() - 1)
                                      : low;
    // high keeps its units, so the two ends read as one range.
    return lowNumber + " to " + high;
}

void PluginInstance::loadState(const std::vector<char>& bytes, const std::string& origin) {
    // Reads the caller's bytes in place; the stream never writes.
    IPtr<MemoryStream> stream = owned(new MemoryStream(const_cast<char*>(bytes.data()), bytes.size()));
    // A state the component refuses is reported as a file problem that names the origin, the
    // plug-in and the call's result.
    const tresult result = component_->setState(stream);
    if (result != kResultOk)
        throw Failure(kExitFile, origin + ": not a state saved by this plug-in (" + name_ + ")",
                      callResult("IComponent::setState", result));
    // setState has read the stream to wherever it stopped, so the stream is rewound for the
    // controller to read the same bytes from the start.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    expectOk("IEditController::setComponentState", controller_->setComponentState(stream));
}

void PluginInstance::loadPreset(const std::vector<char>& bytes, const std::string& origin) {
    IPtr<MemoryStream> stream = owned(new MemoryStream(const_cast<char*>(bytes.data()), bytes.size()));
    PresetFile preset(stream);
    // readChunkList parses the preset's header and chunk list; if it fails, the bytes are taken as
    // no preset at all.
    if (!preset.readChunkList())
        throw Failure(kExitFile, origin + ": not a VST 3 preset file");
    const FUID ours = FUID::fromTUID(classId_);
    // The preset's class id must equal the one recorded at construction; both ids are printed as
    // 32 characters plus a terminator for the message.
    if (preset.getClassID() != ours) {
        char theirs[33] = {}, mine[33] = {};
        preset.getClassID().toString(theirs);
        ours.toString(mine);
        throw Failure(kExitFile, origin + ": a preset for another plug-in (class " + theirs + "), not for " + name_ +
                                     " (class " + mine + ")");
    }
    const PresetFile::Entry* entry = preset.getEntry(kComponentState);
    // The chunk's offset and size are checked in 64 bits against the buffer before any slicing, so
    // a negative entry or one that reaches past the end is reported instead of read.
    if (!entry || entry->offset < 0 || entry->size < 0 ||
        static_cast<std::uint64_t>(entry->offset) + static_cast<std::uint64_t>(entry->size) > bytes.size())
        throw Failure(kExitFile, origin + ": the preset holds no complete plug-in state");
    const auto begin = bytes.begin() + entry->offset;
    // The component chunk is copied into its own vector and handed to loadState, which passes it
    // to the component and then to the controller.
    loadState(std::vector<char>(begin, begin + entry->size), origin);
}

std::vector<char> PluginInstance::saveState() {
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    expectOk("IComponent::getState", component_->getState(stream));
    // The bytes are copied out before the stream is released on return.
    return std::vector<char>(stream->getData(), stream->getData() + stream->getSize());
}

// Returns the first parameter whose title matches case-insensitively; a later parameter with the
// same title is never returned.
const PluginInstance::Parameter* PluginInstance::find(const std::string& name) const {
    for (const Parameter& parameter : parameters_)
        if (sameName(parameter.title, name))
            return &parameter;
    return nullptr;
}

// Titles separated by commas, in parameter order, for the message about an unknown name.
std::string PluginInstance::parameterNames() const {
    std::string names;
    for (const Parameter& parameter : parameters_)
        names += (names.empty() ? "" : ", ") + parameter.title;
    return names;
}

// The number the plug-in shows for value, when its text starts with one.
std::optional<double> PluginInstance::shownNumber(const Parameter& parameter, double value) const {
    return leadingNumber(valueText(parameter, value));
}

// The normalized value for a user's text: a switch word, a choice by name or initials, or a text the plug-in
// reads. Notes a value the plug-in clamped, and a fraction given to a percentage.
double PluginInstance::parseValue(const Parameter& parameter, const std::string& text,
                                  std::optional<std::string>& warning) const {
    const std::string& title = parameter.title;
    // Switch words are tried first, so a switch's text never reaches the plug-in's own parser.
    if (parameter.isSwitch()) {
        for (const SwitchWord& word : kSwitchWords) {
            if (sameName(text, word.off))
                return 0.0;
            if (sameName(text, word.on))
                return 1.0;
        }
        throw Failure(kExitUsage, title + " takes on or off (or 1/0, true/false, yes/no), not \"" + text +
                                      "\", e.g. --set " + quotedIfSpaced(title + "=on"));
    }
    // A choice matches by its full name or by its initials; the example in the message uses the
    // last choice.
    if (!parameter.choices.empty()) {
        for (const Choice& choice : parameter.choices)
            if (sameName(text, choice.text) || sameName(text, initials(choice.text)))
                return choice.value;
        throw Failure(kExitUsage, title + " takes " + rangeText(parameter) + ", not \"" + text + "\", e.g. --set " +
                                      quotedIfSpaced(title + "=" + parameter.choices.back().text));
    }

    // Builds the failure but does not throw it. The example is the parameter's current shown
    // number, printed with %g, and is left out when the current text starts with no number.
    auto refused = [&](const std::string& detail) {
        const std::optional<double> example = shownNumber(parameter, normalized(parameter));
        char exampleText[32] = "";
        if (example)
            std::snprintf(exampleText, sizeof exampleText, "%g", *example);
        return Failure(kExitUsage,
                       title + " takes " + rangeText(parameter) + ", not \"" + text + "\"" +
                           (example ? ", e.g. --set " + quotedIfSpaced(title + "=" + exampleText) : std::string()),
                       detail);
    };
    std::optional<std::u16string> wide = toUtf16(text);
    if (!wide)
        throw refused("the text is not valid UTF-8");
    double value = 0;
    // The plug-in parses the wide text; any result other than kResultOk becomes a usage failure
    // that carries the call's result as detail.
    const tresult result = controller_->getParamValueByString(parameter.id, wide->data(), value);
    if (result != kResultOk)
        throw refused(callResult("IEditController::getParamValueByString(" + title + ")", result));

    // When no range warning applies, a % parameter given a number between 0 and 1 gets a fraction
    // warning; e.g. "0.5" suggests --set Title=50.
    const std::optional<double> typed = leadingNumber(text);
    const std::optional<double> low = shownNumber(parameter, 0.0), high = shownNumber(parameter, 1.0);
    // A range warning needs a typed number, numbers shown at both ends, a result at 0 or 1, and a
    // typed number outside the shown ends in either order. E.g. "50" for "0.0 to 36.0 dB" that the
    // plug-in maps to 1.0 warns that 36.0 dB is used.
    if (typed && low && high && (value <= 0.0 || value >= 1.0) &&
        (*typed < std::min(*low, *high) || *typed > std::max(*low, *high)))
        warning = title + "=" + text + " is outside " + rangeText(parameter) + "; " + valueText(parameter, value) +
                  " is used";
    else if (typed && parameter.units == "%" && *typed > 0.0 && *typed < 1.0)
        warning = title + "=" + text + " is " + text + " %, not a fraction; --set " + title + "=" +
                  std::to_string(static_cast<int>(std::lround(*typed * 100))) + " gives " +
                  std::to_string(static_cast<int>(std::lround(*typed * 100))) + " %";
    return value;
}

std::optional<std::string> PluginInstance::set(const Setting& setting) {
    const Parameter* parameter = find(setting.name);
    if (!parameter)
        throw Failure(kExitUsage, "--set: no parameter is called \"" + setting.name +
                                      "\"; the parameters are: " + parameterNames());
    const std::string& text = setting.text;
    std::optional<std::string> warning;
    double value = 0;
    // A text beginning with '@' is read directly as a normalized value. All of the rest must
    // parse, and the value must lie from 0 to 1, which also rejects NaN; e.g. "@0.25" gives 0.25,
    // while "@1.5" and "@0.5x" are refused.
    if (!text.empty() && text[0] == '@') {
        const char* end = text.data() + text.size();
        const auto [next, error] = std::from_chars(text.data() + 1, end, value);
        if (error != std::errc() || next != end || !(value >= 0.0 && value <= 1.0))
            throw Failure(kExitUsage,
                          "--set " + parameter->title + ": \"" + text + "\" is not a normalized value from @0 to @1");
    } else {
        value = parseValue(*parameter, text, warning);
    }
    // The controller takes the value first, and only when it accepts it is the value queued in
    // changes_ for the processor.
    expectOk("IEditController::setParamNormalized(" + parameter->title + ")",
             controller_->setParamNormalized(parameter->id, value));
    changes_.set(parameter->id, value);
    return warning;
}

void PluginInstance::prepare(int channels, double sampleRate, int maxBlockSize) {
    // Any channel count other than 1 is treated as stereo; input and output each use one bus with
    // the same arrangement.
    SpeakerArrangement input = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement output = input;
    expectOk(std::string("IAudioProcessor::setBusArrangements(") + (channels == 1 ? "mono" : "stereo") + ")",
             processor_->setBusArrangements(&input, 1, &output, 1));
    expectOk("IComponent::activateBus(input)", component_->activateBus(kAudio, kInput, 0, true));
    expectOk("IComponent::activateBus(output)", component_->activateBus(kAudio, kOutput, 0, true));

    // 64-bit samples are taken when offered; otherwise the 32-bit query must succeed, or prepare
    // throws.
    if (processor_->canProcessSampleSize(kSample64) == kResultTrue) {
        sampleSize_ = kSample64;
    } else {
        expectOk("IAudioProcessor::canProcessSampleSize(kSample32)", processor_->canProcessSampleSize(kSample32));
        sampleSize_ = kSample32;
    }
    // The set-up uses offline mode, the chosen sample size, the block limit and the rate. A
    // refusal prints the rate with %g, e.g. "44100 Hz".
    ProcessSetup setup{kOffline, sampleSize_, maxBlockSize, sampleRate};
    const tresult setUp = processor_->setupProcessing(setup);
    if (setUp != kResultOk) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%g Hz", sampleRate);
        throw Failure(kExitFile, std::string("the plug-in does not process audio at ") + rate,
                      callResult(std::string("IAudioProcessor::setupProcessing(") + rate + ")", setUp));
    }
    expectOk("IComponent::setActive(true)", component_->setActive(true));
    // active_ is set right after activation, so shutDown still deactivates the component when
    // setProcessing then fails.
    active_ = true;
    // Many plug-ins have nothing to do here and say so.
    const tresult started = processor_->setProcessing(true);
    if (started != kResultOk && started != kNotImplemented)
        throw refusal("IAudioProcessor::setProcessing(true)", started);
    // processing_ is set for kNotImplemented too, so shutDown later calls setProcessing(false) for
    // such a plug-in as well.
    processing_ = true;
}

template <typename Sample> void PluginInstance::process(Sample** inputs, Sample** outputs, int channels, int32 frames) {
    AudioBusBuffers input;
    AudioBusBuffers output;
    input.numChannels = output.numChannels = channels;
    // One input bus and one output bus share the channel count; if constexpr stores the pointers
    // in the 64-bit or 32-bit field to match Sample.
    if constexpr (std::is_same_v<Sample, double>) {
        input.channelBuffers64 = inputs;
        output.channelBuffers64 = outputs;
    } else {
        input.channelBuffers32 = inputs;
        output.channelBuffers32 = outputs;
    }
    ProcessData data;
    data.processMode = kOffline;
    data.symbolicSampleSize = sampleSize_;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &changes_;
    const tresult result = processor_->process(data);
    changes_.clear(); // the settings travel with the first block only
    // The queue is cleared before the result is checked, so a block that fails still does not
    // carry the settings into the next one.
    expectOk("IAudioProcessor::process", result);
}

// Explicit instantiations for both sample types, since the template's body is defined only in this
// file.
template void PluginInstance::process<float>(float**, float**, int, int32);
template void PluginInstance::process<double>(double**, double**, int, int32);

} // namespace norvel::render
