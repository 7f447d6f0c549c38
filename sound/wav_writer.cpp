// The RIFF header's two sizes are only known at the end: the header is
// written with zero sizes first and filled in by finish.
#include "sound/wav_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "sound/mixer.h"

namespace {

constexpr uint16_t pcm_format = 1;
constexpr uint16_t channel_count = sides;
constexpr uint16_t bits_per_sample = 16;
constexpr uint16_t block_bytes = channel_count * bits_per_sample / 8;
constexpr uint32_t header_bytes = 44;
// The RIFF size field counts everything after itself in 32 bits.
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - (header_bytes - 8);
constexpr mode_t created_file_mode = 0644;

using Header = std::array<uint8_t, header_bytes>;

void put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
    put16(at, static_cast<uint16_t>(v));
    put16(at + 2, static_cast<uint16_t>(v >> 16));
}

Header header(uint32_t data_bytes) {
    Header h{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(&h[4], data_bytes + header_bytes - 8);
    put32(&h[16], 16);   // the format block's size
    put16(&h[20], pcm_format);
    put16(&h[22], channel_count);
    put32(&h[24], output_rate);
    put32(&h[28], output_rate * block_bytes);
    put16(&h[32], block_bytes);
    put16(&h[34], bits_per_sample);
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], data_bytes);
    return h;
}

template <typename Bytes>
bool write_all(std::FILE* file, const Bytes& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

WavWriter::~WavWriter() { discard(); }

bool WavWriter::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    temp_path_ = name.data();
    fchmod(fd, created_file_mode);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        error = std::strerror(errno);
        close(fd);
        discard();
        return false;
    }
    data_bytes_ = 0;
    failure_.clear();
    if (!write_all(file_, header(0))) {
        error = std::strerror(errno);
        discard();
        return false;
    }
    return true;
}

bool WavWriter::append(const int16_t* frames, size_t count) {
    if (!file_ || !failure_.empty()) return false;
    uint64_t bytes = uint64_t{count} * block_bytes;
    if (data_bytes_ + bytes > max_data_bytes) {
        failure_ = "the sound is longer than a WAV file can hold";
        return false;
    }
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < count * channel_count; ++i) put16(&out[2 * i], static_cast<uint16_t>(frames[i]));
    if (!write_all(file_, out)) {
        failure_ = std::strerror(errno);
        return false;
    }
    data_bytes_ += bytes;
    return true;
}

bool WavWriter::finish(std::string& error) {
    if (!file_) {
        error = "no file is open";
        return false;
    }
    bool ok = failure_.empty();
    if (ok) ok = std::fseek(file_, 0, SEEK_SET) == 0 && write_all(file_, header(static_cast<uint32_t>(data_bytes_)));
    if (ok) ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    if (!ok && failure_.empty()) failure_ = std::strerror(errno);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(temp_path_.c_str(), path_.c_str()) != 0) ok = false;
    if (!ok) {
        error = failure_.empty() ? std::strerror(errno) : failure_;
        discard();
        return false;
    }
    temp_path_.clear();
    return true;
}

void WavWriter::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
}
