#include "render.h"

#include "audio_file.h"
#include "plugin.h"
#include "quantizer.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace norvel::render {
namespace {

// Frames read and written per file call, whatever the block size.
constexpr int kFileFrames = 16384;

using Clock = std::chrono::steady_clock;

// Two samples side by side (GCC's and Clang's vector extension): the per-sample passes below in SIMD on any target.
using Two = double __attribute__((vector_size(16)));
using TwoMasks = std::int64_t __attribute__((vector_size(16)));

Two twoAt(const double* samples) {
    Two two;
    std::memcpy(&two, samples, sizeof two);
    return two;
}

Two magnitude(Two x) {
    return x < 0.0 ? -x : x;
}

// Peak, RMS and how many samples lie beyond full scale, of all samples added.
class Levels {
public:
    // Adds the samples; with `silenceNonFinite`, NaN and infinite samples are first replaced with silence, and the
    // count of them is returned. Four running sums (two pairs), so that the additions do not wait for one another.
    std::int64_t add(double* samples, std::size_t count, bool silenceNonFinite) {
        constexpr double kLargest = std::numeric_limits<double>::max();
        const TwoMasks keepAll = silenceNonFinite ? TwoMasks{} : ~TwoMasks{};
        Two peaks[2] = {{peak_, peak_}, {peak_, peak_}};
        Two sums[2] = {};
        TwoMasks beyond = {}, silenced = {};
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4)
            for (int pair = 0; pair < 2; ++pair) {
                const Two read = twoAt(samples + i + 2 * pair);
                const TwoMasks kept = (magnitude(read) <= kLargest) | keepAll;
                const Two x = kept ? read : Two{};
                if (!(kept[0] && kept[1])) // rare: most passes only read
                    std::memcpy(samples + i + 2 * pair, &x, sizeof x);
                silenced -= ~kept;
                peaks[pair] = peaks[pair] < magnitude(x) ? magnitude(x) : peaks[pair];
                sums[pair] += x * x;
                beyond -= magnitude(x) > 1.0;
            }
        double peak = std::max(std::max(peaks[0][0], peaks[0][1]), std::max(peaks[1][0], peaks[1][1]));
        double sum = sums[0][0];
        std::int64_t silencedInTail = 0;
        for (; i < count; ++i) {
            if (silenceNonFinite && !(std::fabs(samples[i]) <= kLargest)) {
                samples[i] = 0.0;
                ++silencedInTail;
            }
            peak = std::max(peak, std::fabs(samples[i]));
            sum += samples[i] * samples[i];
            beyondFullScale_ += std::fabs(samples[i]) > 1.0;
        }
        peak_ = peak;
        sumOfSquares_ += (sum + sums[0][1]) + (sums[1][0] + sums[1][1]);
        beyondFullScale_ += beyond[0] + beyond[1];
        count_ += count;
        return silenced[0] + silenced[1] + silencedInTail;
    }
    double peak() const { return peak_; }
    double rms() const { return count_ ? std::sqrt(sumOfSquares_ / static_cast<double>(count_)) : 0.0; }
    std::int64_t beyondFullScale() const { return beyondFullScale_; }

private:
    double peak_ = 0;
    double sumOfSquares_ = 0;
    std::size_t count_ = 0;
    std::int64_t beyondFullScale_ = 0;
};

