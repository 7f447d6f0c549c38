// Snapshots of the whole machine: everything that decides what it does
// next, as bytes or as a file. They are taken and restored between passes
// (after convert_frame), with a cartridge loaded and started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Bytes of a snapshot of the running machine. Every snapshot of one
// cartridge has this size.
size_t state_size();

// The machine as a snapshot, into `out` (resized to state_size()).
void save_state(std::vector<uint8_t>& out);
std::vector<uint8_t> save_state();

// Restores the machine from a snapshot of the loaded cartridge. Everything
// is checked first: on false, `reason` says why in a few words and the
// machine is exactly as it was.
bool load_state(std::span<const uint8_t> snapshot, std::string& reason);

// The same through a file. The file is written to a temporary name in its
// folder and renamed into place when complete, so a failed write leaves
// whatever was there. On false, `error` names the file and the reason.
bool save_state_file(const std::string& path, std::string& error);
bool load_state_file(const std::string& path, std::string& error);
