/*
 * Writes entries to an archive on disk; zip_bytes does so in a temporary file, reads it back and
 * deletes it, returning an empty vector when writing fails.
 */
#include "tests/support/zip_fixture.h"

#include <zip.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

bool write_zip(const std::string& path, const ZipEntries& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return false;
    for (const auto& [name, content] : entries) {
        // The final 0 leaves the buffer with the caller; libzip reads it in zip_close, so entries
        // must live until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            // A source that was not added still belongs to the caller.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::vector<uint8_t> zip_bytes(const ZipEntries& entries) {
    // The process id keeps test processes that run side by side on separate files.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("quillfrog_zip_bytes_" + std::to_string(::getpid()) + ".zip")).string();
    std::vector<uint8_t> bytes;
    if (write_zip(path, entries)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(path.c_str());
    return bytes;
}
