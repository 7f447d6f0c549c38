// Writing a file so that a reader never sees it half written and a failed
// write never destroys what was there.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Writes to a temporary file in the target's folder, flushes it to the disk
// and renames it over the target. A target that exists and is not a regular
// file is refused. On false, `error` names the file and the reason, and the
// temporary file is gone.
bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
