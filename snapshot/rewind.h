// The machine's recent past, for stepping back in time. One snapshot is
// recorded per pass; the newest is kept whole and every older one as the
// compressed difference (XOR) from the one after it, so that going back a
// pass costs one decompression and one restore. The oldest passes are
// dropped to stay within the memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

constexpr size_t default_rewind_budget = 64u << 20;

class RewindHistory {
public:
    explicit RewindHistory(size_t budget = default_rewind_budget);
    ~RewindHistory();
    RewindHistory(const RewindHistory&) = delete;
    RewindHistory& operator=(const RewindHistory&) = delete;

    // The machine as it is now, between passes. A snapshot of another
    // cartridge than the history holds starts a new history.
    void record();
    // Restores the machine one recorded pass before the newest and makes
    // that the newest; false when no earlier pass is left.
    bool step_back();
    void clear();

    // Passes that step_back can still go back.
    size_t steps() const { return differences_.size(); }
    // Bytes held: the differences, the newest snapshot and the work buffers.
    size_t memory_used() const;

private:
    size_t budget_;
    std::vector<uint8_t> newest_;
    std::vector<uint8_t> taken_;      // the snapshot being recorded
    std::vector<uint8_t> packed_;     // compression output, before it is stored
    std::deque<std::vector<uint8_t>> differences_;   // oldest first
    size_t difference_bytes_ = 0;
    ZSTD_CCtx_s* compressor_;
    ZSTD_DCtx_s* decompressor_;
};
