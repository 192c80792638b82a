#include "audio_file.h"

#include "container_size.h"
#include "failure.h"
#include "pending_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace norvel::render {
namespace {

// libsndfile keeps why an open failed in process-wide state, which another open may change: files of a batch
// rendered at once are opened one at a time, each failure's reason read before the next open.
std::mutex openingLock;

bool isWave(int container) {
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

// WAV and its extensible variant are one kind of file to the user.
int family(int container) {
    return isWave(container) ? SF_FORMAT_WAV : container;
}

const char* containerName(int container) {
    if (isWave(container) || container == SF_FORMAT_RF64)
        return "WAV";
    return container == SF_FORMAT_AIFF ? "AIFF" : "FLAC";
}

bool takesContainer(int container) {
    return isWave(container) || container == SF_FORMAT_RF64 || container == SF_FORMAT_AIFF ||
           container == SF_FORMAT_FLAC;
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

int bytesPerSample(int encoding) {
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 4;
    }
}

// The container that a file name's extension names: nothing without an extension, 0 for one of another
// kind.
std::optional<int> containerNamedBy(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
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
    return 0;
}

bool startsLikeAudio(int fd) {
    char magic[4] = {};
    if (pread(fd, magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic))
        return false;
    for (const char* known : {"RIFF", "RF64", "FORM", "fLaC"})
        if (std::memcmp(magic, known, sizeof magic) == 0)
            return true;
    return false;
}

std::uint32_t little32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t big32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Bytes of samples that a WAV or AIFF header announces but the file does not hold. libsndfile quietly
// shortens such a file to what is there, so the header is read here: the chunks are walked to the sample
// data ('data' in WAV, 'SSND' in AIFF), whose declared size is compared with the bytes after its start.
std::uint64_t missingDataBytes(int fd, int container) {
    const bool wave = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
    if (!wave && container != SF_FORMAT_AIFF)
        return 0;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return 0;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::uint64_t at = 12; // after "RIFF" size "WAVE" or "FORM" size "AIFF"
    unsigned char header[16];
    while (at + 8 <= fileSize && pread(fd, header, sizeof header, static_cast<off_t>(at)) >= 8) {
        const std::uint64_t size = wave ? little32(header + 4) : big32(header + 4);
        if (std::memcmp(header, wave ? "data" : "SSND", 4) == 0) {
            if (size == 0 || size == 0xFFFFFFFFu)
                return 0; // written by a streaming writer that did not know the length
            // AIFF's sample data starts after an offset field and a block size, and the given offset.
            const std::uint64_t start = wave ? at + 8 : at + 16 + big32(header + 8);
            const std::uint64_t declared = wave ? size : size - std::min<std::uint64_t>(size, 8 + big32(header + 8));
            const std::uint64_t present = fileSize > start ? fileSize - start : 0;
            return declared > present ? declared - present : 0;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

// A streamed output as libsndfile's file. Bytes go out as they are written; the header, written first, has
// its sizes set to 0xFFFFFFFF, which WAV readers take as "length unknown" (a FLAC header already says so),
// and loses the PEAK chunk that float files start with (it carries the time of writing, and its peaks are
// only known at the end); libsndfile's rewrite of the header on close cannot reach a stream and is dropped.
using Stream = AudioWriter::Stream;

sf_count_t streamLength(void* user) {
    return static_cast<Stream*>(user)->sent;
}

sf_count_t streamSeek(sf_count_t offset, int whence, void* user) {
    Stream& stream = *static_cast<Stream*>(user);
    stream.position = offset + (whence == SEEK_CUR ? stream.position : whence == SEEK_END ? stream.sent : 0);
    return stream.position;
}

sf_count_t streamRead(void*, sf_count_t, void*) {
    return 0;
}

std::vector<unsigned char> streamedHeader(const unsigned char* header, std::size_t size) {
    std::vector<unsigned char> streamed(header, header + size);
    if (size < 12 || std::memcmp(header, "RIFF", 4) != 0)
        return streamed;
    streamed.resize(12);
    std::memset(streamed.data() + 4, 0xFF, 4);
    for (std::size_t at = 12; at < size;) {
        const std::size_t chunk = at + 8 <= size ? 8 + little32(header + at + 4) : size - at;
        const std::size_t next = std::min(size, at + chunk + (chunk & 1));
        const bool data = at + 8 <= size && std::memcmp(header + at, "data", 4) == 0;
        if (data) {
            streamed.insert(streamed.end(), header + at, header + size);
            std::memset(streamed.data() + streamed.size() - (size - at) + 4, 0xFF, 4);
            break;
        }
        if (at + 8 > size || std::memcmp(header + at, "PEAK", 4) != 0)
            streamed.insert(streamed.end(), header + at, header + next);
        at = next;
    }
    return streamed;
}

sf_count_t streamWrite(const void* bytes, sf_count_t count, void* user) {
    Stream& stream = *static_cast<Stream*>(user);
    const sf_count_t end = stream.position + count;
    if (end > stream.sent && stream.position <= stream.sent && stream.error.empty()) {
        const auto* fresh = static_cast<const unsigned char*>(bytes) + (stream.sent - stream.position);
        const auto size = static_cast<std::size_t>(end - stream.sent);
        try {
            if (stream.sent == 0) {
                const std::vector<unsigned char> header = streamedHeader(fresh, size);
                stream.out->write(reinterpret_cast<const char*>(header.data()), header.size());
            } else {
                stream.out->write(reinterpret_cast<const char*>(fresh), size);
            }
        } catch (const Failure& failure) {
            stream.error = failure.what(); // no exception may pass through libsndfile
            return 0;
        }
        stream.sent = end;
    }
    stream.position = end;
    return count;
}

sf_count_t streamTell(void* user) {
    return static_cast<Stream*>(user)->position;
}

SF_VIRTUAL_IO kStreamIo = {streamLength, streamSeek, streamRead, streamWrite, streamTell};

} // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
    auto fail = [&](const std::string& what) {
        if (file_)
            sf_close(file_);
        if (fd_ >= 0)
            ::close(fd_);
        throw Failure(kExitFile, "IN \"" + path + "\": " + what);
    };
    if (path == "-" && isatty(STDIN_FILENO))
        throw Failure(kExitUsage, "IN \"-\": standard input is a terminal; redirect a file or a pipe into it");
    // Opened by us, so that a name such as "-" is handled here and not by libsndfile.
    fd_ = path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        fail(std::strerror(errno));
    struct stat status {};
    if (fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode))
        fail("is a folder, not an audio file");
    lengthKnown_ = S_ISREG(status.st_mode);
    const bool looksLikeAudio = lengthKnown_ && startsLikeAudio(fd_);
    std::string reason;
    {
        const std::lock_guard<std::mutex> lock(openingLock);
        file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
        if (!file_)
            reason = sf_strerror(nullptr);
    }
    if (!file_) {
        fd_ = -1; // libsndfile closes the descriptor of a file it fails to open
        fail(looksLikeAudio ? "the file is damaged: its header is cut off or broken (" + reason + ")"
                            : "not an audio file we can read (" + reason + ")");
    }
    const int container = info_.format & SF_FORMAT_TYPEMASK;
    if (!takesContainer(container) || !takesEncoding(info_.format & SF_FORMAT_SUBMASK))
        fail("unsupported format: WAV, AIFF and FLAC with integer or float samples are supported");
    if (info_.channels != 1 && info_.channels != 2)
        fail("has " + std::to_string(info_.channels) + " channels; only mono and stereo are supported");
    if (lengthKnown_) {
        // Rounded up: a frame cut in the middle is missing too.
        const auto frameBytes = static_cast<std::uint64_t>(info_.channels) *
                                static_cast<std::uint64_t>(bytesPerSample(info_.format & SF_FORMAT_SUBMASK));
        cutOffFrames_ = static_cast<sf_count_t>((missingDataBytes(fd_, container) + frameBytes - 1) / frameBytes);
    }
}

sf_count_t AudioReader::missingFrames() const {
    // FLAC keeps its announced length; a cut-off FLAC file delivers fewer frames.
    const sf_count_t undelivered = lengthKnown_ && delivered_ < info_.frames ? info_.frames - delivered_ : 0;
    return std::max(cutOffFrames_, undelivered);
}

AudioReader::~AudioReader() {
    sf_close(file_);
    ::close(fd_);
}

sf_count_t AudioReader::read(double* interleaved, sf_count_t count) {
    if (!breakOff_.empty())
        return 0;
    const sf_count_t got = sf_readf_double(file_, interleaved, count);
    if (got < count && sf_error(file_) != SF_ERR_NO_ERROR) {
        // A FLAC stream cut short fails to decode at the cut: what came before it is kept, like the part of
        // a cut-off WAV or AIFF file that is there.
        if ((info_.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC)
            throw Failure(kExitFile, "IN \"" + path_ + "\": cannot read: " + sf_strerror(file_));
        breakOff_ = sf_strerror(file_);
    }
    delivered_ += got;
    return got;
}

OutputFormat outputFormat(std::optional<int> inputFormat, std::optional<SampleFormat> requested,
                          const std::string& outPath, int channels, int sampleRate) {
    const std::optional<int> named = outPath == "-" ? std::nullopt : containerNamedBy(outPath);
    if (named == 0)
        throw Failure(kExitUsage,
                      "OUT \"" + outPath + "\": end the name in .wav, .aiff or .flac to choose the container");
    int container = SF_FORMAT_WAV;
    int encoding = SF_FORMAT_PCM_24;
    if (inputFormat) {
        container = *inputFormat & SF_FORMAT_TYPEMASK;
        encoding = *inputFormat & SF_FORMAT_SUBMASK;
        if (container == SF_FORMAT_RF64)
            container = SF_FORMAT_WAV; // RF64 again only if the output needs it
    }
    if (named && family(*named) != family(container))
        container = *named;
    else if (!named && !inputFormat && outPath != "-")
        throw Failure(kExitUsage,
                      "OUT \"" + outPath + "\": end the name in .wav, .aiff or .flac to choose the container");

    OutputFormat chosen;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = container | (requested ? encodingOf(*requested) : encoding);
    if (!sf_format_check(&info)) {
        if (requested)
            throw Failure(kExitUsage, std::string(containerName(container)) + " files cannot hold " +
                                          sampleFormatName(*requested) + " samples");
        info.format = container | SF_FORMAT_PCM_24;
        chosen.note = std::string(containerName(container)) +
                      " files cannot hold the input's samples; writing pcm24 (choose with --format)";
    }
    chosen.format = info.format;
    return chosen;
}

int integerBits(int format) {
    const int encoding = format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE ? 0 : 8 * bytesPerSample(encoding);
}

AudioWriter::AudioWriter(PendingFile& file, int format, int channels, int sampleRate, sf_count_t expectedFrames)
    : pending_(file) {
    const int encoding = format & SF_FORMAT_SUBMASK;
    frameBytes_ = static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bytesPerSample(encoding));
    const std::optional<std::uint64_t> expectedBytes =
        expectedFrames >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(expectedFrames) * frameBytes_)
                            : std::nullopt;
    const std::optional<int> container = containerForSize(format & SF_FORMAT_TYPEMASK, expectedBytes);
    if (!container)
        fail(std::string(containerName(format & SF_FORMAT_TYPEMASK)) +
             " files cannot hold 4 GiB of samples or more; write a .wav (RF64) or .flac file");
    container_ = *container;
    SF_INFO info{};
    info.format = container_ | encoding;
    info.channels = channels;
    info.samplerate = sampleRate;
    stream_.out = &file;
    std::string reason;
    {
        const std::lock_guard<std::mutex> lock(openingLock);
        file_ = file.streamed() ? sf_open_virtual(&kStreamIo, SFM_WRITE, &info, &stream_)
                                : sf_open_fd(file.descriptor(), SFM_WRITE, &info, SF_FALSE);
        if (!file_)
            reason = sf_strerror(nullptr);
    }
    if (!file_)
        fail(reason);
    // The PEAK chunk of float files carries the time of writing: without it, equal renders are equal files.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
    if (file_)
        sf_close(file_);
}

void AudioWriter::count(sf_count_t frames) {
    dataBytes_ += static_cast<std::uint64_t>(frames) * frameBytes_;
    if (!dataFits(container_, dataBytes_))
        fail(std::string(containerName(container_)) +
             " files of a length not known in advance (IN is a stream) cannot grow to 4 GiB of samples; write a "
             ".flac file, or give IN as a file");
}

void AudioWriter::write(const double* interleaved, sf_count_t frames) {
    count(frames);
    if (sf_writef_double(file_, interleaved, frames) != frames)
        failWriting();
}

void AudioWriter::write(const std::int32_t* interleaved, sf_count_t frames) {
    count(frames);
    // libsndfile narrows ints to the encoding by shifting: the top bits arrive unchanged.
    if (sf_writef_int(file_, interleaved, frames) != frames)
        failWriting();
}

namespace {

struct StringName {
    int id;
    const char* name;
};
constexpr StringName kStrings[] = {
    {SF_STR_TITLE, "title"},
    {SF_STR_ARTIST, "artist"},
    {SF_STR_ALBUM, "album"},
    {SF_STR_COMMENT, "comment"},
    {SF_STR_DATE, "date"},
    {SF_STR_GENRE, "genre"},
    {SF_STR_TRACKNUMBER, "track number"},
    {SF_STR_SOFTWARE, "software"},
    {SF_STR_COPYRIGHT, "copyright"},
    {SF_STR_LICENSE, "license"},
};

} // namespace

std::vector<std::pair<int, std::string>> AudioReader::strings() const {
    std::vector<std::pair<int, std::string>> found;
    for (const StringName& string : kStrings)
        if (const char* text = sf_get_string(file_, string.id); text && *text)
            found.emplace_back(string.id, text);
    return found;
}

std::vector<std::string> AudioWriter::keepStrings(const std::vector<std::pair<int, std::string>>& strings) {
    std::vector<std::string> lost;
    for (const auto& [id, text] : strings)
        if (pending_.streamed() || sf_set_string(file_, id, text.c_str()) != SF_ERR_NO_ERROR)
            for (const StringName& string : kStrings)
                if (string.id == id)
                    lost.push_back(string.name);
    return lost;
}

bool AudioWriter::streamable(int format) {
    const int container = format & SF_FORMAT_TYPEMASK;
    return isWave(container) || container == SF_FORMAT_FLAC;
}

void AudioWriter::close() {
    const int error = sf_close(file_);
    file_ = nullptr;
    if (!stream_.error.empty())
        throw Failure(kExitFile, stream_.error);
    if (error != SF_ERR_NO_ERROR)
        fail(sf_error_number(error));
}

void AudioWriter::failWriting() const {
    if (!stream_.error.empty())
        throw Failure(kExitFile, stream_.error); // it names the output already
    fail(sf_strerror(file_));
}

void AudioWriter::fail(const std::string& what) const {
    throw Failure(kExitFile, pending_.role() + " \"" + pending_.path() + "\": cannot write: " + what);
}

} // namespace norvel::render
