#pragma once
// Where an output goes. A file is written under a temporary name in its own folder and renamed over its
// final name only when complete, so that a failed or interrupted run leaves neither a half-written file nor
// a stray temporary behind; a symbolic link has the file it points to written. A device that can seek
// (/dev/null) is written directly. A pipe, a socket or a device that cannot seek is streamed to where the
// container allows it (its header then says the length is unknown); otherwise it gets the finished file,
// written to an unnamed temporary file first so that its headers carry their final sizes, and copied out on
// commit. A device node is never replaced.

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <tuple>

namespace norvel::render {

class PendingFile {
public:
    // `path` "-" is standard output. `role` ("OUT", "--save-state") names it in messages. `streamable`: the
    // content can go to a stream front to back. Throws Failure(kExitFile) when the folder cannot take the file
    // or `path` is a folder, and Failure(kExitUsage) when standard output is a terminal.
    PendingFile(const std::string& path, const std::string& role, bool streamable = false);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where the file's bytes are written; it can seek unless the file is streamed.
    int descriptor() const { return fd_; }
    bool streamed() const { return kind_ == Kind::Streamed; }
    // Appends bytes; throws Failure(kExitFile).
    void write(const char* data, std::size_t size);
    // Puts the finished file in place (renames it, or copies it out to a stream); throws Failure(kExitFile).
    void commit();

    const std::string& path() const { return path_; }
    const std::string& role() const { return role_; }

private:
    enum class Kind { Renamed, Direct, Streamed, Copied };

    void openRenamed(const std::string& target);
    void discard();
    [[noreturn]] void fail(const std::string& what) const;

    std::string path_;
    std::string role_;
    Kind kind_ = Kind::Renamed;
    std::string target_; // Renamed: the file that the temporary replaces, links resolved
    int slot_ = -1;      // Renamed: entry in the table that a termination signal cleans up
    int fd_ = -1;
    int streamFd_ = -1; // Copied: the pipe or device that receives the finished file
};

// What the same-file guard compares: the device and inode of an existing file; for a file yet to be created,
// its folder's device and inode and its name.
using FileIdentity = std::tuple<dev_t, ino_t, std::string>;

// Links are followed. A path whose folder cannot be examined is identified by the path itself.
FileIdentity identityOf(const std::string& path);

// The file open on a standard stream when it is a regular file; a pipe, a terminal or a device holds nothing
// that an output could destroy.
std::optional<FileIdentity> identityOfStream(int fd);

} // namespace norvel::render
