// Cartridge loading: placement of images of every interesting size, the
// header texts, colour_mode, refused and unreadable files, and names given
// as UTF-16.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cart/cart.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;

namespace {

// A byte that depends on its position, also on bits above 2 MiB, so that an
// image read to the wrong place shows.
uint8_t pattern(uint32_t k) { return static_cast<uint8_t>(k * 7 + (k >> 11) * 13 + (k >> 21) * 101 + 1); }

// Filled by pattern, which the checks call again for the expected byte, so no copy of the image is
// needed. The two halves differ: pattern(0) is 1, while at 0x200000 the first two products are 0
// modulo 256 and the third adds 101, giving 102.
std::vector<uint8_t> image_of_size(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t k = 0; k < size; ++k) bytes[k] = pattern(k);
    return bytes;
}

// The fields are written by image_with at the offsets named here; what a test leaves out stays
// zero. byte_1f and byte_22 lie next to the start address, catalogue number and colour flag, and a
// test sets them to 0xEE to show that they are not read into those.
struct Header {
    std::string text;        // bytes 0x00-0x1B
    uint32_t start = 0;      // 0x1C-0x1E
    uint8_t byte_1f = 0;
    uint16_t catalogue = 0;  // 0x20-0x21
    uint8_t byte_22 = 0;
    uint8_t colour = 0;      // 0x23
    std::string title;       // 0x24-0x2F
};

// An image of `size` bytes (cut short for sizes below the header's 0x30).
std::vector<uint8_t> image_with(const Header& h, uint32_t size = 0x40) {
    // At least 0x30 bytes, so that the header writes below stay inside the vector even for an
    // image of 0 or 1 bytes; the resize at the end then cuts it to the size asked for.
    std::vector<uint8_t> b(std::max<uint32_t>(size, 0x30), 0x5A);
    std::fill(b.begin(), b.begin() + 0x30, 0);
    std::copy_n(h.text.begin(), std::min<size_t>(h.text.size(), 28), b.begin());
    // Low byte first: 0x0C0B0A goes in as 0A 0B 0C, and the loader has to show it as "0C0B0A"
    // again.
    b[0x1C] = static_cast<uint8_t>(h.start);
    b[0x1D] = static_cast<uint8_t>(h.start >> 8);
    b[0x1E] = static_cast<uint8_t>(h.start >> 16);
    b[0x1F] = h.byte_1f;
    b[0x20] = static_cast<uint8_t>(h.catalogue);
    b[0x21] = static_cast<uint8_t>(h.catalogue >> 8);
    b[0x22] = h.byte_22;
    b[0x23] = h.colour;
    std::copy_n(h.title.begin(), std::min<size_t>(h.title.size(), 12), b.begin() + 0x24);
    b.resize(size);
    return b;
}

bool all_zero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t v) { return v == 0; });
}

class CartridgeTest : public MachineTest {
protected:
    fs::path dir;

    void SetUp() override {
        MachineTest::SetUp();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process number and the test's name keep tests that run in parallel out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("quillfrog-cart-" + std::to_string(::getpid()) + "-" + info->name());
        // A process number can come round again, so a folder left by a run that broke off is
        // emptied before use.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        MachineTest::TearDown();
    }

