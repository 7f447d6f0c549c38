// Writes the fuzz targets' seed corpora: small cartridges made with the
// instruction emitter of the tests, the demo cartridge, command lines of
// the runner (arguments separated by zero bytes), and changes to a snapshot.
//
//     make_seeds OUTPUT_FOLDER DEMO_CARTRIDGE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "core/machine.h"
#include "tests/support/asm_destination.h"
#include "tests/support/asm_endless.h"
#include "tests/support/asm_first_byte.h"
#include "tests/support/zip_fixture.h"
#include "timing/timing.h"

using namespace asm900;
namespace fs = std::filesystem;

namespace {

constexpr size_t seed_image_size = 0x200;

// The header's start address and colour flag, the program at its offset.
std::string image_of(const Program& program, bool colour = true) {
    std::string image(seed_image_size, '\0');
    image[header_start_address] = static_cast<char>(program.origin);
    image[header_start_address + 1] = static_cast<char>(program.origin >> 8);
    image[header_start_address + 2] = static_cast<char>(program.origin >> 16);
    image[header_colour_flag] = colour ? 0x10 : 0x00;
    size_t offset = program.origin - cart_low_start;
    image.replace(offset, program.bytes.size(), std::string(program.bytes.begin(), program.bytes.end()));
    return image;
}

// Opens the gate with EI 0 and loops; the vertical-blank handler counts in
// work RAM, sets a background colour and returns with RETI.
Program vblank_counter() {
    constexpr uint32_t handler = 0x200100;
    Program p;
    p << st_imm8(abs16(vbl_vector_address), static_cast<uint8_t>(handler))
      << st_imm8(abs16(vbl_vector_address + 1), static_cast<uint8_t>(handler >> 8))
      << st_imm8(abs16(vbl_vector_address + 2), static_cast<uint8_t>(handler >> 16)) << ei(0);
    p << jr(Cond::T, -2);
    Program h(handler);
    h << st_imm16(abs16(0x83E4), 0x0A53) << st_imm8(abs16(0x8118), 0x82) << reti();
    p.bytes.resize(handler - p.origin, 0);
    p.bytes.insert(p.bytes.end(), h.bytes.begin(), h.bytes.end());
    return p;
}

// Copies the joypad byte to work RAM for good.
Program joypad_copy() {
    Program p;
    p << copy8(abs16(0x4000), 0x6F82);
    p << jr(Cond::T, static_cast<int8_t>(p.origin - (p.here() + 2)));
    return p;
}

std::string arguments(const std::vector<std::string>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) text += (i ? std::string(1, '\0') : "") + args[i];
    return text;
}

