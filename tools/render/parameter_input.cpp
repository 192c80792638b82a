#include "parameter_input.h"

#include "failure.h"
#include "parameter_notes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace norvel::render {

using Parameter = Plugin::Parameter;

namespace {

// Case ignored, as the C locale (which this tool never leaves) folds it.
bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A number at the start of a text ("36.0", "-1.7 dB", "+3"), if there is one.
std::optional<double> leadingNumber(const std::string& text) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    double number = 0;
    const auto [next, error] = std::from_chars(first, text.data() + text.size(), number);
    if (error != std::errc() || next == first || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// "GR" for "Gain Reduction": a name of several words also answers to its initials.
std::string initials(const std::string& text) {
    std::string letters;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && (i == 0 || text[i - 1] == ' '))
            letters += text[i];
    return letters.size() > 1 ? letters : std::string();
}

// The words a switch takes, each for off and on.
struct SwitchWord {
    const char* off;
    const char* on;
};
constexpr SwitchWord kSwitchWords[] = {{"off", "on"}, {"0", "1"}, {"false", "true"}, {"no", "yes"}};

std::string quotedIfSpaced(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

} // namespace

// A parameter whose texts are names ("In", "Gain Reduction", "Out") rather than numbers: each name with the
// value that selects it, found by walking the range. Within the values that show a name, one whose plain
// value is whole is taken (what a selector in an editor sends), else the middle one.
std::vector<Choice> choicesOf(const Plugin& plugin, const Parameter& parameter) {
    constexpr int kSteps = 200;
    auto textAt = [&](double value) { return plugin.valueText(parameter, value); };
    const std::string first = textAt(0.0);
    if (parameter.isSwitch() || first.empty() || leadingNumber(first))
        return {};
    std::vector<Choice> choices;
    int runStart = 0;
    double whole = -1; // the first value of the run whose plain value is whole, if any
    auto closeRun = [&](int runEnd) { choices.back().value = whole >= 0 ? whole : (runStart + runEnd) / 2.0 / kSteps; };
    for (int step = 0; step <= kSteps; ++step) {
        const double value = static_cast<double>(step) / kSteps;
        const std::string text = textAt(value);
        if (choices.empty() || text != choices.back().text) {
            if (!choices.empty())
                closeRun(step - 1);
            choices.push_back({text, value});
            runStart = step;
            whole = -1;
        }
        const double plain = plugin.plainValue(parameter, value);
        if (whole < 0 && plain == std::round(plain))
            whole = value;
    }
    closeRun(kSteps);
    return choices;
}

std::string rangeText(const Plugin& plugin, const Parameter& parameter) {
    if (parameter.isSwitch())
        return "off, on";
    if (const std::vector<Choice> choices = choicesOf(plugin, parameter); !choices.empty()) {
        std::string names;
        for (const Choice& choice : choices) {
            const std::string shortName = initials(choice.text);
            names +=
                (names.empty() ? "" : ", ") + (shortName.empty() ? choice.text : shortName + " (" + choice.text + ")");
        }
        return names;
    }
    const std::string low = plugin.valueText(parameter, 0.0);
    const std::string high = plugin.valueText(parameter, 1.0);
    if (low.empty() || high.empty())
        return "@0 to @1";
    // "0.0 to 36.0 dB" rather than "0.0 dB to 36.0 dB".
    const std::string lowNumber = !parameter.units.empty() && low.size() > parameter.units.size() + 1
                                      ? low.substr(0, low.size() - parameter.units.size() - 1)
                                      : low;
    return lowNumber + " to " + high;
}

namespace {

// By title, or by the caption the editor shows ("DRIVE" for Slay).
const Parameter* find(const Plugin& plugin, const std::string& name) {
    for (const Parameter& parameter : plugin.parameters())
        if (sameName(parameter.title, name) || sameName(parameterCaption(parameter.title), name))
            return &parameter;
    return nullptr;
}

std::string parameterNames(const Plugin& plugin) {
    std::string names;
    for (const Parameter& parameter : plugin.parameters())
        names += (names.empty() ? "" : ", ") + parameter.title;
    return names;
}

std::optional<double> shownNumber(const Plugin& plugin, const Parameter& parameter, double value) {
    return leadingNumber(plugin.valueText(parameter, value));
}

// The normalized value for a user's text: a switch word, a choice by name or initials, or a text the plug-in
// reads. Notes a value the plug-in clamped, and a fraction given to a percentage.
double parseValue(const Plugin& plugin, const Parameter& parameter, const std::string& text,
                  std::optional<std::string>& warning) {
    const std::string& title = parameter.title;
    if (parameter.isSwitch()) {
        for (const SwitchWord& word : kSwitchWords) {
            if (sameName(text, word.off))
                return 0.0;
            if (sameName(text, word.on))
                return 1.0;
        }
        throw Failure(kExitUsage, title + " takes on or off (or 1/0, true/false, yes/no), not \"" + text +
                                      "\", e.g. --set " + quotedIfSpaced(title + "=on"));
    }
    if (const std::vector<Choice> choices = choicesOf(plugin, parameter); !choices.empty()) {
        for (const Choice& choice : choices)
            if (sameName(text, choice.text) || sameName(text, initials(choice.text)))
                return choice.value;
        throw Failure(kExitUsage, title + " takes " + rangeText(plugin, parameter) + ", not \"" + text +
                                      "\", e.g. --set " + quotedIfSpaced(title + "=" + choices.back().text));
    }

    auto refused = [&](const std::string& detail) {
        const std::optional<double> example = shownNumber(plugin, parameter, plugin.normalized(parameter));
        char exampleText[32] = "";
        if (example)
            std::snprintf(exampleText, sizeof exampleText, "%g", *example);
        return Failure(kExitUsage,
                       title + " takes " + rangeText(plugin, parameter) + ", not \"" + text + "\"" +
                           (example ? ", e.g. --set " + quotedIfSpaced(title + "=" + exampleText) : std::string()),
                       detail);
    };
    double value = 0;
    const Steinberg::tresult result = plugin.valueFromText(parameter, text, value);
    if (result != Steinberg::kResultOk)
        throw refused(callResult("IEditController::getParamValueByString(" + title + ")", result));

    const std::optional<double> typed = leadingNumber(text);
    const std::optional<double> low = shownNumber(plugin, parameter, 0.0), high = shownNumber(plugin, parameter, 1.0);
    if (typed && low && high && (value <= 0.0 || value >= 1.0) &&
        (*typed < std::min(*low, *high) || *typed > std::max(*low, *high)))
        warning = title + "=" + text + " is outside " + rangeText(plugin, parameter) + "; " +
                  plugin.valueText(parameter, value) + " is used";
    else if (typed && parameter.units == "%" && *typed > 0.0 && *typed < 1.0)
        warning = title + "=" + text + " is " + text + " %, not a fraction; --set " + title + "=" +
                  std::to_string(static_cast<int>(std::lround(*typed * 100))) + " gives " +
                  std::to_string(static_cast<int>(std::lround(*typed * 100))) + " %";
    return value;
}

} // namespace

std::optional<std::string> applySetting(Plugin& plugin, const Setting& setting) {
    const Parameter* parameter = find(plugin, setting.name);
    if (!parameter)
        throw Failure(kExitUsage, "--set: no parameter is called \"" + setting.name +
                                      "\"; the parameters are: " + parameterNames(plugin));
    const std::string& text = setting.text;
    std::optional<std::string> warning;
    double value = 0;
    if (!text.empty() && text[0] == '@') {
        const char* end = text.data() + text.size();
        const auto [next, error] = std::from_chars(text.data() + 1, end, value);
        if (error != std::errc() || next != end || !(value >= 0.0 && value <= 1.0))
            throw Failure(kExitUsage,
                          "--set " + parameter->title + ": \"" + text + "\" is not a normalized value from @0 to @1");
    } else {
        value = parseValue(plugin, *parameter, text, warning);
    }
    plugin.set(*parameter, value);
    return warning;
}

} // namespace norvel::render