    fs::path write(const fs::path& name, const std::vector<uint8_t>& bytes) {
        fs::path p = dir / name;
        // Opening truncates, so a test can write one name again and again with images of different
        // size. The stream closes when the function returns, before the caller loads the file.
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // Marks every array, so that clearing shows.
    static void dirty_memory() {
        std::fill_n(low_memory, low_memory_size, 0x33);
        std::fill_n(cart_rom, cart_rom_size, 0x33);
        std::fill_n(bios_rom, bios_rom_size, 0x33);
    }
    static bool memory_cleared() {
        return all_zero(low_memory, low_memory_size) && all_zero(cart_rom, cart_rom_size) &&
               all_zero(bios_rom, bios_rom_size);
    }
    static std::vector<std::string> info_texts() {
        // The texts are copied into strings, so a result can be kept and compared after a further
        // load. The pointers must not be null here: call this after alloc_info_texts, not after
        // free_info_texts alone.
        const CartridgeInfo& i = cartridge_info;
        return {i.game_title, i.header_text, i.start_address_text, i.catalogue_text, i.system_text,
                i.size_text};
    }
};

struct SizeCase {
    const char* name;
    uint32_t size;
    bool accepted;
    const char* size_text;
};

TEST_F(CartridgeTest, ImagesOfEverySizeArePlacedAtTheirOffsetOrRefused) {
    // The sizes sit on both sides of the 2 MiB and 4 MiB borders. The size text divides down to
    // whole units: 0x12345 bytes are less than one Mbit and give 0, and 1.5 MiB gives 12 Mbits but
    // 1 MB.
    const SizeCase cases[] = {
        {"a single byte", 1, true, "0 Mbits (0 MB)"},
        {"odd size", 0x12345, true, "0 Mbits (0 MB)"},
        {"512 KiB", 0x80000, true, "4 Mbits (0 MB)"},
        {"1.5 MiB", 0x180000, true, "12 Mbits (1 MB)"},
        {"exactly 2 MiB", 0x200000, true, "16 Mbits (2 MB)"},
        {"2 MiB + 1", 0x200001, true, "16 Mbits (2 MB)"},
        {"exactly 4 MiB", 0x400000, true, "32 Mbits (4 MB)"},
        {"4 MiB + 1", 0x400001, false, nullptr},
    };
    for (const SizeCase& c : cases) {
        fs::path p = write("image.ngc", image_of_size(c.size));
        dirty_memory();
        EXPECT_EQ(load_cartridge(p.c_str()), c.accepted) << c.name;
        EXPECT_EQ(cartridge_refusal, c.accepted ? CartridgeRefusal::none : CartridgeRefusal::too_large) << c.name;
        // Holds for the refused image as well: its size is recorded although none of its bytes are
        // kept.
        EXPECT_EQ(cartridge_size, static_cast<int32_t>(c.size)) << c.name;
        EXPECT_TRUE(all_zero(low_memory, low_memory_size) && all_zero(bios_rom, bios_rom_size))
            << c.name << ": low memory and BIOS area not cleared";
        if (!c.accepted) {
            EXPECT_TRUE(all_zero(cart_rom, cart_rom_size)) << c.name << ": refused image left bytes";
            continue;
        }
        // One counter instead of an expectation for each byte of the 4 MiB, so that a misplaced
        // image gives a single failure message.
        uint32_t wrong = 0;
        for (uint32_t k = 0; k < cart_rom_size; ++k)
            if (cart_rom[k] != (k < c.size ? pattern(k) : 0)) ++wrong;
        EXPECT_EQ(wrong, 0u) << c.name << ": bytes of cart_rom not as the image says";
        // Through the bus, the second half shows at 0x800000. For 2 MiB + 1 that is the one byte
        // behind the first half; for the smaller images nothing was put there and it reads 0.
        EXPECT_EQ(mem_read8(0x800000), c.size > 0x200000 ? pattern(0x200000) : 0) << c.name;
        EXPECT_STREQ(cartridge_info.size_text, c.size_text) << c.name;
    }
}

// An image handed over in memory ends as the same file would: the same
// result and refusal, arrays, size, hash, texts and colour mode.
TEST_F(CartridgeTest, ImageInMemoryLoadsAsTheSameFile) {
    struct Outcome {
        bool loaded;
        CartridgeRefusal refusal;
        int32_t size;
        uint64_t hash;
        int32_t colour_mode;
        std::vector<uint8_t> low, cart, bios;
        std::vector<std::string> texts;
        bool operator==(const Outcome&) const = default;
    };
    // Every value a load may set is marked first, so that one loader setting
    // what the other leaves shows.
    auto load_with = [&](auto load) {
        dirty_memory();
        settings.colour_mode = 7;
        cartridge_size = -1;
        cartridge_hash = 1;
        bool loaded = load();
        // The braces around two pointers choose the vector's range constructor, so the arrays are
        // copied here and the next load cannot change this result.
        return Outcome{loaded,
                       cartridge_refusal,
                       cartridge_size,
                       cartridge_hash,
                       settings.colour_mode,
                       {low_memory, low_memory + low_memory_size},
                       {cart_rom, cart_rom + cart_rom_size},
                       {bios_rom, bios_rom + bios_rom_size},
                       info_texts()};
    };
    // Covers nothing at all, a bare header, and the sizes around the two borders; 0 and 0x400001
    // must be refused by both loaders.
    const uint32_t sizes[] = {0, 0x30, 0x12345, 0x200000, 0x200001, 0x400000, 0x400001};
    for (uint32_t size : sizes) {
        std::vector<uint8_t> image = image_with({"IN MEMORY", 0x200040, 0, 0x0042, 0, 0x10, "TITLE"}, size);
        fs::path p = write("image.ngc", image);
        Outcome from_file = load_with([&] { return load_cartridge(p.c_str()); });
        Outcome from_memory = load_with([&] { return load_cartridge_image(image.data(), image.size()); });
        EXPECT_TRUE(from_memory == from_file) << size;
        EXPECT_EQ(from_memory.loaded, size > 0 && size <= 0x400000) << size;
    }
    load_with([] { return load_cartridge_image(nullptr, 0); });
    EXPECT_EQ(cartridge_refusal, CartridgeRefusal::empty);
}

struct HeaderCase {
    const char* name;
    Header header;
    uint32_t image_size;
    const char* header_text;
    const char* game_title;
    const char* start_address_text;
    const char* catalogue_text;
    int32_t colour_mode;
};

TEST_F(CartridgeTest, HeaderGivesTheTextsAndTheColourMode) {
    const char* colour = "Neogeo Pocket Color ROM";
    // The explicit lengths 19 and 5 keep the zero byte and what follows it in the string; built
    // from the bare literal it would end at the zero, and nothing would be left to show that the
    // loader stops there.
    const HeaderCase cases[] = {
        {"colour cartridge with full-length texts",
         {"COPYRIGHT BY SNK CORPORATION", 0x200040, 0xEE, 0x0007, 0xEE, 0x10, "QUILLFROGDEM"}, 0x40,
         "COPYRIGHT BY SNK CORPORATION", "QUILLFROGDEM", "200040", "0007", 1},
        {"zero bytes end the texts early",
         {std::string("LICENSED BY SNK\0xyz", 19), 0xFFFFFF, 0, 0x1234, 0, 0x00,
          std::string("AB\0CD", 5)},
         0x40, "LICENSED BY SNK", "AB", "FFFFFF", "1234", 0},
        {"hexadecimal in upper case, high catalogue byte first",
         {"x", 0x0C0B0A, 0, 0xCDAB, 0, 0x01, "t"}, 0x40, "x", "t", "0C0B0A", "CDAB", 1},
        {"any non-zero colour flag means colour", {"", 0, 0, 0, 0, 0x80, ""}, 0x40, "", "",
         "000000", "0000", 1},
        {"one-byte image: the header bytes it lacks read zero", {}, 1, "", "", "000000", "0000", 0},
    };
    for (const HeaderCase& c : cases) {
        fs::path p = write("header.ngp", image_with(c.header, c.image_size));
        // No case expects 7, so a load that does not set the mode fails. The colour byte is
        // reduced to 0 or 1: 0x80 has to come out as 1.
        settings.colour_mode = 7;
        ASSERT_TRUE(load_cartridge(p.c_str())) << c.name;
        EXPECT_STREQ(cartridge_info.header_text, c.header_text) << c.name;
        EXPECT_STREQ(cartridge_info.game_title, c.game_title) << c.name;
        EXPECT_STREQ(cartridge_info.start_address_text, c.start_address_text) << c.name;
        EXPECT_STREQ(cartridge_info.catalogue_text, c.catalogue_text) << c.name;
        EXPECT_EQ(settings.colour_mode, c.colour_mode) << c.name;
        EXPECT_STREQ(cartridge_info.system_text,
                     c.colour_mode ? colour : "Neogeo Pocket Classic (Black/White) ROM")
            << c.name;
    }
}

TEST_F(CartridgeTest, EveryLoadRewritesTheColourMode) {
    fs::path colour = write("colour.ngc", image_with({"", 0, 0, 0, 0, 0x10, ""}));
    // The black and white image comes between two colour loads, so the mode has to go down and up
    // again, not just be raised.
    fs::path mono = write("mono.ngp", image_with({"", 0, 0, 0, 0, 0x00, ""}));
    ASSERT_TRUE(load_cartridge(colour.c_str()));
    EXPECT_EQ(settings.colour_mode, 1);
    ASSERT_TRUE(load_cartridge(mono.c_str()));
    EXPECT_EQ(settings.colour_mode, 0);
    ASSERT_TRUE(load_cartridge(colour.c_str()));
    EXPECT_EQ(settings.colour_mode, 1);
}

TEST_F(CartridgeTest, RefusedImageLeavesClearedMemoryAndItsSize) {
    fs::path good = write("good.ngc", image_with({"GOOD", 0x200040, 0, 0x0001, 0, 0x10, "GOOD GAME"}));
    ASSERT_TRUE(load_cartridge(good.c_str()));
    std::vector<std::string> texts = info_texts();

    // This header differs from the good one in title, catalogue number and colour, so any of these
    // leaking out of the refused image shows in the checks below.
    std::vector<uint8_t> big = image_with({"BIG", 0, 0, 0x0002, 0, 0x00, "BIG GAME"}, 0x400001);
    fs::path too_big = write("big.ngp", big);
    dirty_memory();
    EXPECT_FALSE(load_cartridge(too_big.c_str()));
    EXPECT_TRUE(memory_cleared());
    EXPECT_EQ(cartridge_size, 0x400001);
    EXPECT_EQ(settings.colour_mode, 1) << "colour_mode is not taken from a refused image";
    EXPECT_EQ(info_texts(), texts) << "the texts still describe the last loaded image";
}

// The identity hash is FNV-1a: a wrong constant or byte order would rename
// every slot and save file, so the published values are pinned here.
TEST_F(CartridgeTest, IdentityHashIsFnv1aOfTheImageAsLoaded) {
    struct Case {
        const char* text;
        uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xCBF29CE484222325},
        {"a", 0xAF63DC4C8601EC8C},
        {"foobar", 0x85944171F73967E8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_hash(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)), c.hash) << c.text;

