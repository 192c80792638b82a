// The factory presets load into the module as a host loads them, and each holds what its name promises.

#include "host_support.h"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace testhost;
namespace fs = std::filesystem;

// The preset's values as the host shows them, by parameter title: numbers in their display units,
// switches as 1 (on) or 0 (off).
using Shown = std::map<std::string, double>;

// Reads each parameter's current value back through the controller's own text formatting and turns
// it into a number: "on" and "off" become 1 and 0, and other text goes through atof, which reads
// the leading number (text such as "-6.0 dB" gives -6) and gives 0 when there is none.
Shown shownValues(IEditController& controller) {
    Shown shown;
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        String128 text{};
        // Parameters the controller cannot format are left out, so a promise that names one of
        // them throws from at.
        if (controller.getParamStringByValue(info.id, controller.getParamNormalized(info.id), text) != kResultTrue)
            continue;
        const std::string t = narrow(text);
        // Keyed by title, so when two parameters share a title only the later one is kept.
        shown[narrow(info.title)] = t == "on" ? 1.0 : t == "off" ? 0.0 : std::atof(t.c_str());
    }
    return shown;
}

// Pairs a preset's file name with a check on its shown values and the text printed when that check
// fails.
struct Promise {
    const char* name;
    std::function<bool(const Shown&)> holds;
    const char* what;
};

// Each name must match a .vstpreset file stem exactly; v.at throws for any title the module lacks.
const Promise kPromises[] = {
    {"Glue", [](const Shown& v) { return v.at("Slay") <= 30 && v.at("Mix") == 100 && !v.at("LoFi"); },
     "light limiting, fully wet, clean"},
    {"Gentle Limit", [](const Shown& v) { return v.at("Slay") <= 15 && v.at("Mix") == 100 && !v.at("LoFi"); },
     "the least limiting, fully wet, clean"},
    {"Drum Smash", [](const Shown& v) { return v.at("Slay") == 100 && v.at("Gain") >= 30 && v.at("Input Gain") > 0; },
     "full limiting, hard drive, input pushed"},
    {"Parallel Punch", [](const Shown& v) { return v.at("Mix") < 60 && v.at("Slay") >= 90; },
     "full limiting mixed under the dry signal"},
    {"Warm Body", [](const Shown& v) { return v.at("Body") == 0 && !v.at("LoFi"); }, "no low cut, clean"},
    {"Lo-Fi Vocal", [](const Shown& v) { return v.at("LoFi") && v.at("Body") <= -5; }, "lo-fi on, lows thinned"},
    {"Vocal Forward", [](const Shown& v) { return v.at("Body") <= -6 && !v.at("LoFi"); }, "lows cut, clean"},
    {"Room Crush", [](const Shown& v) { return v.at("LoFi") && v.at("Gain") >= 33 && v.at("Mix") < 60; },
     "lo-fi, hard drive, mixed under the dry signal"},
};

// The value of one attribute of the preset's metadata, or "<missing>".
std::string attribute(const std::string& xml, const std::string& id) {
    // Matches only this exact attribute layout, and no XML entities are decoded.
    const std::string key = "id=\"" + id + "\" value=\"";
    const size_t start = xml.find(key);
    if (start == std::string::npos)
        return "<missing>";
    const size_t from = start + key.size();
    // If the closing quote is missing, find gives npos and substr returns the rest of the text.
    return xml.substr(from, xml.find('"', from) - from);
}

TEST_F(HostTest, EveryFactoryPresetLoadsAndKeepsItsPromise) {
    PClassInfo2 ci{};
    Owned<IPluginFactory2> factory2(query<IPluginFactory2>(factory.get()));
    ASSERT_NE(factory2, nullptr);
    // Class 0 supplies the class ID, name and category strings that every preset's header and
    // metadata must match.
    ASSERT_EQ(factory2->getClassInfo2(0, &ci), kResultOk);

    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(presetDir())) {
        if (entry.path().extension() != ".vstpreset")
            continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        found.insert(name);

        Owned<IBStream> file(FileStream::open(entry.path().string().c_str(), "rb"));
        ASSERT_NE(file, nullptr);
        PresetFile preset(file.get());
        ASSERT_TRUE(preset.readChunkList());
        EXPECT_EQ(preset.getClassID(), FUID::fromTUID(ci.cid));
        int32 size = 0;
        // The first call, with a null buffer, only reports the size; the second call fills a
        // buffer of that size.
        ASSERT_TRUE(preset.readMetaInfo(nullptr, size));
        std::string xml(static_cast<size_t>(size), '\0');
        ASSERT_TRUE(preset.readMetaInfo(xml.data(), size));
        EXPECT_EQ(attribute(xml, "Name"), name);
        EXPECT_EQ(attribute(xml, "PlugInName"), ci.name);
        EXPECT_EQ(attribute(xml, "PlugInCategory"), ci.subCategories);

        // A fresh instance for each preset, so values left by an earlier preset cannot make a
        // check pass.
        Instance instance(factory.get());
        ASSERT_TRUE(instance.prepare(48000, kSample32));
        // readChunkList and readMetaInfo have moved the stream, and loadPreset reads the file from
        // its start.
        ASSERT_EQ(file->seek(0, IBStream::kIBSeekSet, nullptr), kResultOk);
        ASSERT_TRUE(PresetFile::loadPreset(file.get(), FUID::fromTUID(ci.cid), instance.component.get(),
                                           instance.controller.get()));
        // A preset never switches the effect off.
        EXPECT_EQ(instance.controller->getParamNormalized(0x62706173), 0.0) << "Bypass";
        const Shown shown = shownValues(*instance.controller);
        EXPECT_EQ(shown.at("Module On"), 1);
        for (const Promise& promise : kPromises) {
            if (name == promise.name) {
                EXPECT_TRUE(promise.holds(shown)) << promise.what;
            }
        }
    }
    std::set<std::string> promised;
    for (const Promise& promise : kPromises)
        promised.insert(promise.name);
    // Fails both for a preset file without a promise and for a promise whose file is absent.
    EXPECT_EQ(found, promised) << "every preset, and only those, has a promise to keep";
}

} // namespace
