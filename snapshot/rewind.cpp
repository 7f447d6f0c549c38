// zstd at its fastest level: on the differences of consecutive passes it
// packs smaller than zlib's fastest and several times faster both ways, so
// recording costs little beside a pass and stepping back keeps pace.
#include "snapshot/rewind.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "snapshot/snapshot.h"

namespace {

constexpr int compression_level = 1;
// The header bytes that name the format and the cartridge.
constexpr size_t identity_length = 28;

// Eight bytes at a time: byte stores could alias the vectors' own fields,
// which keeps a plain byte loop from being widened.
void xor_into(std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
    uint8_t* a = to.data();
    const uint8_t* b = from.data();
    size_t n = to.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        std::memcpy(a + i, &x, 8);
    }
    for (; i < n; ++i) a[i] ^= b[i];
}

}  // namespace

RewindHistory::RewindHistory(size_t budget)
    : budget_(budget), compressor_(ZSTD_createCCtx()), decompressor_(ZSTD_createDCtx()) {}

RewindHistory::~RewindHistory() {
    ZSTD_freeCCtx(compressor_);
    ZSTD_freeDCtx(decompressor_);
}

void RewindHistory::clear() {
    newest_.clear();
    differences_.clear();
    difference_bytes_ = 0;
}

size_t RewindHistory::memory_used() const {
    return difference_bytes_ + differences_.size() * sizeof(std::vector<uint8_t>) + newest_.capacity() +
           taken_.capacity() + packed_.capacity();
}

void RewindHistory::record() {
    save_state(taken_);
    bool same_machine = taken_.size() == newest_.size() &&
                        std::memcmp(taken_.data(), newest_.data(), identity_length) == 0;
    if (!same_machine) {
        clear();
        newest_.swap(taken_);
        return;
    }
    // taken_ becomes the newest; what is left in it afterwards is the
    // difference that leads back to the one before.
    xor_into(newest_, taken_);
    packed_.resize(ZSTD_compressBound(newest_.size()));
    size_t n = ZSTD_compressCCtx(compressor_, packed_.data(), packed_.size(), newest_.data(), newest_.size(),
                                 compression_level);
    newest_.swap(taken_);
    if (ZSTD_isError(n)) {
        // Without this difference nothing before it can be reached.
        differences_.clear();
        difference_bytes_ = 0;
        return;
    }
    differences_.emplace_back(packed_.begin(), packed_.begin() + static_cast<std::ptrdiff_t>(n));
    difference_bytes_ += n;
    while (!differences_.empty() && memory_used() > budget_) {
        difference_bytes_ -= differences_.front().size();
        differences_.pop_front();
    }
}

bool RewindHistory::step_back() {
    if (differences_.empty()) return false;
    const std::vector<uint8_t>& packed = differences_.back();
    taken_.resize(newest_.size());
    size_t n = ZSTD_decompressDCtx(decompressor_, taken_.data(), taken_.size(), packed.data(), packed.size());
    std::string reason;
    if (ZSTD_isError(n) || n != taken_.size()) {
        clear();
        return false;
    }
    xor_into(taken_, newest_);
    if (!load_state(taken_, reason)) {
        clear();
        return false;
    }
    difference_bytes_ -= packed.size();
    differences_.pop_back();
    newest_.swap(taken_);
    return true;
}
