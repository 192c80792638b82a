#include "pending_file.h"

#include "command_line.h"
#include "failure.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace norvel::render {
namespace {

// Temporary files that a termination signal must remove, one slot for each file that can be pending at once.
// The handler may run on any thread and only reads the table. A slot's state says whether its path names a
// file; while a thread creates, renames or removes that file the slot is Changing, and a handler on another
// thread waits for the outcome (the changing thread holds the signals off, so it never waits for itself).
constexpr int kSlots = kMaxParallelJobs + 1; // each file a batch renders at once, and the saved state
enum SlotState : int { kFree, kChanging, kUsed };
char temporaryPaths[kSlots][PATH_MAX];
std::atomic<int> slotState[kSlots];
std::atomic<bool> terminating{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void removeTemporaries(int signal) {
    terminating = true; // no thread makes another temporary file from now on
    for (int i = 0; i < kSlots; ++i) {
        while (slotState[i] == kChanging) {
        }
        if (slotState[i] == kUsed)
            unlink(temporaryPaths[i]);
    }
    raise(signal); // the handler was reset to the default: end the way the signal asks
}

// A signal that the tool was started with ignored (nohup, a background job) stays ignored.
void installSignalHandlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = removeTemporaries;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int signal : kTerminationSignals) {
            struct sigaction inherited {};
            if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN)
                sigaction(signal, &action, nullptr);
        }
    });
}

// Holds the termination signals off while a slot and its file change together.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kTerminationSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string errorText(int error) {
    return std::strerror(error);
}

// The file a chain of symbolic links ends at, which need not exist yet; `path` itself when it is no link.
std::string followLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(length));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    return path;
}

// A new file from the mkostemp pattern, entered in a free slot of the table before a signal can strike: its
// descriptor and slot, or -1 and the error.
int createTemporary(const std::string& pattern, int& slot, int& error) {
    SignalBlock block;
    int claimed = 0;
    for (int free = kFree; claimed < kSlots && !slotState[claimed].compare_exchange_strong(free, kChanging); ++claimed)
        free = kFree;
    if (claimed == kSlots)
        throw std::logic_error("more pending files than cleanup slots");
    if (terminating) { // a signal handler on another thread is removing the temporaries and ends the run
        slotState[claimed] = kFree;
        for (;;)
            pause();
    }
    std::memcpy(temporaryPaths[claimed], pattern.c_str(), pattern.size() + 1);
    const int fd = mkostemp(temporaryPaths[claimed], O_CLOEXEC);
    error = errno;
    slotState[claimed] = fd >= 0 ? kUsed : kFree;
    slot = fd >= 0 ? claimed : -1;
    return fd;
}

// The process's umask, read once: reading it means setting it, which would race with other threads doing so.
mode_t creationMask() {
    static const mode_t mask = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }();
    return mask;
}

bool canSeek(int fd) {
    return lseek(fd, 0, SEEK_CUR) >= 0;
}

// A file with no name, for a stream's output until it is complete: nothing is left behind, whatever ends
// the run.
int unnamedTemporary() {
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = dir + "/.varntesk-render-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            unlink(name.c_str());
    }
    return fd;
}

} // namespace

PendingFile::PendingFile(const std::string& path, const std::string& role, bool streamable) : path_(path), role_(role) {
    int outputFd = -1;
    if (path == "-") {
        if (isatty(STDOUT_FILENO))
            throw Failure(kExitUsage, role + " \"-\": standard output is a terminal; redirect it to a file or a pipe");
        outputFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (outputFd < 0)
            fail("cannot use standard output: " + errorText(errno));
    } else {
        struct stat status {};
        const bool exists = stat(path.c_str(), &status) == 0;
        if (nameOf(path).empty() && !exists)
            fail("no such folder, and OUT names a file, not a folder");
        if (nameOf(path).empty() || S_ISDIR(status.st_mode))
            fail("is a folder, not a file");
        if (!exists || S_ISREG(status.st_mode)) {
            openRenamed(followLinks(path));
            return;
        }
        // A device, pipe or socket, also through a link such as /dev/stdout: written into, never replaced.
        outputFd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (outputFd < 0)
            fail(errorText(errno));
        if (isatty(outputFd)) {
            close(outputFd);
            fail("is a terminal; audio is written to files, pipes or devices such as /dev/null");
        }
    }
    struct stat status {};
    if (fstat(outputFd, &status) == 0 && !S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode) && canSeek(outputFd)) {
        kind_ = Kind::Direct;
        fd_ = outputFd;
        return;
    }
    if (streamable) {
        kind_ = Kind::Streamed;
        fd_ = outputFd;
        return;
    }
    kind_ = Kind::Copied;
    streamFd_ = outputFd;
    fd_ = unnamedTemporary();
    if (fd_ < 0) {
        const int error = errno;
        discard();
        fail("cannot create a temporary file for the stream: " + errorText(error));
    }
}