bool put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds OUTPUT_FOLDER DEMO_CARTRIDGE\n");
        return 2;
    }
    fs::path cartridges = fs::path(argv[1]) / "cartridge";
    fs::path command_lines = fs::path(argv[1]) / "runner_options";
    fs::path snapshots = fs::path(argv[1]) / "snapshot";
    fs::create_directories(cartridges);
    fs::create_directories(command_lines);
    fs::create_directories(snapshots);
    fs::path flash_saves = fs::path(argv[1]) / "flash_save";
    fs::create_directories(flash_saves);
    std::error_code ec;
    fs::copy_file(argv[2], cartridges / "demo.ngc", fs::copy_options::overwrite_existing, ec);
    bool ok = !ec;
    ok = put(cartridges / "nops.ngc", image_of(Program())) && ok;
    ok = put(cartridges / "nops-monochrome.ngp", image_of(Program(), false)) && ok;
    ok = put(cartridges / "raster-rewrite.ngc", image_of(raster_rewrite_loop())) && ok;
    ok = put(cartridges / "frame-long-copy.ngc", image_of(frame_long_copy_loop())) && ok;
    ok = put(cartridges / "vblank-counter.ngc", image_of(vblank_counter())) && ok;
    ok = put(cartridges / "joypad-copy.ngc", image_of(joypad_copy())) && ok;
    // The same programs in the full-hardware profile (header byte 0x2F, see cartridge_fuzz.cpp).
    for (auto [name, program] : {std::pair{"vblank-counter-full.ngc", vblank_counter()},
                                 std::pair{"frame-long-copy-full.ngc", frame_long_copy_loop()}}) {
        std::string image = image_of(program);
        image[0x2F] = 1;
        ok = put(cartridges / name, image) && ok;
    }

    const std::vector<std::vector<std::string>> lines = {
        {"--help"},
        {"--version"},
        {"game.ngc", "--frames", "2", "--png", "shot.png", "--report"},
        {"--frames=600", "--press", "a@1-3", "--press=b@2", "--regs", "game.ngc"},
        {"game.ngc", "--dump-ram", "ram.bin", "--trace=trace.txt", "--", "-dash.ngc"},
        {"game.ngc", "--hardware", "full", "--load-flash", "game.flash", "--save-flash=game.flash", "--report"},
        {"game.ngc", "--load-state", "a.state", "--save-state", "b.state", "--frames", "0"},
        {"game.ngc", "--png="},
    };
    for (size_t i = 0; i < lines.size(); ++i)
        ok = put(command_lines / ("line-" + std::to_string(i)), arguments(lines[i])) && ok;
    // Changes to the snapshot the target starts from (see snapshot_fuzz.cpp):
    // a flag byte, then offsets and bytes; or a snapshot as it stands.
    const std::vector<std::string> snapshot_inputs = {
        std::string("\x00", 1),                               // the snapshot itself, design model
        std::string("\x04", 1),                               // and full model
        std::string("\x02\x7B\x00\x00\x00\x05", 6),            // the bank beyond the fourth, sealed
        std::string("\x02\x20\x00\x00\x00\xFF", 6),            // the first section's length
        std::string("\x00\x14\x00\x00\x00\x01", 6),            // the cartridge hash, CRC left
        std::string("\x02\x14\x00\x00\x00\x01", 6),            // the cartridge hash, sealed
        std::string("\x02\x00\x10\x00\x80\x00", 6),            // cut at 4 KiB, sealed
        std::string("\x03QFSTATE\x1A\x01\x00\x00\x00", 13),     // a header alone
    };
    for (size_t i = 0; i < snapshot_inputs.size(); ++i)
        ok = put(snapshots / ("changes-" + std::to_string(i)), snapshot_inputs[i]) && ok;
    // Changes to the save the flash target starts from (see flash_save_fuzz.cpp).
    const std::vector<std::string> flash_inputs = {
        std::string("\x00", 1),                         // the save itself
        std::string("\x02\x0C\x00\x00\x00\x01", 6),     // the image size, sealed
        std::string("\x02\x2C\x00\x00\x00\xFF", 6),     // the first record's offset, sealed
        std::string("\x02\x30\x00\x00\x00\xFF", 6),     // the first record's length, sealed
        std::string("\x02\x00\x01\x00\x80\x00", 6),     // cut in the first record, sealed
        std::string("\x03QFFLASH\x00\x01\x00\x00\x00", 13),  // a header alone
    };
    for (size_t i = 0; i < flash_inputs.size(); ++i)
        ok = put(flash_saves / ("changes-" + std::to_string(i)), flash_inputs[i]) && ok;
    // Zip files: a cartridge after another entry, and none at all.
    fs::path zips = fs::path(argv[1]) / "zip";
    fs::create_directories(zips);
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    ok = write_zip((zips / "nops.zip").string(), {{"readme.txt", bytes("read me")}, {"nops.ngc", bytes(image_of(Program()))}}) && ok;
    ok = write_zip((zips / "vblank.zip").string(), {{"vblank-counter.NGP", bytes(image_of(vblank_counter()))}}) && ok;
    ok = write_zip((zips / "no-cartridge.zip").string(), {{"notes.txt", bytes("nothing here")}}) && ok;
    if (!ok) std::fprintf(stderr, "make_seeds: cannot write the seeds into %s\n", argv[1]);
    return ok ? 0 : 1;
}