    // Images above 2 MiB are hashed over both halves, in image order.
    std::vector<uint8_t> image = image_of_size(0x200010);
    fs::path p = write("two halves.ngc", image);
    ASSERT_TRUE(load_cartridge(p.c_str()));
    EXPECT_EQ(cartridge_hash, image_hash(image.data(), image.size()));
    // The changed byte lies at 0x20000F, in the second half, so a hash that stopped at 2 MiB would
    // still match.
    image.back() ^= 1;
    EXPECT_NE(image_hash(image.data(), image.size()), cartridge_hash) << "the last byte counts";

    // A refused image leaves no identity of the cartridge before it.
    fs::path too_big = write("big.ngp", image_of_size(0x400001));
    EXPECT_FALSE(load_cartridge(too_big.c_str()));
    // The hash of no bytes, 0xCBF29CE484222325 by the table above, stands for no cartridge.
    EXPECT_EQ(cartridge_hash, image_hash(nullptr, 0));
}

// Far larger than 4 MiB, with a size that does not fit 32 bits: it must not
// be taken for a small image. The file is sparse, so it costs no disk space.
TEST_F(CartridgeTest, ImageBeyond4GiBIsRefused) {
    fs::path p = write("huge.ngc", {});
    std::error_code error;
    // Cut to 32 bits, 0x100000010 would be 0x10, an image of 16 bytes. Where the file system
    // cannot make such a file the test is skipped.
    fs::resize_file(p, 0x100000010ull, error);
    if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
    dirty_memory();
    EXPECT_FALSE(load_cartridge(p.c_str()));
    // The size does not fit the 32-bit field, so it is held at the largest value instead of
    // wrapping.
    EXPECT_EQ(cartridge_size, INT32_MAX);
    EXPECT_TRUE(memory_cleared());
}

