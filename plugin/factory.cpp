// Module export: the class factory with the one plug-in class.

#include "plugin/component.h"
#include "sdk/plugin_factory.h"
#include "varntesk_version.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <new>

using namespace Steinberg;

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo("NORVEL", "", "", PFactoryInfo::kUnicode);
    static const PClassInfo2 componentClass(kt514::vst3::kComponentUID.toTUID(), PClassInfo::kManyInstances,
                                            kVstAudioEffectClass, "Norvel VarnTesk", 0, "Fx|Dynamics", "",
                                            VARNTESK_VERSION_STRING, "VST 3.8.1");
    // Out of memory, the host gets no factory rather than an exception.
    auto* factory = new (std::nothrow) CPluginFactory(factoryInfo);
    if (!factory)
        return nullptr;
    if (!factory->registerClass(&componentClass, kt514::vst3::Component::createInstance)) {
        factory->release();
        return nullptr;
    }
    gPluginFactory = factory;
    return factory;
}
