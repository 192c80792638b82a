# The plug-in's identity, written once. The factory (through the generated "varntesk_class_info.h"),
# the Windows version resource and the bundle's moduleinfo.json all take it from here.
set(VARNTESK_VENDOR "NORVEL")
set(VARNTESK_VENDOR_URL "")
set(VARNTESK_VENDOR_EMAIL "")
# Of Unicode, ClassesDiscardable, ComponentNonDiscardable.
set(VARNTESK_FACTORY_FLAGS Unicode)

set(VARNTESK_CLASS_NAME "Norvel VarnTesk")
# The four 32-bit words of the class ID, in order; read as big-endian bytes: "KT514CLEANROOM", 00, 01.
set(VARNTESK_CLASS_ID_WORDS 4B543531 34434C45 414E524F 4F4D0001)
set(VARNTESK_CLASS_CATEGORY "Audio Module Class")
set(VARNTESK_SUB_CATEGORIES Fx Dynamics)
set(VARNTESK_CLASS_FLAGS 0)
set(VARNTESK_CARDINALITY 2147483647)
set(VARNTESK_SDK_VERSION "VST 3.8.1")

# The module's file name without its extension: the bundle's name and moduleinfo.json's "Name".
set(VARNTESK_MODULE_NAME NorvelVarnTesk)

# Derived forms.
string(JOIN "" VARNTESK_CLASS_ID_TEXT ${VARNTESK_CLASS_ID_WORDS})
string(JOIN "|" VARNTESK_SUB_CATEGORIES_TEXT ${VARNTESK_SUB_CATEGORIES})
list(TRANSFORM VARNTESK_CLASS_ID_WORDS PREPEND "0x" OUTPUT_VARIABLE _words)
string(JOIN ", " VARNTESK_CLASS_ID_INITIALISER ${_words})
set(_flag_names)
foreach(flag IN LISTS VARNTESK_FACTORY_FLAGS)
    list(APPEND _flag_names "Steinberg::PFactoryInfo::k${flag}")
endforeach()
string(JOIN " | " VARNTESK_FACTORY_FLAGS_EXPRESSION ${_flag_names})

configure_file(${CMAKE_CURRENT_LIST_DIR}/class_info.h.in ${PROJECT_BINARY_DIR}/generated/varntesk_class_info.h @ONLY)
add_library(varntesk_class_info INTERFACE)
target_link_libraries(varntesk_class_info INTERFACE varntesk_version)
