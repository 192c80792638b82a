#pragma once
// Streams audio through the plug-in block by block and measures what went in and what came out.

#include <string>

namespace norvel::render {

class AudioSource;
class AudioWriter;
class PluginInstance;

struct RenderReport {
    double seconds = 0;        // audio rendered
    double elapsedSeconds = 0; // wall-clock time it took
    int sampleRate = 0;
    int channels = 0;
    double inputPeak = 0, inputRms = 0, outputPeak = 0, outputRms = 0; // linear, over all channels
};

// Sets the plug-in up for the source and runs every frame through it into the writer, in blocks of
// `blockSize` frames (the last one shorter). Shows a progress bar on a terminal for longer sources.
RenderReport render(AudioSource& source, PluginInstance& plugin, AudioWriter& writer, int blockSize);

// One line: duration, peak and RMS in and out in dBFS, real-time factor.
std::string summary(const RenderReport& report);

} // namespace norvel::render
