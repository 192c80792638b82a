// Drives the built bundle only through its exports and VST 3 interfaces, as a host does.

#include "module_loader.h"
#include "support/host_doubles.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using testhost::Block;
using testhost::ByteStream;
using testhost::Owned;
using testhost::ParamChanges;
using testhost::query;

const char kClassId[] = "KT514CLEANROOM\0\1";

testhost::Module& module() {
    static testhost::Module loaded(VARNTESK_MODULE_PATH);
    return loaded;
}

std::string narrow(const char16* s) {
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

TEST(Module, ExportsAndEntryCounting) {
    ASSERT_TRUE(module().loaded());
    ASSERT_TRUE(module().enter());
    EXPECT_TRUE(module().exit());
    EXPECT_FALSE(module().exit()) << "more unloads than loads";
    EXPECT_TRUE(module().enter());
    EXPECT_TRUE(module().enter());
}

TEST(Factory, OneSharedFactoryWithOneClass) {
    Owned<IPluginFactory> factory(module().factory());
    ASSERT_NE(factory, nullptr);
    IPluginFactory* second = module().factory();
    EXPECT_EQ(second, factory.get());
    EXPECT_EQ(factory->addRef(), 3u);
    factory->release();
    second->release();

    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "NORVEL");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

#if defined(_WIN32)
    const unsigned char expectedId[16] = {0x31, 0x35, 0x54, 0x4B, 0x43, 0x34, 0x45, 0x4C,
                                          0x41, 0x4E, 0x52, 0x4F, 0x4F, 0x4D, 0x00, 0x01};
#else
    const unsigned char* expectedId = reinterpret_cast<const unsigned char*>(kClassId);
#endif
    PClassInfo classInfo{};
    ASSERT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
    EXPECT_EQ(std::memcmp(classInfo.cid, expectedId, 16), 0);
    EXPECT_STREQ(classInfo.category, "Audio Module Class");
    EXPECT_STREQ(classInfo.name, "Norvel VarnTesk");
    EXPECT_EQ(classInfo.cardinality, PClassInfo::kManyInstances);
    EXPECT_NE(factory->getClassInfo(1, &classInfo), kResultOk);

    Owned<IPluginFactory2> factory2(query<IPluginFactory2>(factory.get()));
    ASSERT_NE(factory2, nullptr);
    PClassInfo2 info2{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, expectedId, 16), 0);
    EXPECT_STREQ(info2.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "1.0.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.8.1");
    EXPECT_EQ(info2.classFlags, 0u);

    Owned<IPluginFactory3> factory3(query<IPluginFactory3>(factory.get()));
    ASSERT_NE(factory3, nullptr);
    PClassInfoW infoW{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(narrow(infoW.name), "Norvel VarnTesk");
    EXPECT_EQ(narrow(infoW.sdkVersion), "VST 3.8.1");

    // The class ID's text form is the four words in order on every platform.
    char text[33] = {};
    FUID(classInfo.cid).toString(text);
    EXPECT_STREQ(text, "4B54353134434C45414E524F4F4D0001");

    void* obj = reinterpret_cast<void*>(1);
    TUID unknown = {};
    EXPECT_EQ(factory->createInstance(unknown, IComponent::iid.toTUID(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

// A component created through the factory and driven through its interfaces only.
class Instance {
public:
    explicit Instance(IPluginFactory* factory) {
        FUID cid;
        PClassInfo info{};
        factory->getClassInfo(0, &info);
        void* obj = nullptr;
        if (factory->createInstance(info.cid, IComponent::iid.toTUID(), &obj) != kResultOk)
            return;
        component.reset(static_cast<IComponent*>(obj));
        processor.reset(query<IAudioProcessor>(component.get()));
        controller.reset(query<IEditController>(component.get()));
    }
    ~Instance() {
        if (component)
            component->terminate();
    }

    bool prepare(double rate, int32 sampleSize) {
        SpeakerArrangement stereo = SpeakerArr::kStereo;
        ProcessSetup setup{kRealtime, sampleSize, 512, rate};
        return component->initialize(&context) == kResultOk &&
               processor->setBusArrangements(&stereo, 1, &stereo, 1) == kResultTrue &&
               processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk;
    }

    testhost::HostContext context;
    Owned<IComponent> component;
    Owned<IAudioProcessor> processor;
    Owned<IEditController> controller;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(factory, nullptr); }
    Owned<IPluginFactory> factory{module().factory()};
};

TEST_F(HostTest, ComponentAnswersItsInterfaces) {
    Instance instance(factory.get());
    ASSERT_NE(instance.component, nullptr);
    ASSERT_NE(instance.processor, nullptr);
    ASSERT_NE(instance.controller, nullptr);
    EXPECT_NE(Owned<IUnitInfo>(query<IUnitInfo>(instance.component.get())), nullptr);
    EXPECT_NE(Owned<IEditController2>(query<IEditController2>(instance.component.get())), nullptr);
    EXPECT_NE(Owned<IProcessContextRequirements>(query<IProcessContextRequirements>(instance.component.get())),
              nullptr);
    EXPECT_EQ(query<IConnectionPoint>(instance.component.get()), nullptr);
}

TEST_F(HostTest, ControllerStateIsSeparateFromComponentState) {
    Instance instance(factory.get());
    ASSERT_TRUE(instance.prepare(44100, kSample32));
    ByteStream component, controller;
    EXPECT_EQ(instance.component->getState(&component), kResultOk);
    EXPECT_EQ(component.bytes.size(), 132u);
    EXPECT_EQ(instance.controller->getState(&controller), kNotImplemented);
    EXPECT_EQ(instance.controller->setState(&controller), kNotImplemented);
    EXPECT_TRUE(controller.bytes.empty());
    component.position = 0;
    EXPECT_EQ(instance.controller->setComponentState(&component), kResultOk);
}

TEST_F(HostTest, ParametersThroughTheController) {
    Instance instance(factory.get());
    ASSERT_TRUE(instance.prepare(48000, kSample64));
    ASSERT_EQ(instance.controller->getParameterCount(), 10);
    const char* titles[] = {"Preset", "Bypass",    "Gain", "Body",       "Slay",
                            "LoFi",   "Module On", "Mix",  "Input Gain", "Meter Mode"};
    for (int32 i = 0; i < 10; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(instance.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(narrow(info.title), titles[i]);
    }
    String128 text{};
    ASSERT_EQ(instance.controller->getParamStringByValue(0, 0.7868361902876972, text), kResultTrue);
    EXPECT_EQ(narrow(text), "27.0");
    EXPECT_EQ(instance.controller->getParamNormalized(4), 1.0);
}

TEST_F(HostTest, ProcessesAutomatedBlocksInBothSampleSizes) {
    for (int32 sampleSize : {kSample32, kSample64}) {
        Instance instance(factory.get());
        ASSERT_TRUE(instance.prepare(48000, sampleSize));
        auto runBlocks = [&](auto& block) {
            for (int b = 0; b < 20; ++b) {
                for (int i = 0; i < 256; ++i) {
                    block.in[0][i] = static_cast<typename std::decay_t<decltype(block.in[0])>::value_type>(
                        0.8 * std::sin(0.03 * (b * 256 + i)));
                    block.in[1][i] = block.in[0][i];
                }
                ParamChanges changes;
                changes.add(0, {{0, 0.1}, {128, 0.05 * b}});
                changes.add(3, 0.2);
                block.data.inputParameterChanges = &changes;
                ASSERT_EQ(instance.processor->process(block.data), kResultOk);
                for (int c = 0; c < 2; ++c)
                    for (auto sample : block.out[c])
                        ASSERT_TRUE(std::isfinite(sample));
            }
        };
        if (sampleSize == kSample64) {
            Block<double> block(2, 256);
            runBlocks(block);
        } else {
            Block<float> block(2, 256);
            runBlocks(block);
        }
        EXPECT_DOUBLE_EQ(instance.controller->getParamNormalized(0), 0.95);
        EXPECT_EQ(instance.processor->setProcessing(false), kNotImplemented);
    }
}

TEST_F(HostTest, TwoInstancesSideBySide) {
    Instance a(factory.get()), b(factory.get());
    ASSERT_TRUE(a.prepare(44100, kSample64));
    ASSERT_TRUE(b.prepare(96000, kSample64));
    ParamChanges bypass;
    bypass.add(0x62706173, 1.0);
    Block<double> blockA(2, 128), blockB(2, 128);
    for (int i = 0; i < 128; ++i)
        blockA.in[0][i] = blockA.in[1][i] = blockB.in[0][i] = blockB.in[1][i] = 0.5;
    blockA.data.inputParameterChanges = &bypass;
    ASSERT_EQ(a.processor->process(blockA.data), kResultOk);
    ASSERT_EQ(b.processor->process(blockB.data), kResultOk);
    EXPECT_EQ(blockA.out, blockA.in);
    EXPECT_NE(blockB.out, blockB.in);

    ByteStream stateA, stateB;
    a.component->getState(&stateA);
    b.component->getState(&stateB);
    EXPECT_NE(stateA.bytes, stateB.bytes);

    // B takes A's state, bypass included.
    stateA.position = 0;
    ASSERT_EQ(b.component->setState(&stateA), kResultOk);
    ASSERT_EQ(b.processor->process(blockB.data), kResultOk);
    EXPECT_EQ(blockB.out, blockB.in);
}

} // namespace