void PendingFile::openRenamed(const std::string& target) {
    kind_ = Kind::Renamed;
    target_ = target;
    const std::string folder = folderOf(target);
    const std::string temporary = folder + "/.varntesk-render-XXXXXX";
    // Checked now, not when the finished file is moved into place after the whole render.
    const long longestName = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (target.size() >= PATH_MAX || temporary.size() >= PATH_MAX ||
        (longestName > 0 && nameOf(target).size() > static_cast<std::size_t>(longestName)))
        fail("the name is longer than the file system allows (" + std::to_string(longestName) + " bytes a name, " +
             std::to_string(PATH_MAX - 1) + " a path)");
    // A file the user could not open for writing is not replaced either, although the folder would allow it.
    struct stat replaced {};
    const bool replacing = stat(target.c_str(), &replaced) == 0;
    if (replacing && access(target.c_str(), W_OK) != 0)
        fail(errorText(errno) + ": the existing file is not writable, so it is not replaced");

    installSignalHandlers();
    int error = 0;
    fd_ = createTemporary(temporary, slot_, error);
    if (fd_ < 0)
        fail("cannot create a file in the folder \"" + folder + "\": " + errorText(error));

    // mkostemp makes the file private. A file that replaces another keeps its mode, and its owner and group
    // where the user may give them; a new file gets the permissions of any newly created file.
    mode_t mode = 0;
    if (replacing) {
        // Where neither is permitted, the file is this user's, with the mode still saying who else may read it.
        [[maybe_unused]] const bool ownershipKept = fchown(fd_, replaced.st_uid, replaced.st_gid) == 0 ||
                                                    fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid) == 0;
        mode = replaced.st_mode & 0777;
    } else {
        mode = 0666 & ~creationMask();
    }
    if (fchmod(fd_, mode) != 0) {
        const int error = errno;
        discard(); // a throwing constructor runs no destructor
        fail(errorText(error));
    }
}

PendingFile::~PendingFile() {
    discard();
}

void PendingFile::discard() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (streamFd_ >= 0)
        close(streamFd_);
    streamFd_ = -1;
    if (slot_ >= 0) {
        SignalBlock block;
        slotState[slot_] = kChanging;
        unlink(temporaryPaths[slot_]);
        slotState[slot_] = kFree;
        slot_ = -1;
    }
}

void PendingFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail("cannot write: " + errorText(errno));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void PendingFile::commit() {
    if (kind_ == Kind::Copied) {
        if (lseek(fd_, 0, SEEK_SET) != 0)
            fail("cannot read back the temporary file: " + errorText(errno));
        std::swap(fd_, streamFd_); // write() now sends to the stream
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = read(streamFd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                fail("cannot read back the temporary file: " + errorText(errno));
            if (got == 0)
                break;
            write(buffer, static_cast<std::size_t>(got));
        }
    }
    if (kind_ == Kind::Renamed && fsync(fd_) != 0)
        fail("cannot write: " + errorText(errno));
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail("cannot write: " + errorText(errno));
    if (kind_ != Kind::Renamed)
        return;
    SignalBlock block;
    slotState[slot_] = kChanging;
    const bool moved = rename(temporaryPaths[slot_], target_.c_str()) == 0;
    const int error = errno;
    slotState[slot_] = moved ? kFree : kUsed;
    if (!moved)
        fail("cannot move the finished file into place: " + errorText(error));
    slot_ = -1;
}

void PendingFile::fail(const std::string& what) const {
    throw Failure(kExitFile, role_ + " \"" + path_ + "\": " + what);
}

FileIdentity identityOf(const std::string& path) {
    const std::string target = followLinks(path);
    struct stat status {};
    if (stat(target.c_str(), &status) == 0)
        return {status.st_dev, status.st_ino, std::string()};
    if (stat(folderOf(target).c_str(), &status) == 0)
        return {status.st_dev, status.st_ino, nameOf(target)};
    return {0, 0, path}; // no inode is 0: equal only to the same path
}

std::optional<FileIdentity> identityOfStream(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, std::string()};
}

} // namespace norvel::render
