#include "tools/png_writer.h"

#include <png.h>

#include <vector>

#include "util/safe_file.h"

bool write_png(const std::string& path, const uint8_t* bgr_pixels, unsigned width, unsigned height,
               std::string& error) {
    // libpng's simplified writer takes the blue-first memory order and stores
    // the file in the standard red, green, blue order. It encodes into
    // memory: its own file writer removes the path when a write fails.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (png_image_write_get_memory_size(image, size, 0, bgr_pixels, 0, nullptr) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, bgr_pixels, 0, nullptr) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return write_file_safely(path, bytes.data(), size, error);
}
