#include "pending_file.h"

#include "failure.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace norvel::render {
namespace {

// Temporary files that a termination signal must remove. The handler may only read this table, so the
// paths live in fixed storage and a slot is marked used only once its file exists.
constexpr int kSlots = 2; // the audio output and the saved state
char temporaryPaths[kSlots][PATH_MAX];
volatile std::sig_atomic_t slotUsed[kSlots];

const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaries(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (slotUsed[i])
            unlink(temporaryPaths[i]);
    raise(signal); // the handler was reset to the default: end the way the signal asks
}

void installSignalHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = removeTemporaries;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kTerminationSignals)
        sigaction(signal, &action, nullptr);
}

// Holds the termination signals off while a slot and its file change together.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kTerminationSignals)
            sigaddset(&set, signal);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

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

} // namespace

PendingFile::PendingFile(const std::string& path, const std::string& role) : path_(path), role_(role) {
    struct stat status {};
    if (nameOf(path).empty() || (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
        fail("is a folder, not a file");
    const std::string folder = folderOf(path);
    const std::string temporary = folder + "/.varntesk-render-XXXXXX";
    if (temporary.size() >= PATH_MAX)
        fail("the path is too long");

    installSignalHandlers();
    int slot = 0;
    while (slot < kSlots && slotUsed[slot])
        ++slot;
    if (slot == kSlots)
        throw std::logic_error("more pending files than cleanup slots");
    int error = 0;
    {
        SignalBlock block;
        std::memcpy(temporaryPaths[slot], temporary.c_str(), temporary.size() + 1);
        fd_ = mkostemp(temporaryPaths[slot], O_CLOEXEC);
        error = errno;
        if (fd_ >= 0) {
            slotUsed[slot] = 1;
            slot_ = slot;
        }
    }
    if (fd_ < 0)
        fail("cannot create a file in the folder \"" + folder + "\": " + errorText(error));

    // mkostemp makes the file private; give it the permissions of any newly created file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, 0666 & ~mask) != 0) {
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
    if (slot_ >= 0) {
        SignalBlock block;
        unlink(temporaryPaths[slot_]);
        slotUsed[slot_] = 0;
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
    if (fsync(fd_) != 0)
        fail("cannot write: " + errorText(errno));
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail("cannot write: " + errorText(errno));
    SignalBlock block;
    if (rename(temporaryPaths[slot_], path_.c_str()) != 0)
        fail("cannot move the finished file into place: " + errorText(errno));
    slotUsed[slot_] = 0;
    slot_ = -1;
}

void PendingFile::fail(const std::string& what) const {
    throw Failure(kExitFile, role_ + " \"" + path_ + "\": " + what);
}

bool sameFile(const std::string& a, const std::string& b) {
    // The file's device and inode, or its folder's and its name when it does not exist yet.
    auto identity = [](const std::string& path, std::tuple<dev_t, ino_t, std::string>& id) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0) {
            id = {status.st_dev, status.st_ino, std::string()};
            return true;
        }
        if (stat(folderOf(path).c_str(), &status) != 0)
            return false;
        id = {status.st_dev, status.st_ino, nameOf(path)};
        return true;
    };
    std::tuple<dev_t, ino_t, std::string> idA, idB;
    if (!identity(a, idA) || !identity(b, idB))
        return a == b;
    return idA == idB;
}

} // namespace norvel::render
