#pragma once
// How a user's words become parameter values: switch words (on/off, 1/0, true/false, yes/no), the names a
// choice parameter shows ("Out", "GR" for "Gain Reduction"), numbers as the plug-in reads them, and
// normalized values (@0.8). Everything comes from the plug-in's texts at run time.

#include "command_line.h"
#include "plugin.h"

#include <optional>
#include <string>
#include <vector>

namespace norvel::render {

// A value that a choice parameter shows by name, with the normalized value that selects it.
struct Choice {
    std::string text;
    double value;
};

// The names of a parameter whose texts are names rather than numbers; empty for any other.
std::vector<Choice> choicesOf(const Plugin& plugin, const Plugin::Parameter& parameter);

// What the parameter takes: "0.0 to 36.0 dB", "off, on", "In, GR (Gain Reduction), Out".
std::string rangeText(const Plugin& plugin, const Plugin::Parameter& parameter);

// Sets the parameter that `setting` names (ignoring case). Throws Failure(kExitUsage) for an unknown name
// or a value the parameter does not take, saying what it takes with an example. Returns a warning when
// the plug-in clamped the value, or a fraction was given to a percentage.
std::optional<std::string> applySetting(Plugin& plugin, const Setting& setting);

} // namespace norvel::render
