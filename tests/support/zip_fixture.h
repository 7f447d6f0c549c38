// Zip files for tests: entries of given names and contents, written with
// libzip (deflated), or the bytes of such a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// False when libzip could not write it.
bool write_zip(const std::string& path, const ZipEntries& entries);
std::vector<uint8_t> zip_bytes(const ZipEntries& entries);
