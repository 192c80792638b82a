# The VST 3 SDK from Debian's juce-modules-source-data, compiled into static libraries.
set(VST3_SDK_ROOT "/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK"
    CACHE PATH "Root of the VST 3 SDK (pluginterfaces/, base/, public.sdk/)")
if(NOT EXISTS "${VST3_SDK_ROOT}/pluginterfaces/base/funknown.h")
    message(FATAL_ERROR "VST 3 SDK not found at ${VST3_SDK_ROOT}; run scripts/install-deps")
endif()

set(_sdk ${VST3_SDK_ROOT})
add_library(vst3sdk STATIC
    ${_sdk}/pluginterfaces/base/coreiids.cpp
    ${_sdk}/pluginterfaces/base/conststringtable.cpp
    ${_sdk}/pluginterfaces/base/funknown.cpp
    ${_sdk}/pluginterfaces/base/ustring.cpp
    ${_sdk}/base/source/baseiids.cpp
    ${_sdk}/base/source/fbuffer.cpp
    ${_sdk}/base/source/fdebug.cpp
    ${_sdk}/base/source/fobject.cpp
    ${_sdk}/base/source/fstreamer.cpp
    ${_sdk}/base/source/fstring.cpp
    ${_sdk}/base/source/updatehandler.cpp
    ${_sdk}/base/thread/source/flock.cpp
    ${_sdk}/public.sdk/source/common/memorystream.cpp
    ${_sdk}/public.sdk/source/common/pluginview.cpp
    ${_sdk}/public.sdk/source/vst/vstbus.cpp
    ${_sdk}/public.sdk/source/vst/vstcomponentbase.cpp
    ${_sdk}/public.sdk/source/vst/vsteditcontroller.cpp
    ${_sdk}/public.sdk/source/vst/vstinitiids.cpp
    ${_sdk}/public.sdk/source/vst/vstparameters.cpp
    ${_sdk}/public.sdk/source/vst/vstpresetfile.cpp
    # Interface IDs that the copy above leaves undefined.
    ${PROJECT_SOURCE_DIR}/sdk/plug_view_iids.cpp)
target_include_directories(vst3sdk SYSTEM PUBLIC ${_sdk})
# fdebug.h insists on one of DEVELOPMENT, RELEASE, _DEBUG or NDEBUG.
target_compile_definitions(vst3sdk PUBLIC RELEASE=1)
# Third-party code: keep our warning flags from drowning the build.
target_compile_options(vst3sdk PRIVATE -w)
if(WIN32)
    target_link_libraries(vst3sdk PUBLIC ole32)
endif()
