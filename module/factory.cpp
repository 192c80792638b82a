// Module export: the class factory with the one plug-in class. Here the component gets its editor.

#include "editor/editor.h"
#include "plugin/component.h"
#include "sdk/plugin_factory.h"
#include "varntesk_class_info.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <new>

using namespace Steinberg;
namespace info = kt514::vst3::classinfo;
using kt514::vst3::Component;

namespace {

FUnknown* createComponent(void* context) {
    FUnknown* instance = Component::createInstance(context); // an IAudioProcessor
    static_cast<Component*>(static_cast<Vst::IAudioProcessor*>(instance))->setViewFactory(kt514::vst3::createEditor);
    return instance;
}

} // namespace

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
    if (!factory->registerClass(&componentClass, createComponent)) {
        factory->release();
        return nullptr;
    }
    gPluginFactory = factory;
    return factory;
}
