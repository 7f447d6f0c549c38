// Resources of a program: looked up by id in its table; pictures are PNG
// data decoded once into 5-6-5 bitmaps.
#include <png.h>

#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "platform/internal.h"

using namespace platform_detail;

namespace {

// Searches in table order, so the first of two equal ids wins. The result points into the table
// itself and lives only as long as it does.
template <class Resource>
const Resource* find(std::span<const Resource> table, int id) {
    for (const Resource& r : table)
        if (r.id == id) return &r;
    return nullptr;
}

// A read cursor over picture data it does not own; position never passes the end of data.
struct PngSource {
    std::span<const uint8_t> data;
    size_t position = 0;
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // libpng wants exactly `count` bytes or an error. Comparing with what is left, rather than
    // adding to position, cannot overflow; png_error does not return.
    if (count > source->data.size() - source->position) png_error(png, "truncated picture");
    std::memcpy(out, source->data.data() + source->position, count);
    source->position += count;
}

// Errors jump back to read_png's setjmp; warnings are of no interest.
void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// Keeps the top 5, 6 and 5 bits. For example 255, 128, 64 becomes 31, 32, 8, which packs to
// 0xFC08.
Colour to_565(const uint8_t* rgb) {
    return static_cast<Colour>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

// Reads a whole PNG as 8-bit RGB rows. libpng reports errors by jumping
// back to the setjmp here, so this frame holds no object with a destructor.
bool read_png(png_structp png, png_infop info, PngSource* source, std::vector<uint8_t>* rgb,
              std::vector<png_bytep>* rows, png_uint_32* width, png_uint_32* height) {
    // The first pass gets 0 and goes on; a libpng error lands here again with 1. The buffers
    // belong to decode_png, which frees them either way.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, read_png_bytes);
    png_read_info(png, info);
    // These bring palette, grey, 16-bit and transparent pictures to three bytes a pixel. They must
    // precede png_read_update_info, so that the row size checked below is the converted one. Alpha
    // is dropped, not blended.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    // Bounds the buffer to 4096 * 4096 * 3 = 50331648 bytes, and makes sure that libpng writes
    // rows of just the length that the row pointers below allow.
    if (*width > 4096 || *height > 4096 || png_get_rowbytes(png, info) != *width * 3)
        png_error(png, "unexpected picture size");
    rgb->assign(size_t(*width) * *height * 3, 0);
    rows->resize(*height);
    // The rows point into rgb, which must not be resized until the picture is read.
    for (png_uint_32 y = 0; y < *height; ++y) (*rows)[y] = &(*rgb)[size_t(y) * *width * 3];
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

// Null for data that is not a readable picture.
std::unique_ptr<Bitmap> decode_png(std::span<const uint8_t> data) {
    // The size is tested first because the signature check reads 8 bytes.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    PngSource source{data};
    std::vector<uint8_t> rgb;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    bool ok = info && read_png(png, info, &source, &rgb, &rows, &width, &height);
    // Reached after success and failure alike, as read_png turns errors into a plain false.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = static_cast<int>(width);
    bitmap->height = static_cast<int>(height);
    bitmap->pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < bitmap->pixels.size(); ++i) bitmap->pixels[i] = to_565(&rgb[3 * i]);
    return bitmap;
}

// Decoded pictures by (table, kind, id); guarded by the kernel lock.
std::map<std::tuple<Instance, bool, int>, std::unique_ptr<Bitmap>> pictures;

// Decodes on first use and then answers from the cache. The bitmap belongs to `pictures`, so
// callers must not delete it, and the pointer holds until reset_resources. `icon` is part of the
// key because a bitmap and an icon may have the same id.
const Bitmap* load_picture(Instance instance, bool icon, int id) {
    if (!instance) return nullptr;
    std::lock_guard lock(kernel_mutex());
    auto key = std::make_tuple(instance, icon, id);
    auto it = pictures.find(key);
    if (it != pictures.end()) return it->second.get();
    const PictureResource* r = find(icon ? instance->icons : instance->bitmaps, id);
    if (!r) return nullptr;
    std::unique_ptr<Bitmap> bitmap = decode_png(r->png);
    // A failure is not cached, so the next call decodes again.
    if (!bitmap) return nullptr;
    return (pictures[key] = std::move(bitmap)).get();
}

}  // namespace

namespace platform_detail {

// Ends the life of every bitmap handed out so far; no caller may still hold one.
void reset_resources() {
    std::lock_guard lock(kernel_mutex());
    pictures.clear();
}

}  // namespace platform_detail

// Returns a copy cut to max_length characters: "hello" with 3 gives "hel". A null instance or
// unknown id gives an empty string.
std::string load_string(Instance instance, int id, size_t max_length) {
    if (!instance) return {};
    const StringResource* r = find(instance->strings, id);
    if (!r) return {};
    return std::string(r->text.substr(0, max_length));
}

const Bitmap* load_bitmap(Instance instance, int id) { return load_picture(instance, false, id); }
const Bitmap* load_icon(Instance instance, int id) { return load_picture(instance, true, id); }

// Unlike pictures, this and the lookups below return the table's own entry, with no lock or cache.
const AcceleratorTable* load_accelerators(Instance instance, int id) {
    return instance ? find(instance->accelerators, id) : nullptr;
}

const DialogResource* find_dialog(Instance instance, int id) {
    return instance ? find(instance->dialogs, id) : nullptr;
}

const MenuResource* find_menu(Instance instance, int id) {
    return instance ? find(instance->menus, id) : nullptr;
}

const MenuBarResource* find_menu_bar(Instance instance, int id) {
    return instance ? find(instance->menu_bars, id) : nullptr;
}
