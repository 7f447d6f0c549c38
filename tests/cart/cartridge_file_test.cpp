// Cartridge files as users have them: plain and zipped images, the reasons
// a file is refused (the system's, the zip library's, the loader's), and
// the check whether an image looks like a cartridge at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cart/cart.h"
#include "cart/cartridge_file.h"
#include "core/machine.h"
#include "tests/support/machine.h"
#include "tests/support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks how a cartridge image gets from a file, plain or zipped, or from a buffer into cart_rom.
// image builds a small cartridge, the fixture writes it to a folder of its own, and holds compares
// what the loader left in cart_rom and cartridge_size with the bytes that went in. For refusals,
// the opened flag and the reason text of the returned CartridgeLoad are compared. The loaded
// cartridge is shared global state, so a case clears memory or loads a known image first wherever
// leftovers could make it pass.
constexpr char licence[] = " LICENSED BY SNK CORPORATION";

// A small image with a header: its start address and the header text.
std::vector<uint8_t> image(uint32_t start = 0x200040, const std::string& text = licence, size_t size = 0x100) {
    std::vector<uint8_t> bytes(size, 0);
    // The body starts at 0x40 with 0x40 * 3 + 1 = 0xC1. The factor is odd, so a run of 256 bytes
    // holds no value twice and a shifted copy does not compare equal.
    for (size_t k = 0x40; k < size; ++k) bytes[k] = static_cast<uint8_t>(k * 3 + 1);
    std::copy(text.begin(), text.begin() + std::min<size_t>(text.size(), header_text_length), bytes.begin());
    bytes[header_start_address] = start & 0xFF;
    bytes[header_start_address + 1] = (start >> 8) & 0xFF;
    bytes[header_start_address + 2] = (start >> 16) & 0xFF;
    return bytes;
}

