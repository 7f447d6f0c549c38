/*
 * Replaces a file by filling a hidden temporary file beside it and renaming that over the target.
 * The permission change, the writing and the flush run in order and stop at the first failure. The
 * errno of that failure is saved before close and unlink can change it, so the message gives the
 * real cause.
 */
#include "snapshot/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal may interrupt a write before any byte is taken; that is retried, not treated as
        // a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    std::error_code ec;
    // Looks at the path itself without following it, so a symbolic link is refused too.
    fs::file_status status = fs::symlink_status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        error = path + ": cannot write: not a regular file";
        return false;
    }
    fs::path target(path);
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // "a.bin" the template is "./.a.bin.XXXXXX".
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = path + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a snapshot is an ordinary document.
    bool ok = ::fchmod(fd, 0644) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (ok) saved = errno;
    error = path + ": cannot write: " + std::strerror(saved);
    ::unlink(temporary.c_str());
    return false;
}
