// Module export: the class factory with the one plug-in class.

#include "plugin/component.h"
#include "sdk/plugin_factory.h"
#include "varntesk_class_info.h"

using namespace Steinberg;
namespace info = kt514::vst3::classinfo;

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo(info::kVendor, info::kVendorUrl, info::kVendorEmail, info::kFactoryFlags);
    gPluginFactory = new CPluginFactory(factoryInfo);

    static const PClassInfo2 componentClass(kt514::vst3::kComponentUID.toTUID(), info::kCardinality, info::kCategory,
                                            info::kClassName, info::kClassFlags, info::kSubCategories, "",
                                            info::kVersion, info::kSdkVersion);
    gPluginFactory->registerClass(&componentClass, kt514::vst3::Component::createInstance);
    return gPluginFactory;
}