TEST_F(CartridgeTest, FileThatCannotBeLoadedChangesNothing) {
    fs::path good = write("good.ngc", image_with({"GOOD", 0x200040, 0, 0x0001, 0, 0x10, "GOOD GAME"}));
    ASSERT_TRUE(load_cartridge(good.c_str()));
    fs::create_directories(dir / "folder.ngc");

    fs::path empty = write("empty.ngc", {});

    struct Unloadable {
        const char* name;
        std::string path;
        CartridgeRefusal refusal;
        const char* reason;
    };
    // Unlike an image that is too large, none of these may touch the loaded cartridge, so memory,
    // size, mode and texts are compared with their values before the call.
    std::vector<Unloadable> cases = {
        {"missing file", (dir / "missing.ngc").string(), CartridgeRefusal::cannot_open, "the file cannot be opened"},
        {"directory", (dir / "folder.ngc").string(), CartridgeRefusal::not_a_file, "not a regular file"},
        {"empty name", "", CartridgeRefusal::cannot_open, "the file cannot be opened"},
        {"empty file", empty.string(), CartridgeRefusal::empty, "the file is empty"},
    };
    // A pipe opens for reading but has no size: seeking in it fails. Its
    // write end is closed first, so a read from it ends instead of waiting.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(::write(pipe_ends[1], "\x01\x02\x03", 3), 3);
    ::close(pipe_ends[1]);
    fs::path pipe_name = "/proc/self/fd/" + std::to_string(pipe_ends[0]);
    // Where the system has no /proc/self/fd the pipe cannot be given by name, and the case is left
    // out.
    if (fs::exists(pipe_name))
        cases.push_back({"size cannot be found", pipe_name.string(), CartridgeRefusal::unknown_size,
                         "the size of the file cannot be found"});

    std::vector<std::string> texts = info_texts();
    for (const Unloadable& c : cases) {
        // Marks set after the good load; a loader that cleared memory or read bytes first would
        // wipe them. Offset 0x30 in cart_rom is the first byte behind the header.
        low_memory[0x1234] = 0x77;
        cart_rom[0x30] = 0x66;
        settings.colour_mode = 5;
        EXPECT_FALSE(load_cartridge(c.path.c_str())) << c.name;
        EXPECT_EQ(cartridge_refusal, c.refusal) << c.name;
        EXPECT_STREQ(refusal_text(cartridge_refusal), c.reason) << c.name;
        EXPECT_EQ(low_memory[0x1234], 0x77) << c.name;
        EXPECT_EQ(cart_rom[0x30], 0x66) << c.name;
        EXPECT_EQ(cartridge_size, 0x40) << c.name;
        EXPECT_EQ(settings.colour_mode, 5) << c.name;
        EXPECT_EQ(info_texts(), texts) << c.name;
    }
    ::close(pipe_ends[0]);
    ASSERT_TRUE(load_cartridge(good.c_str()));
    EXPECT_EQ(cartridge_refusal, CartridgeRefusal::none) << "a load that works clears the reason";
    EXPECT_FALSE(load_cartridge(nullptr));
    EXPECT_FALSE(open_cartridge(nullptr));
}

