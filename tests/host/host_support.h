/*
 * Loads the module once per process and gives each test a factory from it, then reaches a plug-in
 * only through queried interfaces. query returns an interface pointer carrying the reference
 * queryInterface added, and Owned gives that reference back through Releaser when the pointer goes
 * out of scope. Instance creates the factory's class 0 as an IComponent and derives processor and
 * controller from that same object; prepare has to succeed before a test processes audio, and the
 * destructor terminates the component.
 */
#pragma once
// What the host tests share: the module under test, interface helpers and a component made through the
// factory. The module and preset folder are the build tree's unless the environment names others
// (VARNTESK_MODULE_PATH, VARNTESK_PRESET_DIR), so the same tests can run on an unpacked release archive.

#include "module_loader.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace testhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

// An empty variable counts as unset, so the build-time default applies.
inline std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

inline std::string modulePath() {
    return fromEnvironment("VARNTESK_MODULE_PATH", VARNTESK_MODULE_PATH);
}

inline std::string presetDir() {
    return fromEnvironment("VARNTESK_PRESET_DIR", VARNTESK_PRESET_DIR);
}

inline Module& module() {
    // A function-local static, so the module is loaded on first use and stays loaded for every
    // later test in the process.
    static Module loaded(modulePath());
    return loaded;
}

template <typename Interface> Interface* query(FUnknown* object) {
    void* obj = nullptr;
    if (object->queryInterface(Interface::iid.toTUID(), &obj) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(obj);
}

struct Releaser {
    void operator()(FUnknown* p) const {
        if (p)
            p->release();
    }
};
template <typename T> using Owned = std::unique_ptr<T, Releaser>;

inline std::string narrow(const char16* s) {
    std::string out;
    for (; *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

// A component created through the factory and driven through its interfaces only.
class Instance {
public:
    // If creation fails the three pointers stay null, which tests check before use.
    explicit Instance(IPluginFactory* factory) {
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
        // Runs before the Owned members release their references, since members are destroyed
        // after this body.
        if (component)
            component->terminate();
    }

    // Short-circuits at the first failing step, leaving later ones undone; the component must
    // exist, and blocks of up to 512 samples are set up.
    bool prepare(double rate, int32 sampleSize) {
        SpeakerArrangement stereo = SpeakerArr::kStereo;
        ProcessSetup setup{kRealtime, sampleSize, 512, rate};
        return component->initialize(&context) == kResultOk &&
               processor->setBusArrangements(&stereo, 1, &stereo, 1) == kResultTrue &&
               processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk;
    }

    // Host context passed to initialize; it answers no interfaces, and its counts stay fixed at 1
    // because it lives inside Instance rather than being freed on release.
    struct Context : FUnknown {
        tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    } context;
    Owned<IComponent> component;
    Owned<IAudioProcessor> processor;
    Owned<IEditController> controller;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(factory, nullptr); }
    // Each test gets its own reference from module().factory(), released when the fixture is
    // destroyed; SetUp stops the test if there was none.
    Owned<IPluginFactory> factory{module().factory()};
};

} // namespace testhost
