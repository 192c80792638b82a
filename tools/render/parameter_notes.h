#pragma once
// What each parameter does to the sound, in one line for --help and --list. Everything else about a
// parameter (name, range, units, texts) comes from the plug-in at run time.

#include <string>

namespace norvel::render {

// The note for a parameter title; empty for a title this tool does not know.
const char* parameterNote(const std::string& title);

// The caption of the parameter's control in the editor ("DRIVE" for Slay); empty when it has none.
const char* parameterCaption(const std::string& title);

} // namespace norvel::render
