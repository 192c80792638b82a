// Drives the built bundle only through its exports and VST 3 interfaces, as a host does.

#include "host_support.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterfunctionname.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace testhost;

// Sixteen characters, the last two written as escapes; on platforms other than Windows these bytes
// are compared directly against the reported class ID.
const char kClassId[] = "KT514CLEANROOM\0\1";

TEST(Module, ExportsAndEntryCounting) {
    ASSERT_TRUE(module().loaded());
    // A balanced enter and exit succeed; a second exit without a matching enter must be refused.
    ASSERT_TRUE(module().enter());
    EXPECT_TRUE(module().exit());
    EXPECT_FALSE(module().exit()) << "more unloads than loads";
    // Leaves the module entered twice more than exited.
    EXPECT_TRUE(module().enter());
    EXPECT_TRUE(module().enter());
}

TEST(Factory, OneSharedFactoryWithOneClass) {
    Owned<IPluginFactory> factory(module().factory());
    ASSERT_NE(factory, nullptr);
    // A second call must return the same object, not a new factory.
    IPluginFactory* second = module().factory();
    EXPECT_EQ(second, factory.get());
    // Each factory() call is expected to hand out one reference, so with two held addRef reports
    // 3; the next two releases drop back to the one Owned holds.
    EXPECT_EQ(factory->addRef(), 3u);
    factory->release();
    second->release();

    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "NORVEL");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    // Only the Unicode bit may be set in the factory flags.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

