// Module export: the class factory with the one plug-in class.

#include "plugin/component.h"
#include "sdk/plugin_factory.h"
#include "varntesk_version.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo("NORVEL", "", "", PFactoryInfo::kUnicode);
    gPluginFactory = new CPluginFactory(factoryInfo);

    static const PClassInfo2 componentClass(kt514::vst3::kComponentUID.toTUID(), PClassInfo::kManyInstances,
                                            kVstAudioEffectClass, "Norvel VarnTesk", 0, "Fx|Dynamics", "",
                                            VARNTESK_VERSION_STRING, "VST 3.8.1");
    gPluginFactory->registerClass(&componentClass, kt514::vst3::Component::createInstance);
    return gPluginFactory;
}
