#pragma once
// Audio files through libsndfile, mono or stereo: every format it reads, and the formats it writes as OUT's
// extension names them (WAV becomes RF64 when large).

#include "audio_source.h"
#include "command_line.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace norvel::render {

class PendingFile;
struct StreamInput;

// What a file carries besides its samples, as libsndfile reads and writes it.
struct Metadata {
    std::vector<std::pair<int, std::string>> strings; // title, artist, ... by libsndfile's SF_STR_ ids
    std::vector<SF_CUE_POINT> cues;                   // markers with their labels
    std::vector<char> broadcast;                      // the broadcast-WAV bext chunk as SF_BROADCAST_INFO; empty: none
};

class AudioReader final : public AudioSource {
public:
    // `path` "-" is standard input. Throws Failure(kExitFile) when the file cannot be opened or holds audio
    // we do not take.
    explicit AudioReader(const std::string& path);
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int sampleRate() const override { return info_.samplerate; }
    int channels() const override { return info_.channels; }
    sf_count_t frames() const override { return lengthKnown_ ? info_.frames : -1; }
    sf_count_t read(double* interleaved, sf_count_t count) override;

    // libsndfile's container and encoding bits.
    int format() const { return info_.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK); }
    // Frames that the header announces but the file does not hold (known once read to the end).
    sf_count_t missingFrames() const;
    sf_count_t deliveredFrames() const { return delivered_; }
    Metadata metadata() const;
    // Why the data ended before its end (the decoder's message), if it did.
    const std::string& breakOff() const { return breakOff_; }

private:
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<StreamInput> stream_; // FLAC, CAF or MP3 from a stream
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    bool lengthKnown_ = false; // a regular file: its header's length can be checked against its data
    sf_count_t delivered_ = 0;
    sf_count_t cutOffFrames_ = 0; // announced by a WAV or AIFF header beyond the file's end
    std::string breakOff_;
};

// The output's container and encoding.
struct OutputFormat {
    int format = 0;   // libsndfile's container and encoding bits
    std::string note; // why the encoding differs from the input's, if it does
};

// The container that OUT's extension names (any that libsndfile writes: .wav, .aiff, .flac, .ogg, .opus,
// .mp3, ...), else the input's (WAV for the test signal written to standard output); the encoding that
// --format asks for, else the input's where the container takes it (.mp3, .ogg and .opus name theirs), else 24-bit,
// else the container's first. Throws Failure(kExitUsage) for an extension of another kind, or a --format that
// the container cannot hold.
OutputFormat outputFormat(std::optional<int> inputFormat, std::optional<SampleFormat> requested,
                          const std::string& outPath, int channels, int sampleRate);

// The extensions OUT may end in, for --help.
std::string writableExtensions();

// The sample width of an integer encoding (16 for 16-bit PCM); 0 for the encodings that take float samples
// (float, mu-law, ADPCM, Vorbis, ...).
int integerBits(int format);

class AudioWriter {
public:
    // Writes into the pending file; `expectedFrames` (-1: unknown) chooses RF64 for WAV data of 4 GiB or
    // more. Throws Failure(kExitFile), also for data of unknown length that outgrows a 32-bit container.
    AudioWriter(PendingFile& file, int format, int channels, int sampleRate, sf_count_t expectedFrames);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Carries the input's metadata over, before any sample is written; returns the names of what the output
    // cannot hold (a stream's header has gone out already).
    std::vector<std::string> keep(const Metadata& metadata);
    // Float samples, for float encodings and those libsndfile encodes itself (mu-law, Vorbis, ...).
    void write(const double* interleaved, sf_count_t count);
    // Integer samples in the top bits of 32, for integer encodings: written exactly as they are.
    void write(const std::int32_t* interleaved, sf_count_t count);
    // Finishes the file (headers, encoder); the pending file is then ready to commit.
    void close();

    // Whether a container can be written to a stream front to back: WAV (its header saying the length is
    // unknown) and FLAC; AIFF readers need the real sizes.
    static bool streamable(int format);

    // libsndfile's view of a streamed output: front to back only.
    struct Stream {
        PendingFile* out;
        sf_count_t position = 0;
        sf_count_t sent = 0;
        std::string error; // what stopped the stream, if anything
    };

private:
    bool keepCueLabels(const std::vector<SF_CUE_POINT>& cues);
    void count(sf_count_t frames);
    [[noreturn]] void failWriting() const;
    [[noreturn]] void fail(const std::string& what) const;

    PendingFile& pending_;
    Stream stream_;
    SNDFILE* file_ = nullptr;
    int container_ = 0;
    std::uint64_t frameBytes_ = 0;
    std::uint64_t dataBytes_ = 0;
};

} // namespace norvel::render
