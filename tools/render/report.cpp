#include "report.h"

#include "command_line.h"
#include "plugin.h"
#include "render.h"

#include <cmath>
#include <cstdio>

namespace norvel::render {
namespace {

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string jsonNumber(double value, const char* format = "%.17g") {
    if (!std::isfinite(value))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string jsonDecibels(double level) {
    return level > 0.0 ? jsonNumber(20.0 * std::log10(level), "%.3f") : "null";
}

} // namespace

std::string dbfsText(double level) {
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
    if (report.seconds > 0 && report.elapsedSeconds > 0)
        std::snprintf(speed, sizeof speed, "; %.0fx real time", report.seconds / report.elapsedSeconds);
    char line[256];
    std::snprintf(line, sizeof line, "%.2f s at %d Hz %s: in peak %s, RMS %s; out peak %s, RMS %s%s", report.seconds,
                  report.sampleRate, report.channels == 1 ? "mono" : "stereo", dbfsText(report.inputPeak).c_str(),
                  dbfsText(report.inputRms).c_str(), dbfsText(report.outputPeak).c_str(),
                  dbfsText(report.outputRms).c_str(), speed);
    return line;
}

std::string summaryJson(const Job& job, const Plugin& plugin, const RenderReport& report, std::int64_t missingFrames) {
    std::string settings;
    for (const auto& parameter : plugin.parameters())
        if (!parameter.isProgramChange())
            settings += (settings.empty() ? "" : ",") + jsonString(parameter.title) +
                        ":{\"text\":" + jsonString(plugin.valueText(parameter)) +
                        ",\"normalized\":" + jsonNumber(plugin.normalized(parameter)) + "}";
    const double speed = report.elapsedSeconds > 0 ? report.seconds / report.elapsedSeconds : 0.0;
    return "{\"input\":" + (job.input.empty() ? std::string("null") : jsonString(job.input)) +
           ",\"output\":" + jsonString(job.output) + ",\"seconds\":" + jsonNumber(report.seconds) +
           ",\"sampleRate\":" + std::to_string(report.sampleRate) + ",\"channels\":" + std::to_string(report.channels) +
           ",\"prerollFrames\":" + std::to_string(report.prerollFrames) + ",\"settings\":{" + settings +
           "},\"in\":{\"peakDbfs\":" + jsonDecibels(report.inputPeak) +
           ",\"rmsDbfs\":" + jsonDecibels(report.inputRms) +
           ",\"nonFiniteSamples\":" + std::to_string(report.nonFiniteSamples) +
           ",\"missingFrames\":" + std::to_string(missingFrames) +
           "},\"out\":{\"peakDbfs\":" + jsonDecibels(report.outputPeak) +
           ",\"rmsDbfs\":" + jsonDecibels(report.outputRms) +
           ",\"clippedSamples\":" + std::to_string(report.clippedSamples) +
           ",\"dithered\":" + (report.dithered ? "true" : "false") +
           "},\"realTimeFactor\":" + jsonNumber(speed, "%.1f") + "}";
}

} // namespace norvel::render