#if defined(_WIN32)
    // On Windows the expected 16 bytes are listed one by one; elsewhere they are the bytes of
    // kClassId.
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
    // Class index 1 is past the single class and must be refused.
    EXPECT_NE(factory->getClassInfo(1, &classInfo), kResultOk);

    Owned<IPluginFactory2> factory2(query<IPluginFactory2>(factory.get()));
    ASSERT_NE(factory2, nullptr);
    PClassInfo2 info2{};
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, expectedId, 16), 0);
    EXPECT_STREQ(info2.subCategories, "Fx|Dynamics");
    // An empty class vendor, which the bundle test reads as the factory's vendor.
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "1.0.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.8.1");
    EXPECT_EQ(info2.classFlags, 0u);

    Owned<IPluginFactory3> factory3(query<IPluginFactory3>(factory.get()));
    ASSERT_NE(factory3, nullptr);
    PClassInfoW infoW{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    // narrow is enough here because the expected strings are plain ASCII.
    EXPECT_EQ(narrow(infoW.name), "Norvel VarnTesk");
    EXPECT_EQ(narrow(infoW.sdkVersion), "VST 3.8.1");

    // The class ID's text form is the four words in order on every platform.
    char text[33] = {};
    FUID(classInfo.cid).toString(text);
    EXPECT_STREQ(text, "4B54353134434C45414E524F4F4D0001");

    // obj starts as a non-null marker, so the last check proves a failed createInstance writes
    // null rather than leaving the old value.
    void* obj = reinterpret_cast<void*>(1);
    TUID unknown = {};
    EXPECT_EQ(factory->createInstance(unknown, IComponent::iid.toTUID(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(HostTest, ComponentAnswersItsInterfaces) {
    // The controller and the extra interfaces are all queried from the component object itself.
    PluginInstance instance(*factory);
    ASSERT_NE(instance.component, nullptr);
    ASSERT_NE(instance.processor, nullptr);
    ASSERT_NE(instance.controller, nullptr);
    EXPECT_NE(Owned<IUnitInfo>(query<IUnitInfo>(instance.component.get())), nullptr);
    EXPECT_NE(Owned<IEditController2>(query<IEditController2>(instance.component.get())), nullptr);
    EXPECT_NE(Owned<IProcessContextRequirements>(query<IProcessContextRequirements>(instance.component.get())),
              nullptr);
    // Compared without Owned since a null result holds no reference to release.
    EXPECT_EQ(query<IConnectionPoint>(instance.component.get()), nullptr);
}

TEST_F(HostTest, ControllerStateIsSeparateFromComponentState) {
    PluginInstance instance(*factory);
    ASSERT_TRUE(instance.prepare(44100, kSample32));
    ByteStream component, controller;
    EXPECT_EQ(instance.component->getState(&component), kResultOk);
    // The saved component state must be exactly 132 bytes long.
    EXPECT_EQ(component.bytes.size(), 132u);
    // The controller keeps no state of its own: both calls are refused and nothing is written into
    // the stream.
    EXPECT_EQ(instance.controller->getState(&controller), kNotImplemented);
    EXPECT_EQ(instance.controller->setState(&controller), kNotImplemented);
    EXPECT_TRUE(controller.bytes.empty());
    // Rewinds the stream that getState left positioned after the written bytes, so
    // setComponentState reads from the first byte.
    component.position = 0;
    EXPECT_EQ(instance.controller->setComponentState(&component), kResultOk);
}

TEST_F(HostTest, ParametersThroughTheController) {
    PluginInstance instance(*factory);
    ASSERT_TRUE(instance.prepare(48000, kSample64));
    // Exactly ten parameters, reported in the order of the titles below.
    ASSERT_EQ(instance.controller->getParameterCount(), 10);
    const char* titles[] = {"Preset", "Bypass",    "Gain", "Body",       "Slay",
                            "LoFi",   "Module On", "Mix",  "Input Gain", "Meter Mode"};
    for (int32 i = 0; i < 10; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(instance.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(narrow(info.title), titles[i]);
    }
    String128 text{};
    // Parameter 0 must format this fixed normalized value as exactly "27.0".
    ASSERT_EQ(instance.controller->getParamStringByValue(0, 0.7868361902876972, text), kResultTrue);
    EXPECT_EQ(narrow(text), "27.0");
    // Parameter ID 4 must read 1.0 right after prepare.
    EXPECT_EQ(instance.controller->getParamNormalized(4), 1.0);
}

TEST_F(HostTest, ProcessesAutomatedBlocksInBothSampleSizes) {
    // Each sample size gets a fresh instance, prepared for that size.
    for (int32 sampleSize : {kSample32, kSample64}) {
        PluginInstance instance(*factory);
        ASSERT_TRUE(instance.prepare(48000, sampleSize));
        // Generic lambda, so one body serves Block<float> and Block<double>.
        auto runBlocks = [&](auto& block) {
            for (int b = 0; b < 20; ++b) {
                for (int i = 0; i < 256; ++i) {
                    // Casts the sine to the channel's own sample type; the phase uses b * 256 + i
                    // so the wave runs on across block edges.
                    block.in[0][i] = static_cast<typename std::decay_t<decltype(block.in[0])>::value_type>(
                        0.8 * std::sin(0.03 * (b * 256 + i)));
                    block.in[1][i] = block.in[0][i];
                }
                ParamChanges changes;
                // Parameter 0 gets two points per block, 0.1 at offset 0 and 0.05 * b at offset
                // 128; ID 3 gets one value.
                changes.add(0, {{0, 0.1}, {128, 0.05 * b}});
                changes.add(3, 0.2);
                // The pointer is set afresh each block, because changes is rebuilt and destroyed
                // every iteration.
                block.data.inputParameterChanges = &changes;
                ASSERT_EQ(instance.processor->process(block.data), kResultOk);
                // Every output sample of both channels must be finite, ruling out NaN or infinity
                // from the automation.
                for (int c = 0; c < 2; ++c)
                    for (auto sample : block.out[c])
                        ASSERT_TRUE(std::isfinite(sample));
            }
        };
        // Picks the block element type matching the sample size the instance was prepared with.
        if (sampleSize == kSample64) {
            Block<double> block(2, 256);
            runBlocks(block);
        } else {
            Block<float> block(2, 256);
            runBlocks(block);
        }
        // The last block is b = 19, whose point at offset 128 is 0.05 * 19 = 0.95; the controller
        // must report that last automated value.
        EXPECT_DOUBLE_EQ(instance.controller->getParamNormalized(0), 0.95);
        // setProcessing is not implemented and must say so.
        EXPECT_EQ(instance.processor->setProcessing(false), kNotImplemented);
    }
}

TEST_F(HostTest, TwoInstancesSideBySide) {
    // Two instances from one factory, prepared at different rates, must not share state.
    PluginInstance a(*factory), b(*factory);
    ASSERT_TRUE(a.prepare(44100, kSample64));
    ASSERT_TRUE(b.prepare(96000, kSample64));
    ParamChanges bypass;
    // The ID that the bad-argument test also names bypass, set to 1.0.
    bypass.add(0x62706173, 1.0);
    Block<double> blockA(2, 128), blockB(2, 128);
    for (int i = 0; i < 128; ++i)
        blockA.in[0][i] = blockA.in[1][i] = blockB.in[0][i] = blockB.in[1][i] = 0.5;
    // Only A receives the bypass change; B processes with its own settings.
    blockA.data.inputParameterChanges = &bypass;
    ASSERT_EQ(a.processor->process(blockA.data), kResultOk);
    ASSERT_EQ(b.processor->process(blockB.data), kResultOk);
    // A's bypassed output must equal its input sample for sample, while B's must differ from it.
    EXPECT_EQ(blockA.out, blockA.in);
    EXPECT_NE(blockB.out, blockB.in);

    ByteStream stateA, stateB;
    a.component->getState(&stateA);
    b.component->getState(&stateB);
    // Their saved states must differ, at least by A's bypass.
    EXPECT_NE(stateA.bytes, stateB.bytes);

    // B takes A's state, bypass included.
    stateA.position = 0;
    ASSERT_EQ(b.component->setState(&stateA), kResultOk);
    ASSERT_EQ(b.processor->process(blockB.data), kResultOk);
    // blockB.data carries no parameter changes, so B now passes its input through only because of
    // the bypass it took from A's state.
    EXPECT_EQ(blockB.out, blockB.in);
}

TEST_F(HostTest, ReportsTheRootUnit) {
    PluginInstance instance(*factory);
    ASSERT_TRUE(instance.prepare(44100, kSample32));
    Owned<IUnitInfo> units(query<IUnitInfo>(instance.component.get()));
    ASSERT_NE(units, nullptr);
    // Exactly one unit, the root, with no parent and no program list; there are no program lists
    // at all and the root stays selected.
    ASSERT_EQ(units->getUnitCount(), 1);
    UnitInfo root{};
    ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
    EXPECT_EQ(root.id, kRootUnitId);
    EXPECT_EQ(root.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(root.programListId, kNoProgramListId);
    EXPECT_EQ(narrow(root.name), "Root");
    EXPECT_EQ(units->getProgramListCount(), 0);
    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
}

// What a host maps onto its own controls: its dry/wet knob onto Mix, its bypass button onto Bypass.
TEST_F(HostTest, MixIsTheDryWetAndBypassIsMarked) {
    PluginInstance instance(*factory);
    ASSERT_TRUE(instance.prepare(44100, kSample32));
    // The function-name lookup is queried from the controller, not the component.
    Owned<IParameterFunctionName> functions(query<IParameterFunctionName>(instance.controller.get()));
    ASSERT_NE(functions, nullptr);

    // The title of the parameter with this ID, as the controller reports it.
    auto titleOf = [&](ParamID id) {
        // Scans by index for a matching ID and returns "<no parameter>" so a bad ID shows in the
        // failure text.
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            if (instance.controller->getParameterInfo(i, info) == kResultOk && info.id == id)
                return narrow(info.title);
        }
        return std::string("<no parameter>");
    };
    // Preset to 12345 so a call that leaves id untouched cannot pass by chance.
    ParamID id = 12345;
    // The dry/wet function name must lead to the parameter titled Mix.
    ASSERT_EQ(functions->getParameterIDFromFunctionName(kRootUnitId, FunctionNameType::kDryWetMix, id), kResultOk);
    EXPECT_EQ(titleOf(id), "Mix");

    struct Refused {
        UnitID unit;
        FIDString name;
    };
    // Lookups that must fail: other function names, near-misses with a trailing space or in lower
    // case, empty and null names, and the dry/wet name asked of units other than the root.
    const Refused refused[] = {
        {kRootUnitId, FunctionNameType::kCompGainReduction},
        {kRootUnitId, FunctionNameType::kCompGainReductionMax},
        {kRootUnitId, FunctionNameType::kCompGainReductionPeakHold},
        {kRootUnitId, FunctionNameType::kCompResetGainReductionMax},
        {kRootUnitId, FunctionNameType::kLowLatencyMode},
        {kRootUnitId, FunctionNameType::kRandomize},
        {kRootUnitId, "DryWetMix "},
        {kRootUnitId, "drywetmix"},
        {kRootUnitId, ""},
        {kRootUnitId, nullptr},
        {1, FunctionNameType::kDryWetMix},
        {kNoParentUnitId, FunctionNameType::kDryWetMix},
    };
    for (const Refused& r : refused) {
        // Reset before each call, so every refusal must itself write kNoParamId.
        id = 12345;
        EXPECT_EQ(functions->getParameterIDFromFunctionName(r.unit, r.name, id), kResultFalse)
            << r.unit << " " << (r.name ? r.name : "null");
        EXPECT_EQ(id, kNoParamId);
    }

    std::vector<std::string> bypass;
    for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(instance.controller->getParameterInfo(i, info), kResultOk);
        // Exactly one parameter carries the bypass flag; it must be a two-state switch (step count
        // 1) that defaults to 0.
        if (info.flags & ParameterInfo::kIsBypass) {
            bypass.push_back(narrow(info.title));
            EXPECT_EQ(info.stepCount, 1);
            EXPECT_EQ(info.defaultNormalizedValue, 0.0);
        }
    }
    EXPECT_EQ(bypass, std::vector<std::string>{"Bypass"}) << "one bypass parameter";
}

// Every entry point a host reaches, called with arguments it has to refuse: each answers its result
// code, nothing throws, and the instance keeps its values and goes on processing.
TEST_F(HostTest, BadArgumentsGetResultsNotExceptions) {
    PluginInstance instance(*factory);
    ASSERT_TRUE(instance.prepare(48000, kSample64));
    IComponent* component = instance.component.get();
    IAudioProcessor* processor = instance.processor.get();
    IEditController* controller = instance.controller.get();
    Owned<IPluginFactory2> factory2(query<IPluginFactory2>(factory.get()));
    Owned<IPluginFactory3> factory3(query<IPluginFactory3>(factory.get()));
    Owned<IEditController2> controller2(query<IEditController2>(component));
    Owned<IUnitInfo> units(query<IUnitInfo>(component));
    // All four extra interfaces must be present before any of their calls run.
    ASSERT_TRUE(factory2 && factory3 && controller2 && units);
    ByteStream before;
    // Snapshot of the state taken before any refused call, compared with one taken after all of
    // them.
    ASSERT_EQ(component->getState(&before), kResultOk);

    PClassInfo classInfo{};
    ASSERT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
    const TUID unknownId = {1, 2, 3};
    PClassInfo2 classInfo2{};
    PClassInfoW classInfoW{};
    void* obj = nullptr;
    BusInfo bus{};
    // in asks about media type 99, which the component does not route.
    RoutingInfo in{99, 0, 0}, out{};
    SpeakerArrangement arrangement = SpeakerArr::kStereo;
    // Sample size 2 is neither kSample32 nor kSample64.
    ProcessSetup badSize{kRealtime, 2, 512, 48000};
    // Shared by the process calls below and by the final check that processing still works.
    Block<double> block(2, 64);
    ParameterInfo parameter{};
    String128 text{};
    // A UTF-16 "5" whose buffer serves as the TChar text for the unknown-ID string lookup.
    std::u16string five = u"5";
    ParamValue value = -1;
    UnitInfo unit{};
    ProgramListInfo programList{};
    UnitID unitId = 0;

    struct Call {
        const char* name;
        // Returns double so result codes, counts, parameter values and createView's null test,
        // converted to 0 or 1, are all compared the same way.
        std::function<double()> call;
        double expected;
    };
    // Expected values include plain returns as well as codes: bus counts of 0, conversions for an
    // unknown ID that hand back their input 0.25, and a normalized value of 0.
    const Call calls[] = {
        {"getFactoryInfo(null)", [&] { return factory->getFactoryInfo(nullptr); }, kInvalidArgument},
        {"getClassInfo(-1)", [&] { return factory->getClassInfo(-1, &classInfo); }, kInvalidArgument},
        {"getClassInfo(1)", [&] { return factory->getClassInfo(1, &classInfo); }, kInvalidArgument},
        {"getClassInfo(0, null)", [&] { return factory->getClassInfo(0, nullptr); }, kInvalidArgument},
        {"getClassInfo2(-1)", [&] { return factory2->getClassInfo2(-1, &classInfo2); }, kInvalidArgument},
        {"getClassInfo2(1)", [&] { return factory2->getClassInfo2(1, &classInfo2); }, kInvalidArgument},
        {"getClassInfo2(0, null)", [&] { return factory2->getClassInfo2(0, nullptr); }, kInvalidArgument},
        {"getClassInfoUnicode(-1)", [&] { return factory3->getClassInfoUnicode(-1, &classInfoW); }, kInvalidArgument},
        {"getClassInfoUnicode(1)", [&] { return factory3->getClassInfoUnicode(1, &classInfoW); }, kInvalidArgument},
        {"getClassInfoUnicode(0, null)", [&] { return factory3->getClassInfoUnicode(0, nullptr); }, kInvalidArgument},
        {"createInstance(null class)", [&] { return factory->createInstance(nullptr, IComponent::iid.toTUID(), &obj); },
         kInvalidArgument},
        {"createInstance(null interface)", [&] { return factory->createInstance(classInfo.cid, nullptr, &obj); },
         kInvalidArgument},
        {"createInstance(null result)",
         [&] { return factory->createInstance(classInfo.cid, IComponent::iid.toTUID(), nullptr); }, kInvalidArgument},
        {"createInstance(unknown class)",
         [&] { return factory->createInstance(unknownId, IComponent::iid.toTUID(), &obj); }, kNoInterface},
        {"createInstance(unknown interface)", [&] { return factory->createInstance(classInfo.cid, unknownId, &obj); },
         kNoInterface},
        {"factory queryInterface(unknown)", [&] { return factory->queryInterface(unknownId, &obj); }, kNoInterface},
        {"factory queryInterface(null result)",
         [&] { return factory->queryInterface(IPluginFactory::iid.toTUID(), nullptr); }, kInvalidArgument},
        {"factory queryInterface(null interface)", [&] { return factory->queryInterface(nullptr, &obj); },
         kInvalidArgument},

        {"queryInterface(unknown)", [&] { return component->queryInterface(unknownId, &obj); }, kNoInterface},
        {"queryInterface(null result)", [&] { return component->queryInterface(IComponent::iid.toTUID(), nullptr); },
         kInvalidArgument},
        {"queryInterface(null interface)", [&] { return component->queryInterface(nullptr, &obj); }, kInvalidArgument},
        {"initialize again", [&] { return component->initialize(&instance.context); }, kResultFalse},
        {"getBusCount(audio, direction 2)", [&] { return component->getBusCount(kAudio, 2); }, 0},
        {"getBusCount(media 2, input)", [&] { return component->getBusCount(2, kInput); }, 0},
        {"getBusCount(media -1, output)", [&] { return component->getBusCount(-1, kOutput); }, 0},
        {"getBusInfo(audio, input, -1)", [&] { return component->getBusInfo(kAudio, kInput, -1, bus); },
         kInvalidArgument},
        {"getBusInfo(audio, output, 1)", [&] { return component->getBusInfo(kAudio, kOutput, 1, bus); },
         kInvalidArgument},
        {"getBusInfo(audio, direction 2, 0)", [&] { return component->getBusInfo(kAudio, 2, 0, bus); },
         kInvalidArgument},
        {"getBusInfo(event, input, 0)", [&] { return component->getBusInfo(kEvent, kInput, 0, bus); },
         kInvalidArgument},
        {"getBusInfo(media 5, input, 0)", [&] { return component->getBusInfo(5, kInput, 0, bus); }, kInvalidArgument},
        {"activateBus(audio, input, 1)", [&] { return component->activateBus(kAudio, kInput, 1, true); },
         kInvalidArgument},
        {"activateBus(audio, direction -1, 0)", [&] { return component->activateBus(kAudio, -1, 0, true); },
         kInvalidArgument},
        {"activateBus(event, output, 0)", [&] { return component->activateBus(kEvent, kOutput, 0, true); },
         kInvalidArgument},
        {"getRoutingInfo(media 99)", [&] { return component->getRoutingInfo(in, out); }, kNotImplemented},
        {"setState(null)", [&] { return component->setState(nullptr); }, kInvalidArgument},
        {"getState(null)", [&] { return component->getState(nullptr); }, kInvalidArgument},
        {"setIoMode(99)", [&] { return component->setIoMode(99); }, kNotImplemented},
        {"getBusArrangement(input, 1)", [&] { return processor->getBusArrangement(kInput, 1, arrangement); },
         kInvalidArgument},
        {"getBusArrangement(direction 2, 0)", [&] { return processor->getBusArrangement(2, 0, arrangement); },
         kInvalidArgument},
        {"setBusArrangements(null, 1, null, 1)", [&] { return processor->setBusArrangements(nullptr, 1, nullptr, 1); },
         kResultFalse},
        {"setBusArrangements(-1 inputs)",
         [&] { return processor->setBusArrangements(&arrangement, -1, &arrangement, 1); }, kResultFalse},
        {"canProcessSampleSize(2)", [&] { return processor->canProcessSampleSize(2); }, kResultFalse},
        {"setupProcessing(sample size 2)", [&] { return processor->setupProcessing(badSize); }, kResultFalse},
        {"process(no input buffers)",
         [&] {
             // Works on a copy so block.data keeps its inputs for later calls; with no input
             // buffers the call must return kResultFalse.
             ProcessData data = block.data;
             data.inputs = nullptr;
             return processor->process(data);
         },
         kResultFalse},
        {"process(null channel pointers)",
         [&] {
             // Copies the input bus and clears its 64-bit channel pointers, the set the instance
             // uses after being prepared with kSample64; that must be an invalid argument.
             ProcessData data = block.data;
             AudioBusBuffers input = *data.inputs;
             input.channelBuffers64 = nullptr;
             data.inputs = &input;
             return processor->process(data);
         },
         kInvalidArgument},

        {"setComponentState(null)", [&] { return controller->setComponentState(nullptr); }, kInvalidArgument},
        {"controller setState(null)", [&] { return controller->setState(nullptr); }, kNotImplemented},
        {"controller getState(null)", [&] { return controller->getState(nullptr); }, kNotImplemented},
        {"getParameterInfo(-1)", [&] { return controller->getParameterInfo(-1, parameter); }, kResultFalse},
        {"getParameterInfo(10)", [&] { return controller->getParameterInfo(10, parameter); }, kResultFalse},
        {"getParameterInfo(INT_MIN)", [&] { return controller->getParameterInfo(INT_MIN, parameter); }, kResultFalse},
        {"getParameterInfo(INT_MAX)", [&] { return controller->getParameterInfo(INT_MAX, parameter); }, kResultFalse},
        {"getParamStringByValue(99)", [&] { return controller->getParamStringByValue(99, 0.5, text); }, kResultFalse},
        {"getParamStringByValue(0, null)", [&] { return controller->getParamStringByValue(0, 0.5, nullptr); },
         kInvalidArgument},
        {"getParamStringByValue(bypass, null)",
         [&] { return controller->getParamStringByValue(0x62706173, 0.5, nullptr); }, kInvalidArgument},
        {"getParamValueByString(99)",
         [&] { return controller->getParamValueByString(99, reinterpret_cast<TChar*>(five.data()), value); },
         kResultFalse},
        {"getParamValueByString(0, null)", [&] { return controller->getParamValueByString(0, nullptr, value); },
         kInvalidArgument},
        {"normalizedParamToPlain(99)", [&] { return controller->normalizedParamToPlain(99, 0.25); }, 0.25},
        {"plainParamToNormalized(99)", [&] { return controller->plainParamToNormalized(99, 0.25); }, 0.25},
        {"getParamNormalized(99)", [&] { return controller->getParamNormalized(99); }, 0},
        {"setParamNormalized(99)", [&] { return controller->setParamNormalized(99, 0.5); }, kResultFalse},
        {"createView(null)", [&] { return controller->createView(nullptr) != nullptr; }, 0},
        {"createView(\"\")", [&] { return controller->createView("") != nullptr; }, 0},
        {"openHelp", [&] { return controller2->openHelp(false); }, kResultFalse},
        {"openAboutBox", [&] { return controller2->openAboutBox(false); }, kResultFalse},

        {"getUnitInfo(-1)", [&] { return units->getUnitInfo(-1, unit); }, kResultFalse},
        {"getUnitInfo(1)", [&] { return units->getUnitInfo(1, unit); }, kResultFalse},
        {"getUnitInfo(INT_MAX)", [&] { return units->getUnitInfo(INT_MAX, unit); }, kResultFalse},
        {"getProgramListInfo(0)", [&] { return units->getProgramListInfo(0, programList); }, kResultFalse},
        {"getProgramListInfo(-1)", [&] { return units->getProgramListInfo(-1, programList); }, kResultFalse},
        {"getProgramName(no list, 0)", [&] { return units->getProgramName(kNoProgramListId, 0, text); }, kResultFalse},
        {"getProgramInfo(0, -1, null)", [&] { return units->getProgramInfo(0, -1, nullptr, text); }, kResultFalse},
        {"hasProgramPitchNames(0, 0)", [&] { return units->hasProgramPitchNames(0, 0); }, kResultFalse},
        {"getProgramPitchName(0, 0, 60)", [&] { return units->getProgramPitchName(0, 0, 60, text); }, kResultFalse},
        {"getUnitByBus(audio, input, 5)", [&] { return units->getUnitByBus(kAudio, kInput, 5, 0, unitId); },
         kResultFalse},
        {"setUnitProgramData(0, 0, null)", [&] { return units->setUnitProgramData(0, 0, nullptr); }, kResultFalse},
    };
    // Catches anything thrown, so a throwing call fails under its own name and the remaining calls
    // still run.
    auto check = [](const Call& c) {
        try {
            EXPECT_EQ(c.call(), c.expected) << c.name;
        } catch (...) {
            ADD_FAILURE() << c.name << " threw";
        }
    };
    for (const Call& c : calls)
        check(c);

#if defined(_WIN32)
    // Only on Windows is an editor view created here and its calls checked.
    Owned<IPlugView> view(controller->createView("editor"));
    ASSERT_NE(view, nullptr);
    // The view must also support content scaling, which the last three calls exercise.
    Owned<IPlugViewContentScaleSupport> scaling(query<IPlugViewContentScaleSupport>(view.get()));
    ASSERT_NE(scaling, nullptr);
    int parent = 0; // never used: every call below is refused before it would be
    // empty is zero wide and 764 tall; widest runs from INT_MIN to INT_MAX, so its width does not
    // fit in an int32.
    ViewRect empty(0, 0, 0, 764), huge(0, 0, 100000, 100000), widest(INT_MIN, 0, INT_MAX, 764);
    // Among these, removing a view never attached and setFrame(null) are accepted, while wrong
    // platforms, bad sizes and NaN, 0 or 1000 as a scale factor are refused.
    const Call viewCalls[] = {
        {"view queryInterface(unknown)", [&] { return view->queryInterface(unknownId, &obj); }, kNoInterface},
        {"view queryInterface(null result)", [&] { return view->queryInterface(IPlugView::iid, nullptr); },
         kInvalidArgument},
        {"isPlatformTypeSupported(null)", [&] { return view->isPlatformTypeSupported(nullptr); }, kResultFalse},
        {"isPlatformTypeSupported(X11)", [&] { return view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID); },
         kResultFalse},
        {"attached(null, HWND)", [&] { return view->attached(nullptr, kPlatformTypeHWND); }, kResultFalse},
        {"attached(window, null)", [&] { return view->attached(&parent, nullptr); }, kResultFalse},
        {"attached(window, NSView)", [&] { return view->attached(&parent, kPlatformTypeNSView); }, kResultFalse},
        {"removed() unattached", [&] { return view->removed(); }, kResultOk},
        {"getSize(null)", [&] { return view->getSize(nullptr); }, kInvalidArgument},
        {"onSize(null)", [&] { return view->onSize(nullptr); }, kInvalidArgument},
        {"onSize(empty)", [&] { return view->onSize(&empty); }, kInvalidArgument},
        {"onSize(100000 x 100000)", [&] { return view->onSize(&huge); }, kResultFalse},
        {"onSize(INT_MIN to INT_MAX)", [&] { return view->onSize(&widest); }, kResultFalse},
        {"checkSizeConstraint(null)", [&] { return view->checkSizeConstraint(nullptr); }, kInvalidArgument},
        {"onWheel(NaN)", [&] { return view->onWheel(std::numeric_limits<float>::quiet_NaN()); }, kResultFalse},
        {"onKeyDown(0)", [&] { return view->onKeyDown(0, 0, 0); }, kResultFalse},
        {"onKeyUp(0)", [&] { return view->onKeyUp(0, 0, 0); }, kResultFalse},
        {"onFocus", [&] { return view->onFocus(true); }, kResultFalse},
        {"setFrame(null)", [&] { return view->setFrame(nullptr); }, kResultTrue},
        {"setContentScaleFactor(NaN)",
         [&] { return scaling->setContentScaleFactor(std::numeric_limits<float>::quiet_NaN()); }, kInvalidArgument},
        {"setContentScaleFactor(0)", [&] { return scaling->setContentScaleFactor(0); }, kInvalidArgument},
        {"setContentScaleFactor(1000)", [&] { return scaling->setContentScaleFactor(1000); }, kInvalidArgument},
    };
    for (const Call& c : viewCalls)
        check(c);
    // After every refused resize the view keeps its 520 by 764 size.
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 520);
    EXPECT_EQ(size.getHeight(), 764);
#endif

    // No refused call may change the saved state: its bytes must match the earlier snapshot
    // exactly.
    ByteStream after;
    ASSERT_EQ(component->getState(&after), kResultOk);
    EXPECT_EQ(after.bytes, before.bytes);
    // A 64-sample sine through the same block shows the instance still processes and gives finite
    // output.
    for (int i = 0; i < 64; ++i)
        block.in[0][i] = block.in[1][i] = 0.5 * std::sin(0.1 * i);
    ASSERT_EQ(processor->process(block.data), kResultOk);
    for (int c = 0; c < 2; ++c)
        for (double sample : block.out[c])
            EXPECT_TRUE(std::isfinite(sample));
}

} // namespace
