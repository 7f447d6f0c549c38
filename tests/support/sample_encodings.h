// Sample encodings for the sweeps over the instruction set: a first byte,
// addressing bytes that point into RAM, the operation byte, then random bytes
// for the immediates, as long as the longest instruction.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

std::vector<uint8_t> sample_encoding(unsigned first, unsigned op, std::mt19937& random);
