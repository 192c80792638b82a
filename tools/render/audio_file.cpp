#include "audio_file.h"

#include "container_size.h"
#include "failure.h"
#include "pending_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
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

// The first word of libsndfile's name for a container ("OGG", "MPEG-1/2"); RF64 is WAV to the user.
std::string containerName(int container) {
    if (isWave(container) || container == SF_FORMAT_RF64)
        return "WAV";
    SF_FORMAT_INFO info{};
    info.format = container;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "these";
    const std::string name = info.name;
    return name.substr(0, name.find(' '));
}

// Integer and float samples, which the tool quantizes itself; the other encodings (mu-law, ADPCM, Vorbis, ...)
// take float samples and encode them their own way.
bool isLinear(int encoding) {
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

// Bytes per sample of the encodings with a fixed size; 0 for the others.
int bytesPerSample(int encoding) {
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The formats OUT's extension can name: libsndfile's own list of the containers it writes, with the extension
// it gives each, and the usual other names. Sound Designer II is left out: its resource fork needs a file name.
std::vector<std::pair<std::string, int>> writableFormats() {
    std::vector<std::pair<std::string, int>> formats;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int k = 0; k < count; ++k) {
        SF_FORMAT_INFO info{};
        info.format = k;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension ||
            info.format == SF_FORMAT_SD2)
            continue;
        // The first of an extension wins: WAV, not WAVEX or NIST. MPEG is encoded as Layer III only.
        const std::string extension = lowerCase(info.extension);
        if (std::none_of(formats.begin(), formats.end(), [&](const auto& f) { return f.first == extension; }))
            formats.emplace_back(extension, info.format == SF_FORMAT_MPEG ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
                                                                          : info.format);
    }
    formats.insert(formats.end(), {{"aif", SF_FORMAT_AIFF},
                                   {"aifc", SF_FORMAT_AIFF},
                                   {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                                   {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                   {"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS}});
    return formats;
}

constexpr int kNoExtension = -1;

// The format that a file name's extension names (a container, and for MPEG, .ogg and .opus the encoding too):
// kNoExtension without one, 0 for one of another kind.
int formatNamedBy(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (path == "-" || dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return kNoExtension;
    const std::string extension = lowerCase(path.substr(dot + 1));
    for (const auto& [name, format] : writableFormats())
        if (name == extension)
            return format;
    return 0;
}

bool startsLikeAudio(int fd) {
    char magic[4] = {};
    if (pread(fd, magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic))
        return false;
    for (const char* known : {"RIFF", "RF64", "FORM", "fLaC", "OggS"})
        if (std::memcmp(magic, known, sizeof magic) == 0)
            return true;
    return false;
}

// The first bytes waiting in a pipe or socket, left there for libsndfile; fewer when the writer closed it
// before sending as many.
std::size_t peek(int fd, unsigned char* bytes, std::size_t size) {
    const ssize_t peeked = recv(fd, bytes, size, MSG_PEEK | MSG_WAITALL);
    if (peeked >= 0 || errno != ENOTSOCK)
        return static_cast<std::size_t>(std::max<ssize_t>(peeked, 0));
    // A pipe's bytes stay in it when they are copied into another pipe (tee), once enough have arrived.
    int copy[2];
    if (pipe2(copy, O_CLOEXEC) != 0)
        return 0;
    ssize_t got;
    for (;;) {
        got = tee(fd, copy[1], size, 0);
        pollfd more{fd, POLLIN, 0};
        if (got < 0 || static_cast<std::size_t>(got) >= size || poll(&more, 1, 0) != 1 || (more.revents & POLLHUP))
            break;
        usleep(1000); // the writer has sent part of the header so far
    }
    got = got > 0 ? ::read(copy[0], bytes, static_cast<std::size_t>(got)) : 0;
    ::close(copy[0]);
    ::close(copy[1]);
    return static_cast<std::size_t>(std::max<ssize_t>(got, 0));
}

// The streams libsndfile cannot read by itself, which are read through the bytes that have arrived: FLAC and CAF,
// whose readers seek in the header, and MP3 (an ID3 tag or a frame's sync bits first), whose reader over a pipe
// reads outside its own buffer (libsndfile 1.2.0).
bool readsThroughArrivedBytes(int fd) {
    unsigned char magic[4] = {};
    if (peek(fd, magic, sizeof magic) != sizeof magic)
        return false;
    const bool mpeg = std::memcmp(magic, "ID3", 3) == 0 || (magic[0] == 0xFF && (magic[1] & 0xE0) == 0xE0);
    return mpeg || std::memcmp(magic, "fLaC", 4) == 0 || std::memcmp(magic, "caff", 4) == 0;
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
    if (size < 12 || std::memcmp(header, "RIFF", 4) != 0)
        return std::vector<unsigned char>(header, header + size);
    std::vector<unsigned char> streamed(header, header + 12);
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

// Standard input or another stream, for libsndfile's readers that seek in the header (FLAC, CAF). The bytes
// that have arrived are kept while the header is read, and libsndfile seeks among them; after that only the
// bytes from the read position on are kept, so that a long stream takes little memory. A seek beyond what has
// arrived finds nothing there: the stream's length is not known, and reading on to it would hold the whole
// stream.
struct StreamInput {
    int fd = -1;
    std::vector<unsigned char> kept; // from keptFrom on
    sf_count_t keptFrom = 0;
    sf_count_t position = 0;
    bool ended = false;
    bool headerRead = false;
    int error = 0; // errno of a failed read
};

namespace {

constexpr sf_count_t kStreamChunk = 1 << 16;

sf_count_t inputLength(void*) {
    return SF_COUNT_MAX; // what libsndfile itself assumes for a stream
}

sf_count_t inputSeek(sf_count_t offset, int whence, void* user) {
    StreamInput& in = *static_cast<StreamInput*>(user);
    if (whence == SEEK_END)
        return -1;
    in.position = offset + (whence == SEEK_CUR ? in.position : 0);
    return in.position;
}

sf_count_t inputTell(void* user) {
    return static_cast<StreamInput*>(user)->position;
}

sf_count_t inputRead(void* to, sf_count_t count, void* user) {
    StreamInput& in = *static_cast<StreamInput*>(user);
    sf_count_t end = in.keptFrom + static_cast<sf_count_t>(in.kept.size());
    if (in.position < in.keptFrom || in.position > end)
        return 0;
    while (!in.ended && in.position + count > end) {
        const std::size_t size = in.kept.size();
        in.kept.resize(size + static_cast<std::size_t>(std::max(count, kStreamChunk)));
        ssize_t got;
        do
            got = ::read(in.fd, in.kept.data() + size, in.kept.size() - size);
        while (got < 0 && errno == EINTR);
        in.error = got < 0 ? errno : 0;
        in.ended = got <= 0;
        in.kept.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        end += std::max<ssize_t>(got, 0);
    }
    const sf_count_t given = std::min(count, end - in.position);
    std::memcpy(to, in.kept.data() + (in.position - in.keptFrom), static_cast<std::size_t>(given));
    in.position += given;
    if (in.headerRead && in.position - in.keptFrom >= kStreamChunk) {
        in.kept.erase(in.kept.begin(), in.kept.begin() + (in.position - in.keptFrom));
        in.keptFrom = in.position;
    }
    return given;
}

SF_VIRTUAL_IO kStreamInputIo = {inputLength, inputSeek, inputRead, nullptr, inputTell};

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
    // Peeked at before taking the lock: a pipe's writer may take its time.
    const bool readThroughStream = !lengthKnown_ && readsThroughArrivedBytes(fd_);
    std::string reason;
    {
        const std::lock_guard<std::mutex> lock(openingLock);
        if (readThroughStream) {
            stream_ = std::make_unique<StreamInput>();
            stream_->fd = fd_;
            file_ = sf_open_virtual(&kStreamInputIo, SFM_READ, &info_, stream_.get());
            stream_->headerRead = true;
        } else {
            file_ = sf_open_fd(fd_, SFM_READ, &info_, SF_FALSE);
            if (!file_)
                fd_ = -1; // libsndfile closes the descriptor of a file it fails to open
        }
        if (!file_)
            reason = sf_strerror(nullptr);
    }
    if (!file_) {
        fail(looksLikeAudio ? "the file is damaged: its header is cut off or broken (" + reason + ")"
                            : "not an audio file we can read (" + reason + ")");
    }
    if (info_.channels != 1 && info_.channels != 2)
        fail("has " + std::to_string(info_.channels) + " channels; only mono and stereo are supported");
    const auto frameBytes = static_cast<std::uint64_t>(info_.channels) *
                            static_cast<std::uint64_t>(bytesPerSample(info_.format & SF_FORMAT_SUBMASK));
    if (lengthKnown_ && frameBytes > 0) // rounded up: a frame cut in the middle is missing too
        cutOffFrames_ = static_cast<sf_count_t>(
            (missingDataBytes(fd_, info_.format & SF_FORMAT_TYPEMASK) + frameBytes - 1) / frameBytes);
}

sf_count_t AudioReader::missingFrames() const {
    // FLAC keeps the length its header announces (unless it was streamed itself); a cut-off FLAC file delivers
    // fewer frames. Lossy decoders' lengths are estimates.
    const bool announced = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && info_.frames != SF_COUNT_MAX;
    const sf_count_t undelivered = announced && delivered_ < info_.frames ? info_.frames - delivered_ : 0;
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
    if (stream_ && stream_->error != 0)
        throw Failure(kExitFile, "IN \"" + path_ + "\": cannot read: " + std::strerror(stream_->error));
    if (got < count && sf_error(file_) != SF_ERR_NO_ERROR) {
        // A compressed stream cut short or damaged fails to decode where it breaks off: what came before is
        // kept, like the part of a cut-off WAV or AIFF file that is there.
        if (sf_error(file_) == SF_ERR_SYSTEM)
            throw Failure(kExitFile, "IN \"" + path_ + "\": cannot read: " + sf_strerror(file_));
        breakOff_ = sf_strerror(file_);
    }
    delivered_ += got;
    return got;
}

namespace {

// 24-bit where the container takes it, else the first encoding in libsndfile's list that it takes for these
// channels and rate (Vorbis for Ogg, Layer III for MPEG); 0 when there is none.
int defaultEncoding(int container, int channels, int sampleRate) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = container | SF_FORMAT_PCM_24;
    if (sf_format_check(&info))
        return SF_FORMAT_PCM_24;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
    for (int k = 0; k < count; ++k) {
        SF_FORMAT_INFO subtype{};
        subtype.format = k;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
        info.format = container | subtype.format;
        if (sf_format_check(&info))
            return subtype.format;
    }
    return 0;
}

// --format's name for an encoding it offers, else libsndfile's.
std::string encodingName(int encoding) {
    for (SampleFormat format : {SampleFormat::Float32, SampleFormat::Float64, SampleFormat::Pcm24, SampleFormat::Pcm16})
        if (encodingOf(format) == encoding)
            return sampleFormatName(format);
    SF_FORMAT_INFO info{};
    info.format = encoding;
    return sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name ? info.name : "another";
}

} // namespace

std::string writableExtensions() {
    std::string list;
    for (const auto& [extension, format] : writableFormats())
        list += (list.empty() ? "." : ", .") + extension;
    return list;
}

OutputFormat outputFormat(std::optional<int> inputFormat, std::optional<SampleFormat> requested,
                          const std::string& outPath, int channels, int sampleRate) {
    const int named = formatNamedBy(outPath);
    const Failure unnamed(kExitUsage, "OUT \"" + outPath +
                                          "\": end the name in the extension of a format to write (.wav, .aiff, "
                                          ".flac, .ogg, .opus, .mp3, ...; --help lists them)");
    if (named == 0)
        throw unnamed;
    int container = SF_FORMAT_WAV;
    int encoding = SF_FORMAT_PCM_24;
    if (inputFormat) {
        container = *inputFormat & SF_FORMAT_TYPEMASK;
        encoding = *inputFormat & SF_FORMAT_SUBMASK;
        if (container == SF_FORMAT_RF64)
            container = SF_FORMAT_WAV; // RF64 again only if the output needs it
    }
    if (named != kNoExtension && family(named & SF_FORMAT_TYPEMASK) != family(container)) {
        container = named & SF_FORMAT_TYPEMASK;
        if (!isLinear(encoding))
            encoding = SF_FORMAT_PCM_24; // a codec (MP3 in WAV, mu-law) stays with its container
    } else if (named == kNoExtension && !inputFormat && outPath != "-")
        throw unnamed;
    if (named != kNoExtension && (named & SF_FORMAT_SUBMASK))
        encoding = named & SF_FORMAT_SUBMASK; // .mp3 is Layer III, .ogg Vorbis, .opus Opus

    OutputFormat chosen;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = container | (requested ? encodingOf(*requested) : encoding);
    if (!sf_format_check(&info)) {
        if (requested)
            throw Failure(kExitUsage,
                          containerName(container) + " files cannot hold " + sampleFormatName(*requested) + " samples");
        const int fallback = defaultEncoding(container, channels, sampleRate);
        if (fallback == 0)
            throw Failure(kExitUsage, "OUT \"" + outPath + "\": " + containerName(container) + " files cannot hold " +
                                          std::to_string(channels) + "-channel audio at " + std::to_string(sampleRate) +
                                          " Hz");
        info.format = container | fallback;
        if (isLinear(encoding) && isLinear(fallback))
            chosen.note = containerName(container) + " files cannot hold the input's samples; writing " +
                          encodingName(fallback) + " (choose with --format)";
    }
    chosen.format = info.format;
    return chosen;
}

int integerBits(int format) {
    const int encoding = format & SF_FORMAT_SUBMASK;
    return isLinear(encoding) && encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE
               ? 8 * bytesPerSample(encoding)
               : 0;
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
        fail((containerName(format & SF_FORMAT_TYPEMASK)) +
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
        fail((containerName(container_)) +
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

// With room for the longest coding history libsndfile keeps.
typedef SF_BROADCAST_INFO_VAR(16 * 1024) BroadcastInfo;

Metadata AudioReader::metadata() const {
    Metadata found;
    for (const StringName& string : kStrings)
        if (const char* text = sf_get_string(file_, string.id); text && *text)
            found.strings.emplace_back(string.id, text);
    std::uint32_t count = 0;
    if (sf_command(file_, SFC_GET_CUE_COUNT, &count, sizeof count) && count > 0) {
        std::vector<char> cues(offsetof(SF_CUES, cue_points) + count * sizeof(SF_CUE_POINT));
        if (sf_command(file_, SFC_GET_CUE, cues.data(), static_cast<int>(cues.size()))) {
            std::uint32_t given = 0;
            std::memcpy(&given, cues.data(), sizeof given);
            found.cues.resize(std::min(count, given));
            std::memcpy(found.cues.data(), cues.data() + offsetof(SF_CUES, cue_points),
                        found.cues.size() * sizeof(SF_CUE_POINT));
        }
    }
    auto broadcast = std::make_unique<BroadcastInfo>();
    if (sf_command(file_, SFC_GET_BROADCAST_INFO, broadcast.get(), sizeof(BroadcastInfo))) {
        const auto* bytes = reinterpret_cast<const char*>(broadcast.get());
        found.broadcast.assign(
            bytes, bytes + offsetof(BroadcastInfo, coding_history) +
                       std::min<std::size_t>(broadcast->coding_history_size, sizeof broadcast->coding_history));
    }
    return found;
}

std::vector<std::string> AudioWriter::keep(const Metadata& metadata) {
    const bool stream = pending_.streamed();
    std::vector<std::string> lost;
    for (const auto& [id, text] : metadata.strings)
        if (stream || sf_set_string(file_, id, text.c_str()) != SF_ERR_NO_ERROR)
            for (const StringName& string : kStrings)
                if (string.id == id)
                    lost.push_back(string.name);
    if (!metadata.cues.empty()) {
        // libsndfile takes cue points for any container, but writes them only into these.
        const bool holdsCues = isWave(container_) || container_ == SF_FORMAT_AIFF;
        std::vector<SF_CUE_POINT> points = metadata.cues;
        for (SF_CUE_POINT& cue : points)
            if (isWave(container_) && cue.position == 0)
                cue.position = cue.sample_offset; // an AIFF marker has only its frame; WAV gives it twice
        std::vector<char> cues(offsetof(SF_CUES, cue_points) + points.size() * sizeof(SF_CUE_POINT));
        const auto count = static_cast<std::uint32_t>(points.size());
        std::memcpy(cues.data(), &count, sizeof count);
        std::memcpy(cues.data() + offsetof(SF_CUES, cue_points), points.data(), points.size() * sizeof(SF_CUE_POINT));
        if (stream || !holdsCues || !sf_command(file_, SFC_SET_CUE, cues.data(), static_cast<int>(cues.size())))
            lost.push_back("cue points");
        else if (isWave(container_) && !keepCueLabels(points))
            lost.push_back("cue labels");
    }
    if (!metadata.broadcast.empty()) {
        std::vector<char> broadcast = metadata.broadcast;
        // The loudness figures (loudness_value to max_shortterm_loudness) describe the input, not this output.
        std::memset(broadcast.data() + offsetof(SF_BROADCAST_INFO, loudness_value), 0,
                    offsetof(SF_BROADCAST_INFO, reserved) - offsetof(SF_BROADCAST_INFO, loudness_value));
        if (stream || !sf_command(file_, SFC_SET_BROADCAST_INFO, broadcast.data(), static_cast<int>(broadcast.size())))
            lost.push_back("broadcast (bext) chunk");
    }
    return lost;
}

// libsndfile writes a WAV file's cue points without their labels: they go into the LIST chunk of type
// "adtl" that WAV readers look for them in, one "labl" chunk each (cue ID, then the text).
bool AudioWriter::keepCueLabels(const std::vector<SF_CUE_POINT>& cues) {
    std::string list = "adtl";
    auto append32 = [&list](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            list.push_back(static_cast<char>(value >> shift & 0xFF));
    };
    for (const SF_CUE_POINT& cue : cues) {
        const std::size_t length = strnlen(cue.name, sizeof cue.name);
        if (length == 0)
            continue;
        // The text ends in zeros up to a multiple of 4 bytes: libsndfile pads a chunk it is given to one, and
        // its reader takes a pad at the end of a LIST for another sub-chunk.
        const std::size_t padded = (length + 4) & ~std::size_t{3};
        list += "labl";
        append32(static_cast<std::uint32_t>(4 + padded));
        append32(static_cast<std::uint32_t>(cue.indx));
        list.append(cue.name, length);
        list.append(padded - length, '\0');
    }
    if (list.size() == 4)
        return true;
    SF_CHUNK_INFO chunk{};
    std::memcpy(chunk.id, "LIST", 4);
    chunk.id_size = 4;
    chunk.datalen = static_cast<unsigned>(list.size());
    chunk.data = list.data();
    return sf_set_chunk(file_, &chunk) == SF_ERR_NO_ERROR;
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
