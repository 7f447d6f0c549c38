// The RIFF header's two sizes are only known at the end: the header is
// written with zero sizes first and filled in by finish.
#include "sound/wav_writer.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/mixer.h"

namespace {

constexpr uint16_t pcm_format = 1;
constexpr uint16_t channel_count = sides;
constexpr uint16_t bits_per_sample = 16;
// One frame, left and right together: 2 * 16 / 8 = 4 bytes.
constexpr uint16_t block_bytes = channel_count * bits_per_sample / 8;
constexpr uint32_t header_bytes = 44;
// The RIFF size field counts everything after itself in 32 bits.
constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - (header_bytes - 8);

using Header = std::array<uint8_t, header_bytes>;

// WAV numbers are stored low byte first; shifting gives that order on any host.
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
    // The first 8 bytes, the tag and this field, are not counted: 400 data bytes give 436.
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

}  // namespace

bool WavWriter::open(const std::string& path, std::string& error) {
    data_bytes_ = 0;
    failure_.clear();
    Header h = header(0);
    // A header that fails to write also leaves the writer closed, so append and finish then
    // refuse.
    open_ = file_.open(path) && file_.write(h.data(), h.size());
    if (!open_) {
        error = file_.error();
        file_.discard();
    }
    return open_;
}

bool WavWriter::append(const int16_t* frames, size_t count) {
    // After one failure nothing more is written, since the data would have a gap.
    if (!open_ || !failure_.empty()) return false;
    uint64_t bytes = uint64_t{count} * block_bytes;
    // This bound keeps data_bytes_ within 32 bits, so the cast in finish and the sum in the header
    // cannot overflow.
    if (data_bytes_ + bytes > max_data_bytes) {
        failure_ = "the sound is longer than a WAV file can hold";
        return false;
    }
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < count * channel_count; ++i) put16(&out[2 * i], static_cast<uint16_t>(frames[i]));
    if (!file_.write(out.data(), out.size())) {
        failure_ = file_.error();
        return false;
    }
    // Counted after the write succeeds, so the header's size matches the data.
    data_bytes_ += bytes;
    return true;
}

bool WavWriter::finish(std::string& error) {
    if (!open_) {
        error = "no file is open";
        return false;
    }
    // Cleared before the outcome is known: a second finish reports that no file is open.
    open_ = false;
    Header h = header(static_cast<uint32_t>(data_bytes_));
    // The order matters: a kept failure skips the rest, and commit comes last, so the target is
    // replaced only once the real sizes are in the header.
    bool ok = failure_.empty() && std::fseek(file_.stream(), 0, SEEK_SET) == 0 && file_.write(h.data(), h.size()) &&
              file_.commit();
    if (!ok) {
        // The earliest failure is reported. A failed fseek leaves no text in file_, hence the
        // fixed message.
        error = !failure_.empty() ? failure_ : !file_.error().empty() ? file_.error() : "cannot seek to the header";
        file_.discard();
    }
    return ok;
}