struct NameCase {
    const char* name;
    std::u16string file_name;
};

TEST_F(CartridgeTest, Utf16NamesOfAnyLengthAreOpened) {
    const NameCase cases[] = {
        {"ASCII", u"plain.ngc"},
        {"Latin letters", u"Gr\u00f6\u00dfe \u00e9t\u00e9.ngp"},
        {"Japanese", u"\u30af\u30a4\u30eb\u30ab\u30a8\u30eb.ngc"},
        {"character outside the basic plane", u"\U0001F438 frog.ngc"},
        {"longer than 100 characters", std::u16string(150, u'q') + u".ngc"},
    };
    // Each image carries its own catalogue number, whose low byte ends at cart_rom[0x20]; this
    // shows that the file just named was the one read and not that of an earlier case.
    uint16_t catalogue = 1;
    for (const NameCase& c : cases) {
        // The file is created through the standard library's own conversion.
        fs::path name(c.file_name);
        fs::path p = write(name, image_with({"", 0, 0, catalogue, 0, 0x10, ""}));
        std::u16string full = p.u16string();
        ASSERT_TRUE(fs::exists(p)) << c.name;
        EXPECT_TRUE(open_cartridge(full.c_str())) << c.name;
        EXPECT_EQ(cart_rom[0x20], catalogue) << c.name << ": another image was loaded";
        ++catalogue;
    }
}

