/*
 * Turns a finished render and the plug-in's current parameters into what the user reads: a
 * one-line text summary, a list of applied settings, or single-line JSON objects. Levels come in
 * as linear values and are shown in dBFS, with silence given as "-inf dBFS" in text and null in
 * JSON. The JSON is built with nlohmann's ordered_json, so keys appear in the order they are
 * written here. Every JSON result goes through `text`, which keeps it valid even when file names
 * hold bytes that are not UTF-8.
 */
#include "report.h"

#include "command_line.h"
#include "parameter_input.h"
#include "parameter_notes.h"
#include "plugin.h"
#include "render.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace norvel::render {
namespace {

using Json = nlohmann::ordered_json;

// A level in dBFS to three decimals; null for silence.
Json decibels(double level) {
    // Rounded to thousandths through an integer step. For example, 0.5 gives 20000·log10(0.5) =
    // -6020.6, which rounds to -6021 and ends as -6.021. Zero or negative levels would have no
    // logarithm, so they become null.
    return level > 0.0 ? Json(std::round(20000.0 * std::log10(level)) / 1000.0) : Json(nullptr);
}

// File names need not be UTF-8: bytes that are not come out as U+FFFD, so the output stays valid JSON.
std::string text(const Json& json) {
    // An indent of -1 gives a single line. With ensure_ascii off, valid non-ASCII text stays as
    // raw UTF-8.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string dbfsText(double level) {
    // Catches zero, where log10 would give -inf, and any negative input.
    if (level <= 0.0)
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    return text;
}

std::string appliedSettings(const Plugin& plugin) {
    std::string line;
    for (const auto& parameter : plugin.parameters())
        if (!parameter.isProgramChange())
            line += (line.empty() ? "" : " \u00b7 ") + parameter.title + " " + plugin.valueText(parameter);
    return line;
}

std::string summaryLine(const RenderReport& report) {
    char speed[48] = "";
    // The speed is omitted when either time is zero, so there is no division by zero. `speed`
    // starts empty, so the final %s then adds nothing.
    if (report.seconds > 0 && report.elapsedSeconds > 0)
        std::snprintf(speed, sizeof speed, "; %.0fx real time", report.seconds / report.elapsedSeconds);
    char line[256];
    // Any channel count other than 1 is labelled stereo.
    std::snprintf(line, sizeof line, "%.2f s at %d Hz %s: in peak %s, RMS %s; out peak %s, RMS %s%s", report.seconds,
                  report.sampleRate, report.channels == 1 ? "mono" : "stereo", dbfsText(report.inputPeak).c_str(),
                  dbfsText(report.inputRms).c_str(), dbfsText(report.outputPeak).c_str(),
                  dbfsText(report.outputRms).c_str(), speed);
    return line;
}

std::string summaryJson(const Job& job, const Plugin& plugin, const RenderReport& report, std::int64_t missingFrames) {
    Json settings = Json::object();
    for (const auto& parameter : plugin.parameters())
        if (!parameter.isProgramChange())
            settings[parameter.title] = {{"text", plugin.valueText(parameter)},
                                         {"normalized", plugin.normalized(parameter)}};
    const double speed = report.elapsedSeconds > 0 ? report.seconds / report.elapsedSeconds : 0.0;
    // realTimeFactor is rounded to one decimal: 190.37 → 1903.7 → 1904 → 190.4. An empty input
    // name becomes null.
    return text({{"input", job.input.empty() ? Json(nullptr) : Json(job.input)},
                 {"output", job.output},
                 {"seconds", report.seconds},
                 {"sampleRate", report.sampleRate},
                 {"channels", report.channels},
                 {"prerollFrames", report.prerollFrames},
                 {"settings", settings},
                 {"in",
                  {{"peakDbfs", decibels(report.inputPeak)},
                   {"rmsDbfs", decibels(report.inputRms)},
                   {"nonFiniteSamples", report.nonFiniteSamples},
                   {"missingFrames", missingFrames}}},
                 {"out",
                  {{"peakDbfs", decibels(report.outputPeak)},
                   {"rmsDbfs", decibels(report.outputRms)},
                   {"clippedSamples", report.clippedSamples},
                   {"dithered", report.dithered}}},
                 {"realTimeFactor", std::round(speed * 10) / 10}});
}

std::string parametersJson(const Plugin& plugin) {
    Json list = Json::array();
    // Unlike the two functions above, this list includes program-change parameters.
    for (const auto& parameter : plugin.parameters())
        list.push_back({{"name", parameter.title},
                        {"text", plugin.valueText(parameter)},
                        {"normalized", plugin.normalized(parameter)},
                        {"range", rangeText(plugin, parameter)},
                        {"note", parameterNote(parameter.title)}});
    return text(list);
}

} // namespace norvel::render
