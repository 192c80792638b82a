// Saved states as version 1.0.0 wrote them still load, value for value, and save back byte for byte.
// The fixtures are copies that no tool writes: the factory presets as shipped and two plain states.

#include "component_fixture.h"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <fstream>
#include <iterator>

namespace kt514::vst3::test {
namespace {

using norvel::host::ByteStream;

std::vector<unsigned char> fileBytes(const std::string& name) {
    std::ifstream file(std::string(VARNTESK_V1_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Values in version 1's order: Preset, Bypass, Gain, Body, Slay, LoFi, Module On, Mix, Input Gain,
// Meter Mode. Written out here, not taken from the parameter table, which may grow.
struct Fixture {
    const char* file;
    double values[10];
};

const Fixture kFixtures[] = {
    {"default.state", {0, 0, 0.7868361902876972, 0.8250095620788229, 1, 0, 1, 1, 0.8, 0.5}},
    {"edited.state", {1, 1, 0.123456789012345, 0.3, 0.05, 1, 0, 0.4, 0.55, 0}},
    {"Drum Smash.vstpreset", {0, 0, 0.9300569289117826, 1, 1, 0, 1, 1, 0.85, 0.5}},
    {"Gentle Limit.vstpreset", {0, 0, 0.7624751709681069, 0.8250095620788229, 0.1, 0, 1, 1, 0.8, 0.5}},
    {"Glue.vstpreset", {0, 0, 0.7132754626224419, 0.9, 0.2, 0, 1, 1, 0.8, 0.5}},
    {"Lo-Fi Vocal.vstpreset", {0, 0, 0.7624751709681069, 0.4, 0.5, 1, 1, 1, 0.8, 0.5}},
    {"Parallel Punch.vstpreset", {0, 0, 0.6127353161259661, 1, 1, 0, 1, 0.45, 0.8, 0.5}},
    {"Room Crush.vstpreset", {0, 0, 1, 0.7, 1, 1, 1, 0.5, 0.8, 0.5}},
    {"Vocal Forward.vstpreset", {0, 0, 0.7379573397101465, 0.2, 0.4, 0, 1, 1, 0.8, 0.5}},
    {"Warm Body.vstpreset", {0, 0, 0.6127353161259661, 1, 0.4, 0, 1, 1, 0.8, 0.5}},
};

constexpr ParamID kVersion1Ids[10] = {0x70727374, 0x62706173, 0, 1, 2, 3, 4, 5, 6, 7};

// The component state a fixture holds: the whole file, or a preset's component chunk.
std::vector<unsigned char> componentState(const std::string& name, const std::vector<unsigned char>& bytes) {
    if (name.size() < 10 || name.compare(name.size() - 10, 10, ".vstpreset") != 0)
        return bytes;
    ByteStream file(bytes);
    PresetFile preset(&file);
    if (!preset.readChunkList() || preset.getClassID() != kComponentUID)
        return {};
    const PresetFile::Entry* entry = preset.getEntry(kComponentState);
    if (!entry)
        return {};
    const auto from = bytes.begin() + entry->offset;
    return {from, from + entry->size};
}

TEST_F(ComponentTest, AFreshComponentSavesTheVersion1DefaultState) {
    ByteStream saved;
    ASSERT_EQ(component->getState(&saved), kResultOk);
    EXPECT_EQ(saved.bytes, fileBytes("default.state"));
}

TEST_F(ComponentTest, Version1FixturesLoadEveryValueAndSaveBackTheSameBytes) {
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        const std::vector<unsigned char> state = componentState(fixture.file, fileBytes(fixture.file));
        ASSERT_EQ(state.size(), 132u);

        for (ParamID id : kVersion1Ids)
            component->setParamNormalized(id, 0.625);
        ByteStream stream(state);
        ASSERT_EQ(component->setState(&stream), kResultOk);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(component->getParamNormalized(kVersion1Ids[i]), fixture.values[i]) << "ID " << kVersion1Ids[i];

        ByteStream saved;
        ASSERT_EQ(component->getState(&saved), kResultOk);
        EXPECT_EQ(saved.bytes, state);
    }
}

} // namespace
} // namespace kt514::vst3::test