// Each 16-bit unit encoded on its own, as a converter that lets lone
// surrogates through would write them.
std::string units_as_utf8(const std::u16string& name) {
    std::string out;
    for (char16_t u : name) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // A lone surrogate takes this branch: 0xD83D becomes ED A0 BD.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

TEST_F(CartridgeTest, NameWithALoneSurrogateIsRefused) {
    fs::path good = write("good.ngc", image_with({"GOOD", 0x200040, 0, 0x0001, 0, 0x10, "GOOD GAME"}));
    ASSERT_TRUE(load_cartridge(good.c_str()));
    // A literal cannot spell a lone surrogate with a universal character escape, so the names are
    // put together from single units. 0xD83D and 0xDC38 are the two halves of U+1F438, the
    // character the test above opens with its halves in the right order.
    const NameCase cases[] = {
        {"high surrogate before a letter", u"bad" + std::u16string(1, 0xD83D) + u"x.ngc"},
        {"high surrogate at the end", u"bad" + std::u16string(1, 0xD83D)},
        {"low surrogate alone", u"bad" + std::u16string(1, 0xDC38) + u".ngc"},
        {"low surrogate before a high one",
         u"bad" + std::u16string{char16_t(0xDC38), char16_t(0xD83D)} + u".ngc"},
        {"two high surrogates", u"bad" + std::u16string{char16_t(0xD83D), char16_t(0xD83D)} + u".ngc"},
    };
    for (const NameCase& c : cases) {
        // A file under the name a careless conversion would produce, so that
        // opening it would show.
        write(units_as_utf8(c.file_name), image_with({}, 0x40));
        std::u16string full = dir.u16string() + u"/" + c.file_name;
        // The planted file has 0x40 bytes just like the good one, so the size cannot tell them
        // apart; a load of it would clear this mark.
        low_memory[0x1234] = 0x77;
        EXPECT_FALSE(open_cartridge(full.c_str())) << c.name;
        EXPECT_EQ(low_memory[0x1234], 0x77) << c.name << ": memory was cleared";
        EXPECT_EQ(cartridge_size, 0x40) << c.name;
    }
}

TEST_F(CartridgeTest, InfoTextsCanBeReallocatedAndFreedTwice) {
    free_info_texts();
    // The second call finds the texts already freed and must accept that.
    free_info_texts();
    EXPECT_EQ(cartridge_info.game_title, nullptr);
    ASSERT_TRUE(alloc_info_texts());
    // A repeated allocation has to work without a free in between and leave the texts empty, not
    // null, since info_texts builds strings from them.
    ASSERT_TRUE(alloc_info_texts());
    for (const std::string& t : info_texts()) EXPECT_EQ(t, "");
}

}  // namespace
