#pragma once
// The plug-in's editor view: a Win32 window on Windows, an X11 window on Linux.

#include "plugin/editor_connection.h"

#include "pluginterfaces/gui/iplugview.h"

namespace kt514::vst3 {

// A new editor view for the plug-in instance, with one reference for the caller; null for a null
// connection. It is the module's ViewFactory.
Steinberg::IPlugView* createEditor(EditorConnection* connection);

} // namespace kt514::vst3