class CartridgeFileTest : public MachineTest {
protected:
    void TearDown() override {
        // The folder name is the same for all tests of one process, so removing it here lets the
        // next test start with no files, which the count of directory entries relies on.
        fs::remove_all(folder);
        MachineTest::TearDown();
    }
    std::string path(const std::string& name) { return (folder / name).string(); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before its path is handed to a loader.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
        return path(name);
    }
    bool holds(const std::vector<uint8_t>& bytes) {
        return cartridge_size == int32_t(bytes.size()) && std::equal(bytes.begin(), bytes.end(), cart_rom);
    }
    fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("quillfrog_cartfile_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
};

TEST_F(CartridgeFileTest, PlainAndZippedImagesLoad) {
    const std::vector<uint8_t> cart = image();
    // Differs from cart in one header byte, 0x80 against 0x40 in the start address, so taking the
    // wrong zip entry makes holds fail.
    const std::vector<uint8_t> other = image(0x200080);
    // Building the table also writes the files: the comma operator runs write_zip first and then
    // yields the path. The entry names pin the choice: readme.txt and a.ngpcx are passed over, NGC
    // in capitals inside a folder counts, and the first match wins over second.ngc.
    const struct { const char* name; std::string file; } cases[] = {
        {"plain", write("plain.ngc", cart)},
        {"zipped alone", (write_zip(path("one.zip"), {{"game.ngp", cart}}), path("one.zip"))},
        {"after other entries", (write_zip(path("readme.zip"), {{"readme.txt", other}, {"dir/game.NGC", cart},
                                                                {"second.ngc", other}}),
                                 path("readme.zip"))},
        {"the .ngpc and .npc names", (write_zip(path("long.zip"), {{"a.ngpcx", other}, {"b.npc", cart}}), path("long.zip"))},
        {"a zip by its first bytes, whatever its name", (write_zip(path("zip.ngc"), {{"c.ngpc", cart}}), path("zip.ngc"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_memory();
        CartridgeLoad load = load_cartridge_file(c.file.c_str());
        EXPECT_TRUE(load.loaded) << load.reason;
        EXPECT_TRUE(holds(cart));
        EXPECT_EQ(cartridge_hash, image_hash(cart.data(), cart.size()));
    }
    // No file is left behind beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 5);
}

TEST_F(CartridgeFileTest, RefusalsNameTheirReason) {
    const std::vector<uint8_t> cart = image();
    std::vector<uint8_t> zip = zip_bytes({{"game.ngc", cart}});
    // The directory of a zip file stands at its end, so the first half has entry data but no
    // directory.
    write("truncated.zip", std::vector<uint8_t>(zip.begin(), zip.begin() + ptrdiff_t(zip.size() / 2)));
    write("text.zip", std::vector<uint8_t>{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    write_zip(path("none.zip"), {{"readme.txt", cart}, {"game.ngc.bak", cart}});
    write_zip(path("big.zip"), {{"big.ngc", std::vector<uint8_t>(cart_rom_size + 1, 0x55)}});
    write_zip(path("empty-entry.zip"), {{"nothing.ngp", {}}});
    std::vector<uint8_t> end_record(22, 0);   // a zip file of no entries
    std::copy_n("PK\5\6", 4, end_record.begin());
    write("zero.zip", end_record);
    write("empty.ngp", {});
    std::vector<uint8_t> over(cart_rom_size + 1, 1);
    write("over.ngc", over);
    fs::create_directories(folder / "folder.ngc");
    // opened tells a file that could not be opened from one whose contents were refused. reason is
    // searched for as a part of the text, so the zip library's own words may follow "damaged zip
    // file: ".
    const struct { const char* name; std::string file; bool opened; std::string reason; } cases[] = {
        {"missing", path("missing.ngc"), false, "No such file or directory"},
        {"a directory", path("folder.ngc"), false, "Is a directory"},
        {"empty", path("empty.ngp"), true, "the file is empty"},
        {"over 4 MiB", path("over.ngc"), true, "larger than 4 MiB"},
        {"a damaged zip", path("truncated.zip"), true, "damaged zip file: "},
        {"text named .zip", path("text.zip"), true, "damaged zip file: Not a zip archive"},
        {"no cartridge in it", path("none.zip"), true, "the zip file holds no cartridge image"},
        {"a zip of no entries", path("zero.zip"), true, "the zip file holds no cartridge image"},
        {"an entry over 4 MiB", path("big.zip"), true, "big.ngc in the zip file is larger than 4 MiB"},
        {"an empty entry", path("empty-entry.zip"), true, "nothing.ngp in the zip file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloaded for every case, since a refused plain file may leave other memory behind, and
        // the zip check below needs this cartridge in place.
        ASSERT_TRUE(load_cartridge_file(write("good.ngc", cart).c_str()).loaded);
        CartridgeLoad load = load_cartridge_file(c.file.c_str());
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(load.opened, c.opened);
        EXPECT_NE(load.reason.find(c.reason), std::string::npos) << load.reason;
        // A refused zip leaves the cartridge that was there.
        if (std::string(c.file).ends_with(".zip")) {
            EXPECT_TRUE(holds(cart));
        }
    }
    // The superuser can open the file whatever its permission bits say, so the case is left out
    // there.
    if (geteuid() != 0) {
        std::string locked = write("locked.ngc", cart);
        fs::permissions(locked, fs::perms::none);
        CartridgeLoad load = load_cartridge_file(locked.c_str());
        EXPECT_FALSE(load.opened);
        EXPECT_EQ(load.reason, "Permission denied");
    }
}

TEST_F(CartridgeFileTest, BytesInMemoryMayBeZipped) {
    const std::vector<uint8_t> cart = image();
    std::string reason;
    std::vector<uint8_t> zip = zip_bytes({{"in.ngp", cart}});
    EXPECT_TRUE(load_cartridge_data(zip.data(), zip.size(), reason)) << reason;
    EXPECT_TRUE(holds(cart));
    clear_memory();
    EXPECT_TRUE(load_cartridge_data(cart.data(), cart.size(), reason)) << reason;
    EXPECT_TRUE(holds(cart));
    zip.resize(40);
    EXPECT_FALSE(load_cartridge_data(zip.data(), zip.size(), reason));
    EXPECT_NE(reason.find("damaged zip file"), std::string::npos) << reason;
}

TEST_F(CartridgeFileTest, ACartridgeHasItsLicenceTextOrStartsInsideItself) {
    // A 0x100-byte image covers 0x200000 to 0x2000FF, so 0x2000FF is inside and 0x200100 is just
    // past it. An image of cart_half_size + 0x20 bytes has its last 0x20 at 0x800000 to 0x80001F,
    // which makes 0x800010 inside and 0x800020 outside. The 64 letters of the text file read as
    // start address 0x616161.
    const struct { const char* name; std::vector<uint8_t> bytes; bool looks; } cases[] = {
        {"licence, start inside", image(), true},
        {"licence, start outside", image(0x000100), true},
        {"the other licence text", image(0x000100, "COPYRIGHT BY SNK CORPORATION"), true},
        {"no licence, start inside", image(0x2000FF, "HOMEBREW"), true},
        {"no licence, start just past the end", image(0x200100, "HOMEBREW"), false},
        {"no licence, start below the cartridge", image(0x1FFFFF, "HOMEBREW"), false},
        {"a text file", std::vector<uint8_t>(64, 'a'), false},
        {"a licence text cut short", image(0x300000, " LICENSED BY SNK"), false},
        {"no licence, start in the second area of a large image", image(0x800010, "HOMEBREW", cart_half_size + 0x20), true},
        {"no licence, start in the second area past the end", image(0x800020, "HOMEBREW", cart_half_size + 0x20), false},
        {"no licence, start in the second area of a small image", image(0x800000, "HOMEBREW"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // looks_like_cartridge takes no argument and judges the image loaded last. Loading
        // succeeds even for the images that do not look like a cartridge.
        ASSERT_TRUE(load_cartridge_image(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(looks_like_cartridge(), c.looks);
    }
}

}  // namespace
