#include "tools/png_writer.h"

#include <png.h>

bool write_png(const std::string& path, const uint8_t* bgr_pixels, unsigned width, unsigned height,
               std::string& error) {
    // libpng's simplified writer takes the blue-first memory order and stores
    // the file in the standard red, green, blue order.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGR;
    if (png_image_write_to_file(&image, path.c_str(), 0, bgr_pixels, 0, nullptr) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
