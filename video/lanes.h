// Sixteen bytes of a row as one vector (GCC's vector extension), for the
// row loops of the line drawing, the priority clear and the conversion.
// Loads and stores go through memcpy, so a row needs no alignment.
#pragma once

#include <cstdint>
#include <cstring>

typedef uint8_t Lanes __attribute__((vector_size(16)));
constexpr unsigned lane_count = sizeof(Lanes);

inline Lanes load_lanes(const uint8_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(uint8_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// Whether every lane is 0: the two 64-bit halves ORed together.
inline bool lanes_zero(Lanes v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}
