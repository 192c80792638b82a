#pragma once
// Audio files through libsndfile: WAV, AIFF and FLAC, integer or float samples, mono or stereo.

#include "audio_source.h"
#include "command_line.h"

#include <sndfile.h>

#include <optional>
#include <string>

namespace norvel::render {

class PendingFile;

class AudioReader final : public AudioSource {
public:
    // Throws Failure(kExitFile) when the file cannot be opened or holds audio we do not take.
    explicit AudioReader(const std::string& path);
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int sampleRate() const override { return info_.samplerate; }
    int channels() const override { return info_.channels; }
    sf_count_t frames() const override { return info_.frames; }
    sf_count_t read(double* interleaved, sf_count_t count) override;

    // libsndfile's container and encoding bits.
    int format() const { return info_.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK); }

private:
    std::string path_;
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

// The output's container and encoding: those of the input (for the test signal, the container that the
// extension of `outPath` names, with 24-bit samples), with the encoding that --format asks for.
// Throws Failure(kExitUsage) when OUT's extension names another container or the container cannot
// hold the encoding.
int outputFormat(std::optional<int> inputFormat, std::optional<SampleFormat> requested, const std::string& outPath,
                 int channels, int sampleRate);

class AudioWriter {
public:
    // Writes into the pending file's temporary; throws Failure(kExitFile).
    AudioWriter(PendingFile& file, int format, int channels, int sampleRate);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Integer encodings clip at full scale instead of wrapping around.
    void write(const double* interleaved, sf_count_t count);
    // Finishes the file (headers, encoder); the pending file is then ready to commit.
    void close();

private:
    [[noreturn]] void fail(const char* what) const;

    PendingFile& pending_;
    SNDFILE* file_ = nullptr;
};

} // namespace norvel::render
