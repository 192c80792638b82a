#include "render.h"

#include "audio_file.h"
#include "plugin_instance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace norvel::render {
namespace {

class Levels {
public:
    void add(const double* samples, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            peak_ = std::max(peak_, std::fabs(samples[i]));
            sumOfSquares_ += samples[i] * samples[i];
        }
        count_ += count;
    }
    double peak() const { return peak_; }
    double rms() const { return count_ ? std::sqrt(sumOfSquares_ / static_cast<double>(count_)) : 0.0; }

private:
    double peak_ = 0;
    double sumOfSquares_ = 0;
    std::size_t count_ = 0;
};

// A bar on stderr, only on a terminal and only for sources long enough to wait for.
class Progress {
public:
    Progress(sf_count_t total, int sampleRate)
        : total_(total), shown_(isatty(STDERR_FILENO) && total > kMinimumSeconds * sampleRate) {}
    ~Progress() {
        if (drawn_)
            std::fprintf(stderr, "\r%*s\r", kBarWidth + 7, "");
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(sf_count_t done) {
        if (!shown_)
            return;
        const int percent = static_cast<int>(std::min<sf_count_t>(100, done * 100 / total_));
        if (percent == percent_)
            return;
        percent_ = percent;
        const int filled = percent * kBarWidth / 100;
        std::fprintf(stderr, "\r[%s%*s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     kBarWidth - filled, "", percent);
        std::fflush(stderr);
        drawn_ = true;
    }

private:
    static constexpr int kMinimumSeconds = 5;
    static constexpr int kBarWidth = 40;
    const sf_count_t total_;
    const bool shown_;
    bool drawn_ = false;
    int percent_ = -1;
};

// Returns the number of frames rendered.
template <typename Sample>
sf_count_t runBlocks(AudioSource& source, PluginInstance& plugin, AudioWriter& writer, int blockSize, Levels& in,
                     Levels& out) {
    const int channels = source.channels();
    const auto block = static_cast<std::size_t>(blockSize);
    std::vector<double> interleaved(block * static_cast<std::size_t>(channels));
    std::vector<std::vector<Sample>> input(channels, std::vector<Sample>(block));
    std::vector<std::vector<Sample>> output(channels, std::vector<Sample>(block));
    std::vector<Sample*> inputChannels, outputChannels;
    for (int c = 0; c < channels; ++c) {
        inputChannels.push_back(input[c].data());
        outputChannels.push_back(output[c].data());
    }

    Progress progress(source.frames(), source.sampleRate());
    sf_count_t done = 0;
    while (const sf_count_t frames = source.read(interleaved.data(), blockSize)) {
        const auto samples = static_cast<std::size_t>(frames * channels);
        in.add(interleaved.data(), samples);
        for (std::size_t i = 0; i < samples; ++i)
            input[i % channels][i / channels] = static_cast<Sample>(interleaved[i]);
        plugin.process(inputChannels.data(), outputChannels.data(), channels, static_cast<Steinberg::int32>(frames));
        for (std::size_t i = 0; i < samples; ++i)
            interleaved[i] = output[i % channels][i / channels];
        out.add(interleaved.data(), samples);
        writer.write(interleaved.data(), frames);
        progress.update(done += frames);
    }
    return done;
}

std::string decibels(double level) {
    if (level <= 0.0)
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    return text;
}

} // namespace

RenderReport render(AudioSource& source, PluginInstance& plugin, AudioWriter& writer, int blockSize) {
    plugin.prepare(source.channels(), source.sampleRate(), blockSize);
    Levels in, out;
    const auto start = std::chrono::steady_clock::now();
    const sf_count_t frames = plugin.uses64BitSamples() ? runBlocks<double>(source, plugin, writer, blockSize, in, out)
                                                        : runBlocks<float>(source, plugin, writer, blockSize, in, out);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    RenderReport report;
    report.seconds = static_cast<double>(frames) / source.sampleRate();
    report.elapsedSeconds = elapsed.count();
    report.sampleRate = source.sampleRate();
    report.channels = source.channels();
    report.inputPeak = in.peak();
    report.inputRms = in.rms();
    report.outputPeak = out.peak();
    report.outputRms = out.rms();
    return report;
}

std::string summary(const RenderReport& report) {
    char speed[48] = "";
    if (report.seconds > 0 && report.elapsedSeconds > 0)
        std::snprintf(speed, sizeof speed, "; %.0fx real time", report.seconds / report.elapsedSeconds);
    char line[256];
    std::snprintf(line, sizeof line, "%.2f s at %d Hz %s: in peak %s, RMS %s; out peak %s, RMS %s%s", report.seconds,
                  report.sampleRate, report.channels == 1 ? "mono" : "stereo", decibels(report.inputPeak).c_str(),
                  decibels(report.inputRms).c_str(), decibels(report.outputPeak).c_str(),
                  decibels(report.outputRms).c_str(), speed);
    return line;
}

} // namespace norvel::render
