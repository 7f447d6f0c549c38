// Writing files so that a failure never costs the file that was there: the
// bytes go to a temporary file in the target's folder, which is flushed to
// disk and renamed over the target only when it is complete. A target that
// exists and is not a regular file (a folder, a device, a pipe) is refused,
// never replaced. Symbolic links are followed: the file they point to is
// replaced and the link stays.
//
//     SafeFile out;
//     if (!out.open(path) || !out.write(bytes, size) || !out.commit())
//         complain(path + ": cannot write: " + out.error());
//
// Nothing here knows about the emulator; every front end uses it for its
// outputs (pictures, memory dumps, traces, snapshots, sound, saves).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

class SafeFile {
public:
    SafeFile() = default;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    // Without a commit the temporary file is removed.
    ~SafeFile();

    // Checks the target and creates the temporary file beside it. False
    // with the reason in error().
    bool open(const std::string& path);
    // False once any write has failed; the reason is in error().
    bool write(const void* data, size_t size);
    // The temporary file's stream, for writers that take one; check with
    // write(nullptr, 0) or commit() afterwards.
    std::FILE* stream() const { return file_; }
    // Flushes the stream to disk and renames the temporary file over the
    // target. False with the reason when that fails; the temporary file is
    // then removed and the target is as it was.
    bool commit();
    // Removes the temporary file; the target is as it was.
    void discard();

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
    std::string error_;
};

// The whole file in one call.
bool write_file_safely(const std::string& path, const void* data, size_t size, std::string& error);

// What a SafeFile::open would refuse, checked before any work is done: the
// target exists and is not a regular file, or its folder is missing or not
// writable. False with the reason.
bool check_output_path(const std::string& path, std::string& error);

// Which file a path names, for telling two names of one file apart from two
// files: an existing file by device and inode (through symbolic and hard
// links), a file still to be made by its folder's device and inode and its
// own name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;   // empty for an existing file
    bool operator==(const FileIdentity&) const = default;
};
// False when neither the file nor its folder can be found.
bool file_identity(const std::string& path, FileIdentity& identity);
