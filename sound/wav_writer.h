// A WAV file of 16-bit stereo samples at the output rate, written as it
// goes through the safe file writer: into a temporary file beside the
// target, renamed over the target only when complete, so a failed or
// interrupted run leaves any file that was there untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/safe_file.h"

class WavWriter {
public:
    // Checks the target and creates the temporary file; false with `error`
    // set when it cannot.
    bool open(const std::string& path, std::string& error);
    // Appends interleaved left, right frames; false after a write error
    // (kept until finish reports it).
    bool append(const int16_t* frames, size_t count);
    // Fills in the header and renames the file over the target. Without it
    // the temporary file is removed when the writer goes.
    bool finish(std::string& error);

private:
    SafeFile file_;
    bool open_ = false;
    uint64_t data_bytes_ = 0;
    std::string failure_;
};