std::string clockText(double seconds) {
    const long whole = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// One line on stderr, redrawn at most ten times a second: position, elapsed time and what remains.
class Progress {
public:
    Progress(bool shown, sf_count_t total, int sampleRate) : shown_(shown), total_(total), sampleRate_(sampleRate) {}
    ~Progress() {
        if (width_)
            std::fprintf(stderr, "\r%*s\r", width_, "");
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(sf_count_t done) {
        const auto now = Clock::now();
        if (!shown_ || now - drawn_ < std::chrono::milliseconds(100))
            return;
        drawn_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double position = static_cast<double>(done) / sampleRate_;
        char line[128];
        if (total_ > 0 && done > 0) {
            const double fraction = static_cast<double>(done) / static_cast<double>(total_);
            std::snprintf(line, sizeof line, "%3d%%  %s of %s  elapsed %s  ETA %s", static_cast<int>(fraction * 100),
                          clockText(position).c_str(), clockText(static_cast<double>(total_) / sampleRate_).c_str(),
                          clockText(elapsed).c_str(), clockText(elapsed / fraction - elapsed).c_str());
        } else {
            std::snprintf(line, sizeof line, "%s rendered  elapsed %s", clockText(position).c_str(),
                          clockText(elapsed).c_str());
        }
        const int length = static_cast<int>(std::string(line).size());
        std::fprintf(stderr, "\r%-*s", std::max(length, width_), line);
        std::fflush(stderr);
        width_ = std::max(length, width_);
    }

private:
    const bool shown_;
    const sf_count_t total_;
    const int sampleRate_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_ = start_;
    int width_ = 0;
};

// The floating-point modes audio hosts process in: subnormal results flushed to zero, subnormal operands read as
// zero. The plug-in gives the same bits in any mode, but in these it leaves the flushing to the CPU rather than
// doing it in software. They hold only while it runs: the tool's own arithmetic keeps the program's modes.
class HostFloatingPointModes {
public:
#if defined(__x86_64__)
    HostFloatingPointModes() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
    }
    ~HostFloatingPointModes() {
        _mm_setcsr(saved_);
    }

private:
    static constexpr unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040;
    const unsigned saved_;
#endif
};

// Interleaved frames fed to the plug-in in blocks of the chosen size, in its sample type.
template <typename Sample> class Blocks {
public:
    Blocks(Plugin& plugin, int channels, int blockSize) : plugin_(plugin), block_(channels, blockSize) {}

    // Processes `frames` interleaved frames in place.
    void process(double* interleaved, std::size_t frames) {
        if (block_.in.size() == 2)
            processFrames<2>(interleaved, frames);
        else
            processFrames<1>(interleaved, frames);
    }

private:
    // With the channel count known to the compiler, the copies between the interleaved frames and the channels
    // are SIMD code.
    template <std::size_t Channels> void processFrames(double* interleaved, std::size_t frames) {
        const auto blockSize = block_.in[0].size();
        for (std::size_t start = 0; start < frames; start += blockSize) {
            const std::size_t n = std::min(frames - start, blockSize);
            double* first = interleaved + start * Channels;
            for (std::size_t c = 0; c < Channels; ++c) {
                Sample* in = block_.in[c].data();
                for (std::size_t i = 0; i < n; ++i)
                    in[i] = static_cast<Sample>(first[i * Channels + c]);
            }
            {
                const HostFloatingPointModes modes;
                plugin_.process(block_, static_cast<Steinberg::int32>(n));
            }
            for (std::size_t c = 0; c < Channels; ++c) {
                const Sample* out = block_.out[c].data();
                for (std::size_t i = 0; i < n; ++i)
                    first[i * Channels + c] = out[i];
            }
        }
    }

    Plugin& plugin_;
    host::Block<Sample> block_;
};

template <typename Sample>
sf_count_t run(AudioSource& source, Plugin& plugin, AudioWriter& writer, const RenderSettings& settings,
               RenderReport& report, Levels& in, Levels& out) {
    const int channels = source.channels();
    // Whole blocks per file call, so that file calls never split a block.
    const int chunk = (std::max(kFileFrames, settings.blockSize) / settings.blockSize) * settings.blockSize;
    std::vector<double> interleaved(static_cast<std::size_t>(chunk) * static_cast<std::size_t>(channels));
    Blocks<Sample> blocks(plugin, channels, settings.blockSize);

    if (settings.preroll) {
        report.prerollFrames = std::llround(kPrerollSeconds * source.sampleRate());
        for (std::int64_t left = report.prerollFrames; left > 0; left -= chunk) {
            std::fill(interleaved.begin(), interleaved.end(), 0.0);
            blocks.process(interleaved.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, chunk)));
        }
    }

    const auto start = Clock::now(); // the real-time factor is the audio's, without the preroll
    const int bits = integerBits(settings.outputFormat);
    report.dithered = bits > 0 && bits <= 16 && settings.dither;
    Quantizer quantize(bits > 0 ? bits : 32, report.dithered);
    std::vector<std::int32_t> integers(bits > 0 ? interleaved.size() : 0);
    Progress progress(settings.showProgress, source.frames(), source.sampleRate());
    sf_count_t done = 0;
    while (const sf_count_t frames = source.read(interleaved.data(), chunk)) {
        const auto samples = static_cast<std::size_t>(frames * channels);
        report.nonFiniteSamples += in.add(interleaved.data(), samples, true);
        blocks.process(interleaved.data(), static_cast<std::size_t>(frames));
        out.add(interleaved.data(), samples, false);
        if (bits > 0) {
            quantize(interleaved.data(), integers.data(), samples);
            writer.write(integers.data(), frames);
        } else {
            writer.write(interleaved.data(), frames);
        }
        progress.update(done += frames);
    }
    report.clippedSamples = bits > 0 ? out.beyondFullScale() : 0;
    report.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    return done;
}

} // namespace

RenderReport render(AudioSource& source, Plugin& plugin, AudioWriter& writer, const RenderSettings& settings) {
    RenderReport report;
    report.sampleRate = source.sampleRate();
    report.channels = source.channels();
    Levels in, out;
    const sf_count_t frames = plugin.uses64BitSamples() ? run<double>(source, plugin, writer, settings, report, in, out)
                                                        : run<float>(source, plugin, writer, settings, report, in, out);
    report.seconds = static_cast<double>(frames) / source.sampleRate();
    report.inputPeak = in.peak();
    report.inputRms = in.rms();
    report.outputPeak = out.peak();
    report.outputRms = out.rms();
    return report;
}

} // namespace norvel::render
