// When memory runs out, the entry points that allocate answer a result code instead of throwing,
// and what failed can be tried again.

#include "component_fixture.h"
#include "sdk/plugin_factory.h"
#include "support/allocation_counter.h"

namespace kt514::vst3::test {
namespace {

TEST(OutOfMemory, FactoryAndInitializeAnswerWithResultCodes) {
    CPluginFactory factory(PFactoryInfo("NORVEL", "", "", PFactoryInfo::kUnicode));
    const PClassInfo2 info(kComponentUID.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass, "Norvel VarnTesk",
                           0, "Fx|Dynamics", "", "1.0.0", "VST 3.8.1");
    // The first registration runs with allocations working, so the factory holds one class before
    // the failing scope starts.
    ASSERT_TRUE(factory.registerClass(&info, Component::createInstance));

    void* obj = nullptr;
    tresult created = kResultOk, initialized = kResultOk;
    bool registered = true;
    {
        norvel::test::FailingAllocations outOfMemory;
        // Registering the same class again inside the scope is expected to fail and add no second
        // entry.
        registered = factory.registerClass(&info, Component::createInstance);
        created = factory.createInstance(info.cid, IComponent::iid, &obj);
    }
    EXPECT_FALSE(registered);
    EXPECT_EQ(created, kOutOfMemory);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory.countClasses(), 1);

    // Once the scope ends, the same factory and class info create an instance, so the earlier
    // failure left both usable.
    ASSERT_EQ(factory.createInstance(info.cid, IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    HostContext host;
    {
        norvel::test::FailingAllocations outOfMemory;
        initialized = component->initialize(&host);
    }
    EXPECT_EQ(initialized, kOutOfMemory);
    // Zero input buses after the failed call means initialize removes what it had built before it
    // reported failure.
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 0) << "nothing half-built stays";

    // A retry on the same object succeeds, so the failed attempt did not leave it marked as
    // initialised.
    ASSERT_EQ(component->initialize(&host), kResultOk);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(static_cast<Component*>(component)->getParameterCount(), 10);
    component->terminate();
    component->release();
}

} // namespace
} // namespace kt514::vst3::test
