#include "audio_file.h"

#include "failure.h"
#include "pending_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace norvel::render {
namespace {

bool isWave(int container) {
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

// WAV and its extensible variant are one kind of file to the user.
int family(int container) {
    return isWave(container) ? SF_FORMAT_WAV : container;
}

const char* containerName(int container) {
    if (isWave(container))
        return "WAV";
    return container == SF_FORMAT_AIFF ? "AIFF" : "FLAC";
}

bool takesContainer(int container) {
    return isWave(container) || container == SF_FORMAT_AIFF || container == SF_FORMAT_FLAC;
}

bool takesEncoding(int encoding) {
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

bool isInteger(int encoding) {
    return encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE;
}

int encodingOf(SampleFormat format) {
    switch (format) {
    case SampleFormat::Float32:
        return SF_FORMAT_FLOAT;
    case SampleFormat::Float64:
        return SF_FORMAT_DOUBLE;
    case SampleFormat::Pcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::Pcm16:
        return SF_FORMAT_PCM_16;
    }
    return SF_FORMAT_PCM_24;
}

// The container that a file name's extension names, if any.
std::optional<int> containerNamedBy(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "wav")
        return SF_FORMAT_WAV;
    if (extension == "aif" || extension == "aiff" || extension == "aifc")
        return SF_FORMAT_AIFF;
    if (extension == "flac")
        return SF_FORMAT_FLAC;
    return std::nullopt;
}

} // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
    auto fail = [&](const std::string& what) {
        if (file_)
            sf_close(file_);
        if (fd_ >= 0)
            ::close(fd_);
        throw Failure(kExitFile, "IN \"" + path + "\": " + what);
    };
    // Opened by us, so that a name such as "-" is a file like any other.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        fail(std::strerror(errno));
    file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
    if (!file_)
        fail(std::string("not an audio file we can read (") + sf_strerror(nullptr) + ")");
    const int container = info_.format & SF_FORMAT_TYPEMASK;
    if (!takesContainer(container) || !takesEncoding(info_.format & SF_FORMAT_SUBMASK))
        fail("unsupported format: WAV, AIFF and FLAC with integer or float samples are supported");
    if (info_.channels != 1 && info_.channels != 2)
        fail("has " + std::to_string(info_.channels) + " channels; only mono and stereo are supported");
}

AudioReader::~AudioReader() {
    sf_close(file_);
    ::close(fd_);
}

sf_count_t AudioReader::read(double* interleaved, sf_count_t count) {
    const sf_count_t got = sf_readf_double(file_, interleaved, count);
    if (got < count && sf_error(file_) != SF_ERR_NO_ERROR)
        throw Failure(kExitFile, "IN \"" + path_ + "\": cannot read: " + sf_strerror(file_));
    return got;
}

int outputFormat(std::optional<int> inputFormat, std::optional<SampleFormat> requested, const std::string& outPath,
                 int channels, int sampleRate) {
    const std::optional<int> named = containerNamedBy(outPath);
    int container = 0;
    int encoding = 0;
    if (inputFormat) {
        container = *inputFormat & SF_FORMAT_TYPEMASK;
        encoding = *inputFormat & SF_FORMAT_SUBMASK;
        if (named && family(*named) != family(container))
            throw Failure(kExitUsage, std::string("OUT \"") + outPath + "\" is named as a " + containerName(*named) +
                                          " file, but the output keeps the input's container, " +
                                          containerName(container));
    } else {
        if (!named)
            throw Failure(kExitUsage,
                          "OUT \"" + outPath + "\": end the name in .wav, .aiff or .flac to choose the container");
        container = *named;
        encoding = SF_FORMAT_PCM_24;
    }
    if (requested)
        encoding = encodingOf(*requested);
    SF_INFO info{};
    info.format = container | encoding;
    info.channels = channels;
    info.samplerate = sampleRate;
    if (!sf_format_check(&info))
        throw Failure(kExitUsage, std::string(containerName(container)) + " files cannot hold " +
                                      (requested ? sampleFormatName(*requested) : "these") + " samples");
    return info.format;
}

AudioWriter::AudioWriter(PendingFile& file, int format, int channels, int sampleRate) : pending_(file) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    file_ = sf_open_fd(file.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!file_)
        fail(sf_strerror(nullptr));
    if (isInteger(format & SF_FORMAT_SUBMASK))
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter() {
    if (file_)
        sf_close(file_);
}

void AudioWriter::write(const double* interleaved, sf_count_t count) {
    if (sf_writef_double(file_, interleaved, count) != count)
        fail(sf_strerror(file_));
}

void AudioWriter::close() {
    const int error = sf_close(file_);
    file_ = nullptr;
    if (error != SF_ERR_NO_ERROR)
        fail(sf_error_number(error));
}

void AudioWriter::fail(const char* what) const {
    throw Failure(kExitFile, pending_.role() + " \"" + pending_.path() + "\": cannot write: " + what);
}

} // namespace norvel::render
