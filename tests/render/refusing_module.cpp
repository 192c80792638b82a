// A module whose entry point fails: the one way to see how the tool reports a plug-in that fails a call it
// should not fail.

extern "C" {
__attribute__((visibility("default"))) bool ModuleEntry(void*) {
    return false;
}
__attribute__((visibility("default"))) bool ModuleExit() {
    return true;
}
__attribute__((visibility("default"))) void* GetPluginFactory() {
    return nullptr;
}
}
