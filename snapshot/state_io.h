// Little-endian writing and reading of snapshot bytes, one value at a time,
// so that no record's memory layout ever reaches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Writes into a span; bytes past its end are counted but not stored, so a
// record that writes more than its section holds shows in written().
class StateWriter {
public:
    explicit StateWriter(std::span<uint8_t> out) : out_(out) {}

    void u8(uint8_t v) {
        if (at_ < out_.size()) out_[at_] = v;
        ++at_;
    }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void bytes(const uint8_t* from, size_t n) {
        if (at_ <= out_.size() && n <= out_.size() - at_) std::memcpy(out_.data() + at_, from, n);
        at_ += n;
    }
    // The next n bytes, for a nested writer to fill; the writer moves past them.
    std::span<uint8_t> reserve(size_t n) {
        size_t from = at_ < out_.size() ? at_ : out_.size();
        size_t kept = n < out_.size() - from ? n : out_.size() - from;
        at_ += n;
        return out_.subspan(from, kept);
    }
    size_t written() const { return at_; }

private:
    std::span<uint8_t> out_;
    size_t at_ = 0;
};

// Reads from a span; reads past its end give zero bytes and count as read,
// so a reader never leaves the span whatever it is asked for.
class StateReader {
public:
    explicit StateReader(std::span<const uint8_t> in) : in_(in) {}

    uint8_t u8() {
        uint8_t v = at_ < in_.size() ? in_[at_] : 0;
        ++at_;
        return v;
    }
    uint16_t u16() {
        uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (uint16_t{u8()} << 8));
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (uint32_t{u16()} << 16);
    }
    uint64_t u64() {
        uint64_t lo = u32();
        return lo | (uint64_t{u32()} << 32);
    }
    void bytes(uint8_t* to, size_t n) {
        size_t available = at_ < in_.size() ? in_.size() - at_ : 0;
        size_t copied = n < available ? n : available;
        if (copied != 0) std::memcpy(to, in_.data() + at_, copied);
        std::memset(to + copied, 0, n - copied);
        at_ += n;
    }

private:
    std::span<const uint8_t> in_;
    size_t at_ = 0;
};
