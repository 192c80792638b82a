// Module export: the class factory with the one plug-in class.

#include "plugin/component.h"
#include "sdk/plugin_factory.h"
#include "varntesk_class_info.h"

#include <new>

using namespace Steinberg;
namespace info = kt514::vst3::classinfo;

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo(info::kVendor, info::kVendorUrl, info::kVendorEmail, info::kFactoryFlags);
    static const PClassInfo2 componentClass(kt514::vst3::kComponentUID.toTUID(), info::kCardinality, info::kCategory,
                                            info::kClassName, info::kClassFlags, info::kSubCategories, "",
                                            info::kVersion, info::kSdkVersion);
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
