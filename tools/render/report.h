#pragma once
// What a run tells its user: the settings applied, and for each output its levels and speed, as one line of
// text or as a JSON object.

#include <cstdint>
#include <string>

namespace norvel::render {

class Plugin;
struct Job;
struct RenderReport;

// "-6.0 dBFS" for a linear level; "-inf dBFS" for silence.
std::string dbfsText(double level);

// "Gain 30.0 dB · Body -1.7 dB · ...": every parameter that changes the sound, as the plug-in shows it.
std::string appliedSettings(const Plugin& plugin);

// "4.00 s at 48000 Hz stereo: in peak -6.0 dBFS, RMS -18.2 dBFS; out peak ...; 190x real time".
std::string summaryLine(const RenderReport& report);

// One JSON object on one line: the files, the applied settings (text and normalized value), the levels in
// dBFS (null for silence), the counts behind the warnings and the real-time factor.
std::string summaryJson(const Job& job, const Plugin& plugin, const RenderReport& report, std::int64_t missingFrames);

// --list --json: an array of the parameters, each with its name, value text, normalized value, range and note.
std::string parametersJson(const Plugin& plugin);

} // namespace norvel::render
