#pragma once
// Streams audio through the plug-in block by block and measures what went in and what came out.

#include <cstdint>

namespace norvel::render {

class AudioSource;
class AudioWriter;
class Plugin;

// Silence run through the plug-in before the audio: longer than its slowest fade or glide takes to arrive.
constexpr double kPrerollSeconds = 3.0;

struct RenderSettings {
    int blockSize = 512;
    bool preroll = true;
    bool dither = true;        // TPDF dither for integer outputs of 16 bits or fewer
    int outputFormat = 0;      // libsndfile's format bits of the output
    bool showProgress = false; // a progress line on stderr
};

struct RenderReport {
    double seconds = 0;        // audio rendered
    double elapsedSeconds = 0; // wall-clock time it took
    int sampleRate = 0;
    int channels = 0;
    std::int64_t prerollFrames = 0;
    double inputPeak = 0, inputRms = 0, outputPeak = 0, outputRms = 0; // linear, finite samples, all channels
    std::int64_t nonFiniteSamples = 0; // input samples that are NaN or infinite, rendered as silence
    std::int64_t clippedSamples = 0;   // output samples beyond full scale in an integer encoding
    bool dithered = false;
};

// Runs the prepared plug-in on `kPrerollSeconds` of silence (unless told not to), then every frame of the
// source through it into the writer. The plug-in sees blocks of `blockSize` frames (the last one of the
// preroll and of the audio shorter); files are read and written in larger pieces.
RenderReport render(AudioSource& source, Plugin& plugin, AudioWriter& writer, const RenderSettings& settings);

} // namespace norvel::render
