// Writes the factory presets as .vstpreset files in the SDK's preset format: the plug-in's own component
// state, made by a component from the values below (typed as a user types them into the host), and a
// metadata chunk with the preset's name, the plug-in's name and category, and the preset's character.
//
//   varntesk-presets OUTPUT_FOLDER
//
// The committed presets/ are this tool's output; a test keeps them so.

#include "plugin/component.h"
#include "varntesk_class_info.h"

#include "base/source/fstring.h"
#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstpresetfile.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct Setting {
    const char* parameter; // its title
    const char* text;      // as typed into the host
};

struct Preset {
    const char* name;
    const char* character; // the SDK's musical character words
    std::vector<Setting> settings;
};

// Chosen by rendering the render tool's test signal (drum hits over a tone) through each; the figures are
// that signal's: its 50-ms loudness spread (10th to 95th percentile) is 21.9 dB dry.
const Preset kPresets[] = {
    // Light limiting that keeps the level: spread 14.4 dB.
    {"Glue", "Soft", {{"Slay", "20"}, {"Gain", "24"}, {"Body", "-1"}}},
    // Catches the loudest hits only: spread 17.6 dB.
    {"Gentle Limit", "Clean", {{"Slay", "10"}, {"Gain", "26"}}},
    // Everything flattened into the clipper: spread 2.7 dB, RMS -2.8 dBFS.
    {"Drum Smash", "Distorted", {{"Slay", "100"}, {"Gain", "33"}, {"Body", "0"}, {"Input Gain", "6"}}},
    // Full limiting blended under the dry signal, so the transients stay on top.
    {"Parallel Punch", "Percussive", {{"Slay", "100"}, {"Gain", "20"}, {"Mix", "45"}, {"Body", "0"}}},
    // No low cut and moderate limiting: a thick, dense low end.
    {"Warm Body", "Warm", {{"Slay", "40"}, {"Gain", "20"}, {"Body", "0"}}},
    // The lo-fi colour with the lows thinned out, for a telephone-like voice.
    {"Lo-Fi Vocal", "Vintage", {{"LoFi", "on"}, {"Slay", "50"}, {"Gain", "26"}, {"Body", "-6"}}},
    // Lows cut, even level: a voice that sits in front of the mix.
    {"Vocal Forward", "Bright", {{"Slay", "40"}, {"Gain", "25"}, {"Body", "-8"}}},
    // Lo-fi, fully driven and half mixed in: a trashed room under the kit.
    {"Room Crush", "Noisy", {{"LoFi", "on"}, {"Slay", "100"}, {"Gain", "36"}, {"Mix", "50"}, {"Body", "-3"}}},
};

struct Host : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "varntesk-presets: %s\n", what.c_str());
    return false;
}

// The parameter ID with this title, or false.
bool findParameter(IEditController& controller, const char* title, ParamID& id) {
    for (int32 i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        if (String(info.title) == title) {
            id = info.id;
            return true;
        }
    }
    return false;
}

std::string metaInfo(const Preset& preset) {
    namespace info = kt514::vst3::classinfo;
    auto attribute = [](const char* id, const std::string& value) {
        return std::string("\t<Attr id=\"") + id + "\" value=\"" + value +
               "\" type=\"string\" flags=\"writeProtected\"/>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" + attribute("MediaType", "VstPreset") +
           attribute("PlugInName", info::kClassName) + attribute("PlugInCategory", info::kSubCategories) +
           attribute("Name", preset.name) + attribute("MusicalCharacter", preset.character) + "</MetaInfo>\n";
}

bool write(const Preset& preset, const std::string& folder) {
    Host host;
    auto* component = static_cast<kt514::vst3::Component*>(
        static_cast<IAudioProcessor*>(kt514::vst3::Component::createInstance(nullptr)));
    bool ok = component->initialize(&host) == kResultOk;
    for (const Setting& s : preset.settings) {
        ParamID id = 0;
        ParamValue value = 0;
        String128 text{};
        UString(text, 128).fromAscii(s.text);
        if (!findParameter(*component, s.parameter, id) ||
            component->getParamValueByString(id, text, value) != kResultTrue) {
            ok = fail(std::string(preset.name) + ": cannot set " + s.parameter + " to " + s.text);
            break;
        }
        component->setParamNormalized(id, value);
    }
    MemoryStream state;
    ok = ok && component->getState(&state) == kResultOk && state.seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk;
    if (ok) {
        const std::string path = folder + "/" + preset.name + ".vstpreset";
        IBStream* file = FileStream::open(path.c_str(), "wb");
        const std::string xml = metaInfo(preset);
        ok = file && PresetFile::savePreset(file, kt514::vst3::kComponentUID, &state, nullptr, xml.c_str(),
                                            static_cast<int32>(xml.size()));
        if (file)
            file->release();
        if (!ok)
            fail("cannot write " + path);
    }
    component->terminate();
    component->release();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varntesk-presets OUTPUT_FOLDER\n");
        return 2;
    }
    for (const Preset& preset : kPresets)
        if (!write(preset, argv[1]))
            return 1;
    return 0;
}
