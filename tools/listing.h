// The runner's listing of a cartridge image: one instruction a line,
//
//     20D629  BF 9C 37              LDA XSP,(XSP-0x64)
//
// its address in the 0x200000 window, its bytes, its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Lists the instructions that start from `from` up to `to` (inclusive; the
// end of the image when absent) of the image loaded into cart_rom, whose
// size is cartridge_size. False with the reason when `from` lies outside the
// image.
bool print_listing(uint32_t from, std::optional<uint32_t> to, std::string& error);
