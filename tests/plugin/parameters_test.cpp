/*
 * Checks the component's parameter surface: a new instance's runtime defaults, meter state and
 * type names, refusal of a second initialize, the information reported for ten parameters and two
 * audio buses, value-to-text formatting and strict text-to-value parsing, and clamping in
 * setParamNormalized. Texts go in as 16-bit strings built by text16 and come back through narrow.
 * Two tests compare against other code: host texts against the editor readout from readoutText,
 * and state bytes saved by a fresh instance against those saved after every parameter is reset to
 * its advertised default.
 */
#include "component_fixture.h"
#include "plugin/parameter_text.h"
#include "support/non_finite.h"
#include "support/shown_number.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace kt514::vst3::test {
namespace {

TEST(ComponentIdentity, NewComponentReportsRuntimeDefaultsAndNoMeter) {
    // No initialize is called, so the values checked come from construction alone.
    auto* component = static_cast<Component*>(static_cast<IAudioProcessor*>(Component::createInstance(nullptr)));
    for (int slot = 0; slot < kParameterCount; ++slot)
        EXPECT_EQ(component->getParamNormalized(kParameterOrder[slot]), kRuntimeDefaults[slot]) << slot;
    Component::MeterSnapshot meter;
    // No block has run, so the snapshot is expected to hold mode -1 and time 0.
    ASSERT_TRUE(component->readMeterSnapshot(meter));
    EXPECT_EQ(meter.mode, -1);
    EXPECT_EQ(meter.timeMs, 0);

    // isA without an argument gives only the most derived name, and isA with a name matches that
    // class alone; isTypeOf with true also accepts each base class listed below.
    EXPECT_STREQ(component->isA(), "Component");
    EXPECT_FALSE(component->isA("SingleComponentEffect"));
    EXPECT_FALSE(component->isA(nullptr));
    EXPECT_FALSE(component->isTypeOf("EditController", false));
    for (const char* base :
         {"Component", "SingleComponentEffect", "EditControllerEx1", "EditController", "ComponentBase", "FObject"})
        EXPECT_TRUE(component->isTypeOf(base, true)) << base;
    EXPECT_FALSE(component->isTypeOf(nullptr, true));
    component->release();
}

TEST_F(ComponentTest, InitializeTwiceIsRefused) {
    // The fixture has already initialised, so a second call is refused.
    EXPECT_EQ(component->initialize(&host), kResultFalse);
    // Also when the host gave no context the first time.
    component->terminate();
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    EXPECT_EQ(component->initialize(nullptr), kResultFalse);
    // The count and bus checks show the refused call built no second set of parameters or buses.
    EXPECT_EQ(component->getParameterCount(), 10);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
}

TEST_F(ComponentTest, ParameterInformation) {
    struct Row {
        ParamID id;
        const char* title;
        const char* units;
        int32 steps;
        int32 flags;
        double defaultNormalized;
    };
    // Rows follow getParameterInfo's index order, 0 to 9. Gain's default 0.7868361902876972 is
    // 0.75^(1/1.2), which Gain's text rule 36·v^1.2 shows as 27 dB. Body maps linearly onto -10..0
    // dB, so 0.825 reads as about -1.75 dB. Input Gain spans -96..24 dB, so 0.8 is 0 dB.
    const Row rows[] = {
        {kPresetId, "Preset", "", 1, ParameterInfo::kIsProgramChange, 0},
        {kBypassId, "Bypass", "", 1, 0x10009, 0},
        {kGainId, "Gain", "dB", 0, 1, 0.7868361902876972},
        {kBodyId, "Body", "dB", 0, 1, 0.8250095620788229},
        {kSlayId, "Slay", "%", 0, 1, 1},
        {kLoFiId, "LoFi", "", 1, 9, 0},
        {kModuleOnId, "Module On", "", 1, 9, 1},
        {kMixId, "Mix", " %", 0, 1, 1},
        {kInputGainId, "Input Gain", " dB", 0, 1, 0.8},
        {kMeterModeId, "Meter Mode", "", 0, 1, 0.5},
    };
    ASSERT_EQ(component->getParameterCount(), 10);
    for (int32 i = 0; i < 10; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(component->getParameterInfo(i, info), kResultOk);
        const Row& row = rows[i];
        EXPECT_EQ(info.id, row.id) << i;
        EXPECT_EQ(narrow(info.title), row.title);
        EXPECT_EQ(narrow(info.units), row.units) << row.title;
        EXPECT_EQ(narrow(info.shortTitle), "") << row.title;
        EXPECT_EQ(info.stepCount, row.steps) << row.title;
        EXPECT_EQ(info.flags, row.flags) << row.title;
        EXPECT_EQ(info.unitId, 0) << row.title;
        EXPECT_NEAR(info.defaultNormalizedValue, row.defaultNormalized, 1e-15) << row.title;
    }
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    for (BusDirection direction : {kInput, kOutput}) {
        BusInfo bus{};
        ASSERT_EQ(component->getBusInfo(kAudio, direction, 0, bus), kResultTrue);
        EXPECT_EQ(bus.channelCount, 2);
        EXPECT_EQ(bus.busType, kMain);
        EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
        // The two buses report different names, "Main Input" and "Output".
        EXPECT_EQ(narrow(bus.name), direction == kInput ? "Main Input" : "Output");
    }
}

TEST_F(ComponentTest, ValueTexts) {
    struct Case {
        ParamID id;
        double value;
        const char* text;
    };
    // NaN and +inf Gain both show "0.0", the text of value 0, and Body at -inf shows "-10.0", also
    // its value-0 text. Mix shows whole percents, so 58.76 rounds to 59. LoFi turns on at exactly
    // 0.5. Meter Mode already reads Gain Reduction at 0.25 but reads In at 0.2, so its lower
    // boundary lies between the two.
    const Case cases[] = {
        {kGainId, 0.7868361902876972, "27.0"},
        {kGainId, 1, "36.0"},
        {kGainId, kNaN, "0.0"},
        {kGainId, kInf, "0.0"},
        {kBodyId, 0.8250095620788229, "-1.7"},
        {kBodyId, -kInf, "-10.0"},
        {kSlayId, 1, "100.0"},
        {kMixId, 1, "100"},
        {kMixId, 0.29, "29"}, // 28.999999999999996
        {kMixId, 0.5876, "59"},
        {kInputGainId, 0.8, "0.0"},
        {kInputGainId, 0, "-96.0"},
        {kLoFiId, 0.5, "on"},
        {kLoFiId, 0.49, "off"},
        {kModuleOnId, 1, "on"},
        {kMeterModeId, 0.5, "Gain Reduction"},
        {kMeterModeId, 0.25, "Gain Reduction"},
        {kMeterModeId, 0.2, "In"},
        {kMeterModeId, 0.75, "Out"},
    };
    for (const Case& c : cases) {
        String128 text{};
        ASSERT_EQ(component->getParamStringByValue(c.id, c.value, text), kResultTrue) << c.id;
        EXPECT_EQ(narrow(text), c.text) << "id " << c.id << " value " << c.value;
    }
    for (ParamID id : {kPresetId, kBypassId}) {
        // The buffer starts with 'x', so the check below proves a refused call still writes an
        // empty string.
        String128 text{'x', 0};
        EXPECT_EQ(component->getParamStringByValue(id, 1.0, text), kResultFalse);
        EXPECT_EQ(text[0], 0);
    }
}

// A host initialises its view of each parameter, and resets it, from the information default: that is
// the value a new instance runs with, so a reset instance saves what a fresh one saves.
TEST_F(ComponentTest, AdvertisedDefaultsAreWhatANewInstanceRuns) {
    // State is saved before any parameter is touched, so it records what construction set.
    norvel::host::ByteStream fresh;
    ASSERT_EQ(component->getState(&fresh), kResultOk);
    for (int32 i = 0; i < component->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(component->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.defaultNormalizedValue, component->getParamNormalized(info.id)) << narrow(info.title);
    }
    for (int32 i = 0; i < component->getParameterCount(); ++i) {
        ParameterInfo info{};
        component->getParameterInfo(i, info);
        // Moving to 0.25 first makes the next call change the value back rather than leave it
        // untouched.
        component->setParamNormalized(info.id, 0.25);
        component->setParamNormalized(info.id, info.defaultNormalizedValue);
    }
    norvel::host::ByteStream reset;
    ASSERT_EQ(component->getState(&reset), kResultOk);
    // Byte equality holds only if each advertised default is exactly the constructor's value, not
    // merely close to it.
    EXPECT_EQ(reset.bytes, fresh.bytes);
}

// The host's text and the editor's readout round the same number: at the same number of digits they
// show the same number, else each within half its last digit of it. A detent kept as a float by the
// host reads as the detent.
TEST_F(ComponentTest, HostAndEditorTextsAgree) {
    // A fixed seed makes the 3000 random values the same on every run.
    std::mt19937_64 random(25);
    std::vector<double> values;
    // These are 1001 evenly spaced values: 0, 0.001, and so on up to 1.
    for (int k = 0; k <= 1000; ++k)
        values.push_back(k / 1000.0);
    for (int i = 0; i < 3000; ++i)
        values.push_back(std::uniform_real_distribution<double>(0, 1)(random));
    for (const ParameterRow& row : kParameters) {
        // Parameters without an editor readout have nothing to compare against.
        if (!row.readout)
            continue;
        for (double v : values) {
            String128 text{};
            ASSERT_EQ(component->getParamStringByValue(row.id, v, text), kResultTrue);
            wchar_t readout[64];
            readoutText(row, v, readout);
            // The wide readout is narrowed one character at a time before sameNumberShown compares
            // it with the host text.
            EXPECT_TRUE(sameNumberShown(narrow(text), std::string(readout, readout + std::wcslen(readout))))
                << narrow(row.title) << " at " << v;
        }
        for (int k = 0; k <= 10; ++k) {
            // Storing as float moves 0.1 to about 0.10000000149, so the check needs each detent to
            // format the same whether it arrives exact or stored as a float.
            const double detent = k / 10.0, stored = static_cast<float>(detent);
            String128 exact{}, fromFloat{};
            component->getParamStringByValue(row.id, detent, exact);
            component->getParamStringByValue(row.id, stored, fromFloat);
            EXPECT_EQ(narrow(fromFloat), narrow(exact)) << narrow(row.title) << " at " << detent;
            wchar_t readoutExact[64], readoutFloat[64];
            readoutText(row, detent, readoutExact);
            readoutText(row, stored, readoutFloat);
            EXPECT_STREQ(readoutFloat, readoutExact) << narrow(row.title) << " at " << detent;
        }
    }
}

TEST_F(ComponentTest, TextEntry) {
    // "27" followed by 70 spaces makes 72 characters.
    const std::string longText = "27" + std::string(70, ' ');
    struct Case {
        ParamID id;
        const char* text;
        bool accepted;
        double value; // when accepted
    };
    // Range examples: Input Gain spans -96..24 dB, so " -5 dB" gives (−5+96)/120 = 91/120 and 30
    // clamps to 1. Slay spans 0..100 %, so "30,5" gives 0.305. Body spans -10..0 dB, so "-2,5"
    // gives 0.75. LoFi takes "on", "off" or a plain number, kept as typed: "0.7" gives 0.7. Gain
    // values at or below 0 clamp to 0. Meter Mode, Bypass and Preset refuse every typed text, even
    // "1".
    const Case cases[] = {
        {kBodyId, "-5", true, 0.5},
        {kInputGainId, "30", true, 1.0}, // clamped
        {kMixId, "50", true, 0.5},
        {kMixId, "50 %", true, 0.5},
        {kInputGainId, " -5 dB", true, 91.0 / 120.0},
        {kLoFiId, "ON", true, 1.0},
        {kLoFiId, "Off", true, 0.0},
        {kLoFiId, "0.7", true, 0.7},
        {kModuleOnId, "on", true, 1.0},
        {kGainId, "36", true, 1.0},
        {kGainId, "0", true, 0.0},
        {kGainId, "-3", true, 0.0},
        // Gain text shows 36 * v^1.2, so typing a shown value gives that value back.
        {kGainId, "27", true, 0.7868362975662361},
        // Text that is not a number is refused instead of read as 0.
        {kGainId, "abc", false, 0},
        {kInputGainId, "dB", false, 0},
        {kBodyId, "", false, 0},
        {kBodyId, "   ", false, 0},
        {kLoFiId, "maybe", false, 0},
        {kInputGainId, "nan", false, 0},
        {kInputGainId, "inf", false, 0},
        // The whole text has to be a number and at most the parameter's own unit.
        {kGainId, "0x10", false, 0},
        {kBodyId, "+-5", false, 0},
        {kBodyId, "--5", false, 0},
        {kSlayId, "3 0", false, 0},
        {kSlayId, "30abc", false, 0},
        {kSlayId, "30 dB", false, 0},
        {kGainId, "5 %", false, 0},
        {kBodyId, "-5 dB dB", false, 0},
        {kMixId, "50 % ", false, 0},
        {kInputGainId, "1e2", false, 0},
        {kInputGainId, "5-", false, 0},
        {kInputGainId, ".", false, 0},
        {kInputGainId, "-", false, 0},
        {kSlayId, "1,2,3", false, 0},
        {kLoFiId, "on dB", false, 0},
        {kGainId, "on", false, 0},
        {kSlayId, longText.c_str(), false, 0}, // longer than any entry: refused, not cut and read
        // A decimal comma is a decimal point; units in any case, with or without the space.
        {kSlayId, "30,5", true, 0.305},
        {kBodyId, "-2,5", true, 0.75},
        {kBodyId, "-2,5 dB", true, 0.75},
        {kBodyId, "-5 DB", true, 0.5},
        {kMixId, "50%", true, 0.5},
        {kInputGainId, "-5dB", true, 91.0 / 120.0},
        {kSlayId, "+5", true, 0.05},
        {kSlayId, ".5 %", true, 0.005},
        {kSlayId, "12.", true, 0.12},
        {kLoFiId, "1", true, 1.0},
        {kMeterModeId, "1", false, 0},
        {kBypassId, "1", false, 0},
        {kPresetId, "1", false, 0},
    };
    for (const Case& c : cases) {
        std::u16string text = text16(c.text);
        // -1 lies outside 0..1, so a refused call that wrote any value would show up.
        ParamValue value = -1;
        // TChar may be a 16-bit type distinct from char16_t, so the buffer is reinterpreted rather
        // than converted.
        const tresult result = component->getParamValueByString(c.id, reinterpret_cast<TChar*>(text.data()), value);
        if (c.accepted) {
            EXPECT_EQ(result, kResultTrue) << c.id << " '" << c.text << "'";
            EXPECT_NEAR(value, c.value, 1e-9) << c.id << " '" << c.text << "'";
        } else {
            EXPECT_EQ(result, kResultFalse) << c.id << " '" << c.text << "'";
            EXPECT_EQ(value, -1) << "a refused text leaves the value alone";
        }
    }
    // A wide character whose low byte is a digit is not a digit.
    std::u16string wide = {char16_t(0x0131), 0};
    ParamValue value = -1;
    // Code unit 0x0131 has low byte 0x31, the code of '1', so refusal shows digits are tested on
    // the whole unit, not on a truncated byte.
    EXPECT_EQ(component->getParamValueByString(kInputGainId, reinterpret_cast<TChar*>(wide.data()), value),
              kResultFalse);
}

// Entries built from parts, checked against the rule: spaces, a number, spaces, then nothing or the unit.
TEST_F(ComponentTest, TextEntryAgainstItsRule) {
    struct Range {
        ParamID id;
        const char* unit;
        double min, max;
    };
    const Range ranges[] = {
        {kBodyId, "dB", -10, 0}, {kSlayId, "%", 0, 100}, {kMixId, "%", 0, 100}, {kInputGainId, "dB", -96, 24}};
    const char* leads[] = {"", " ", "   "};
    // Some numbers fall outside a range and must clamp: 130 for Slay gives 1, and -96 for Body
    // gives 0.
    const char* numbers[] = {"5", "-2.5", "+7", "0,25", ".5", "12.", "-96", "130"};
    const char* gaps[] = {"", " ", "  "};
    for (const Range& range : ranges) {
        std::string upper = range.unit;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The other parameter's unit is a wrong unit for this one, so it is refused.
        const std::string other = std::string(range.unit) == "dB" ? "%" : "dB";
        // Only an empty tail, the unit as written, or the unit in upper case is accepted.
        const std::pair<std::string, bool> tails[] = {{"", true},     {range.unit, true}, {upper, true},
                                                      {other, false}, {"x", false},       {"5", false},
                                                      {".5", false},  {"dBx", false},     {"%%", false}};
        for (const char* lead : leads)
            for (const char* number : numbers)
                for (const char* gap : gaps)
                    for (const auto& [tail, accepted] : tails) {
                        if (!*gap && !tail.empty() && (std::isdigit(tail[0]) || tail[0] == '.'))
                            continue; // that would continue the number
                        const std::string typed = lead + std::string(number) + gap + tail;
                        std::string decimal = number;
                        std::replace(decimal.begin(), decimal.end(), ',', '.');
                        const double plain = std::strtod(decimal.c_str(), nullptr);
                        // For example, "-2.5" on Body gives (−2.5+10)/10 = 0.75, and "130" on
                        // Input Gain gives (130+96)/120 = 1.88, clamped to 1.
                        const double expected = std::clamp((plain - range.min) / (range.max - range.min), 0.0, 1.0);

                        std::u16string text = text16(typed.c_str());
                        ParamValue value = -1;
                        const tresult result =
                            component->getParamValueByString(range.id, reinterpret_cast<TChar*>(text.data()), value);
                        SCOPED_TRACE("id " + std::to_string(range.id) + " '" + typed + "'");
                        EXPECT_EQ(result, accepted ? kResultTrue : kResultFalse);
                        // A refused text must leave the -1 in place, a value no accepted text can
                        // produce after clamping.
                        EXPECT_NEAR(value, accepted ? expected : -1.0, 1e-12);
                    }
    }
}

TEST_F(ComponentTest, TypedGainShowsWhatWasTyped) {
    // Each of these is a text the display itself produces at one decimal, so parsing it and
    // formatting the result must give the same text back through Gain's power curve.
    for (const char* typed : {"0.0", "3.5", "12.0", "27.0", "35.9"}) {
        std::u16string text = text16(typed);
        ParamValue value = -1;
        ASSERT_EQ(component->getParamValueByString(kGainId, reinterpret_cast<TChar*>(text.data()), value), kResultTrue);
        String128 shown{};
        component->getParamStringByValue(kGainId, value, shown);
        EXPECT_EQ(narrow(shown), typed);
    }
}

TEST_F(ComponentTest, SetParamNormalizedClampsIntoTheCache) {
    // The clamp to 1.0 applies both to the cached value and to the object returned by
    // getParameterObject(0).
    EXPECT_EQ(component->setParamNormalized(kGainId, 1.5), kResultOk);
    EXPECT_EQ(component->getParamNormalized(kGainId), 1.0);
    EXPECT_EQ(component->getParameterObject(0)->getNormalized(), 1.0);
    // NaN is stored as 0.0, the same value that NaN Gain text shows.
    EXPECT_EQ(component->setParamNormalized(kGainId, kNaN), kResultOk);
    EXPECT_EQ(component->getParamNormalized(kGainId), 0.0);

    const std::vector<double> before = allValues();
    // Id 99 is not in the parameter list, so the call is refused, no parameter changes, and
    // reading that id gives 0.0.
    EXPECT_EQ(component->setParamNormalized(99, 0.5), kResultFalse);
    EXPECT_EQ(allValues(), before);
    EXPECT_EQ(component->getParamNormalized(99), 0.0);
}

} // namespace
} // namespace kt514::vst3::test
