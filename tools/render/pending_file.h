#pragma once
// An output file written under a temporary name in its own folder and renamed over its final name only
// when complete, so that a failed or interrupted run leaves neither a half-written file nor a stray
// temporary behind.

#include <cstddef>
#include <string>

namespace norvel::render {

class PendingFile {
public:
    // Creates the temporary file next to `path`; `role` ("OUT", "--save-state") names it in messages.
    // Throws Failure(kExitFile) when the folder cannot take it or `path` is a folder.
    PendingFile(const std::string& path, const std::string& role);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int descriptor() const { return fd_; }
    // Appends bytes to the temporary file; throws Failure(kExitFile).
    void write(const char* data, std::size_t size);
    // Flushes the temporary file to disk and renames it to the final name; throws Failure(kExitFile).
    void commit();

    const std::string& path() const { return path_; }
    const std::string& role() const { return role_; }

private:
    void discard();
    [[noreturn]] void fail(const std::string& what) const;

    std::string path_;
    std::string role_;
    int slot_ = -1; // entry in the table that a termination signal cleans up
    int fd_ = -1;
};

// Whether two paths name one file: the same device and inode when both exist; for files yet to be
// created, the same folder and name.
bool sameFile(const std::string& a, const std::string& b);

} // namespace norvel::render
