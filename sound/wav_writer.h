// A WAV file of 16-bit stereo samples at the output rate, written as it
// goes into a temporary file beside the target and renamed over the target
// only when complete, so a failed or interrupted run leaves any file that
// was there untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Creates the temporary file; false with `error` set when it cannot.
    bool open(const std::string& path, std::string& error);
    // Appends interleaved left, right frames; false after a write error
    // (kept until finish reports it).
    bool append(const int16_t* frames, size_t count);
    // Fills in the header, closes the file and renames it over the target.
    bool finish(std::string& error);

private:
    void discard();

    std::string path_;
    std::string temp_path_;
    std::FILE* file_ = nullptr;
    uint64_t data_bytes_ = 0;
    std::string failure_;
};
