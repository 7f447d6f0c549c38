#include "util/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Long enough to recognise a left-over temporary file by its target, short
// enough that the longest file name still leaves room for the suffix.
constexpr size_t temporary_name_stem = 64;
constexpr int temporary_name_attempts = 100;

std::string reason(int error) { return std::strerror(error); }

// The file a symbolic link leads to, so that the link itself stays; other
// paths as they are. False for a link that leads nowhere.
bool resolve_target(const std::string& path, std::string& target, std::string& error) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        target = path;
        return true;
    }
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) {
        error = "a symbolic link that leads to no file";
        return false;
    }
    target = resolved.string();
    return true;
}

std::string folder_of(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// An existing target must be a regular file; `exists` tells whether there
// is one, `mode` its permission bits.
bool check_target(const std::string& target, bool& exists, mode_t& mode, std::string& error) {
    struct stat st;
    if (stat(target.c_str(), &st) != 0) {
        // A missing folder on the way is reported by the folder's check.
        if (errno != ENOENT && errno != ENOTDIR) {
            error = reason(errno);
            return false;
        }
        exists = false;
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    exists = true;
    mode = st.st_mode & 07777;
    return true;
}

bool check_folder(const std::string& folder, std::string& error) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        error = errno == ENOENT ? "its folder does not exist" : "its folder cannot be found: " + reason(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "its folder is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "its folder is not writable: " + reason(errno);
        return false;
    }
    return true;
}

// Creates ".NAME.PID-N" beside the target, with the permissions a new file
// gets (the umask applies), or those of the file it replaces.
int create_temporary(const std::string& target, bool exists, mode_t mode, std::string& temporary,
                     std::string& error) {
    static std::atomic<unsigned> counter{0};
    fs::path path(target);
    std::string stem = path.filename().string().substr(0, temporary_name_stem);
    std::string prefix = (path.parent_path() / ("." + stem + "." + std::to_string(getpid()) + "-")).string();
    for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        temporary = prefix + std::to_string(counter++);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = reason(errno);
            return -1;
        }
        if (exists && fchmod(fd, mode) != 0) {
            error = reason(errno);
            ::close(fd);
            unlink(temporary.c_str());
            return -1;
        }
        return fd;
    }
    error = "no free name for a temporary file beside it";
    return -1;
}

// The rename itself is made durable as far as the folder allows; a folder
// that cannot be synced leaves the file written all the same.
void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    ::close(fd);
}

}  // namespace

SafeFile::~SafeFile() { discard(); }

bool SafeFile::fail(const std::string& what) {
    error_ = what;
    discard();
    return false;
}

bool SafeFile::open(const std::string& path) {
    discard();
    error_.clear();
    if (path.empty()) return fail("no file name");
    bool exists = false;
    mode_t mode = 0;
    if (!resolve_target(path, target_, error_) || !check_target(target_, exists, mode, error_) ||
        !check_folder(folder_of(target_), error_))
        return fail(error_);
    int fd = create_temporary(target_, exists, mode, temporary_, error_);
    if (fd < 0) {
        temporary_.clear();
        return fail(error_);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        return fail(reason(errno));
    }
    return true;
}

bool SafeFile::write(const void* data, size_t size) {
    if (!file_) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) return fail(reason(errno));
    if (std::ferror(file_)) return fail("a write failed");
    return true;
}

bool SafeFile::commit() {
    if (!file_) {
        if (error_.empty()) error_ = "not open";
        return false;
    }
    if (std::fflush(file_) != 0 || std::ferror(file_)) return fail(reason(errno));
    if (fsync(fileno(file_)) != 0) return fail(reason(errno));
    int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) return fail(reason(errno));
    // Something may have taken the target's place since the open.
    bool exists = false;
    mode_t mode = 0;
    if (!check_target(target_, exists, mode, error_)) return fail(error_);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(reason(errno));
    temporary_.clear();
    sync_folder(folder_of(target_));
    return true;
}

void SafeFile::discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool write_file_safely(const std::string& path, const void* data, size_t size, std::string& error) {
    SafeFile file;
    bool ok = file.open(path) && file.write(data, size) && file.commit();
    if (!ok) error = file.error();
    return ok;
}

bool check_output_path(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    std::string target;
    bool exists = false;
    mode_t mode = 0;
    return resolve_target(path, target, error) && check_target(target, exists, mode, error) &&
           check_folder(folder_of(target), error);
}

bool file_identity(const std::string& path, FileIdentity& identity) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        identity = {st.st_dev, st.st_ino, {}};
        return true;
    }
    fs::path p(path);
    if (stat(folder_of(path).c_str(), &st) != 0) return false;
    identity = {st.st_dev, st.st_ino, p.filename().string()};
    return true;
}
