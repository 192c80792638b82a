/*
 * Keeps the module's class factory: registered classes live in a vector in registration order,
 * each with its info, create function and context. The host reads them by index or creates one by
 * class ID. The destructor clears the global factory pointer only when it points at this object,
 * so another factory that replaced it stays reachable. Every entry point checks its pointers and
 * its index before it touches the list.
 */
#include "sdk/plugin_factory.h"

#include <new>

Steinberg::CPluginFactory* gPluginFactory = nullptr;

namespace Steinberg {

CPluginFactory::CPluginFactory(const PFactoryInfo& info)
    : factoryInfo(info){FUNKNOWN_CTOR}

      CPluginFactory::~CPluginFactory() {
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
    FUNKNOWN_DTOR
}

IMPLEMENT_REFCOUNT(CPluginFactory)

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!iid || !obj)
        return kInvalidArgument;
    // Each matching QUERY_INTERFACE adds a reference and returns at once; FUnknown is answered
    // through IPluginFactory, so a single base pointer serves every query.
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory)
    *obj = nullptr;
    return kNoInterface;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction createFunc, void* context) {
    if (!info || !createFunc)
        return false;
    try {
        // The info is copied, so the caller's PClassInfo2 need not outlive the call; a failed
        // allocation leaves the list as it was and reports false.
        classes.push_back({*info, createFunc, context});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const {
    for (const ClassEntry& entry : classes)
        if (FUnknownPrivate::iidEqual(entry.info.cid, cid.toTUID()))
            return true;
    return false;
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt(int32 index) const {
    // An index one past the end is refused like a negative one; for two classes, index 2 gives
    // null.
    if (index < 0 || index >= static_cast<int32>(classes.size()))
        return nullptr;
    return &classes[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() {
    return static_cast<int32>(classes.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    const ClassEntry* entry = entryAt(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = PClassInfo(entry->info.cid, entry->info.cardinality, entry->info.category, entry->info.name);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const ClassEntry* entry = entryAt(index);
    if (!info || !entry)
        return kInvalidArgument;
    *info = entry->info;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const ClassEntry* entry = entryAt(index);
    if (!info || !entry)
        return kInvalidArgument;
    // fromAscii fills the wide-character form from the stored ASCII info.
    info->fromAscii(entry->info);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (const ClassEntry& entry : classes) {
        // Classes are searched in registration order, and the first one with the matching ID is
        // the one created; an ID that matches none ends with kNoInterface.
        if (!FUnknownPrivate::iidEqual(entry.info.cid, cid))
            continue;
        FUnknown* instance = nullptr;
        try {
            instance = entry.createFunc(entry.context);
        } catch (const std::bad_alloc&) {
            // Construction failed part-way; nothing of it is left, and the host keeps running.
        }
        if (!instance)
            return kOutOfMemory;
        // The caller gets its own reference through the interface asked for; ours goes.
        tresult result = instance->queryInterface(iid, obj);
        instance->release();
        // Any failure of the query is reported as kNoInterface, whatever code queryInterface
        // itself returned.
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown*) {
    return kNotImplemented;
}

} // namespace Steinberg
