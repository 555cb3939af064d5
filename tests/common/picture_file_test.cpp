// Loading the picture file through the host services, and the two failure
// paths as a person sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/picture.h"
#include "common/program.h"
#include "support/test_support.h"

namespace lanterns::common {
namespace {

namespace fs = std::filesystem;
using machine::Machine;

uint8_t diagonal(int x, int y) {
    return static_cast<uint8_t>(x + y);
}

// Loads the picture into two blocks as a program would; returns the exit
// code and keeps the pixels.
struct LoadRun {
    int exit_code = -1;
    std::string printed;
    std::vector<uint8_t> pixels;
};

LoadRun load_in(const fs::path& folder) {
    LoadRun run;
    Machine machine(testing::program_settings(folder, &run.printed));
    run.exit_code = run_program(machine, [&](Host& host) {
        uint8_t* header = host.allocate_block(8);
        uint8_t* pixels = host.allocate_block(318500);
        load_picture(host, block_bytes<8, kPictureHeaderBytes>(header),
                     block_bytes<318500, kPicturePixelReadBytes>(pixels));
        run.pixels.assign(pixels, pixels + kPicturePixelBytes);
        host.end();
    });
    if (run.exit_code != 0) {
        EXPECT_EQ(machine.vga().mode(), machine::VideoMode::text80x25);
        EXPECT_EQ(testing::text_row(machine.vga(), 0), run.printed);
        for (int row = 1; row < machine::kTextRows; ++row) {
            EXPECT_EQ(testing::text_row(machine.vga(), row), "");
        }
    }
    return run;
}

TEST(PictureFile, ExactSizeLoadsWhateverTheHeader) {
    testing::TempDir dir;
    std::vector<uint8_t> bytes = testing::picture_file_bytes(diagonal);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(0xF0 + i);
    dir.write("lanterns.05H", bytes);  // any case on disk
    const LoadRun run = load_in(dir.path());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(run.pixels[0], 0);
    EXPECT_EQ(run.pixels[479 * 640 + 639], diagonal(639, 479));
}

TEST(PictureFile, WrongSizesMissingAndReadOnlyFilesStopWithTheFileMessage) {
    const std::vector<size_t> sizes = {kPictureFileBytes - 1, kPictureFileBytes + 1, 7, 0};
    for (size_t size : sizes) {
        testing::TempDir dir;
        std::vector<uint8_t> bytes = testing::picture_file_bytes(diagonal);
        bytes.resize(size);
        dir.write("LANTERNS.05H", bytes);
        const LoadRun run = load_in(dir.path());
        EXPECT_EQ(run.exit_code, 1) << size;
        EXPECT_EQ(run.printed, "Cannot open file") << size;
    }
    testing::TempDir missing;
    EXPECT_EQ(load_in(missing.path()).printed, "Cannot open file");

    testing::TempDir read_only;
    const fs::path file = read_only.write("LANTERNS.05H", testing::picture_file_bytes(diagonal));
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const LoadRun run = load_in(read_only.path());
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.printed, "Cannot open file");
}

TEST(HostServices, ABlockBeyondThePoolStopsWithTheAllocationMessage) {
    testing::TempDir dir;
    std::string printed;
    machine::MachineSettings settings = testing::program_settings(dir.path(), &printed);
    settings.memory_pool_bytes = 1u << 20;
    Machine machine(settings);
    const int exit_code = run_program(machine, [](Host& host) {
        host.allocate_block(1000000);
        host.allocate_block(100000);
        host.end();
    });
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(printed, "Cannot allocate enough memory");
    EXPECT_EQ(machine.memory_pool().used_bytes(), 0u);  // released at the end
}

// Whatever address the machine hands a block out at, the rounded block starts
// on a multiple of 4 and every byte of it is the block's own: the sanitizer
// build reports a write past what the machine allocated.
TEST(HostServices, BlocksStartOnFourByteBoundariesWithinWhatWasAllocated) {
    for (uint32_t offset = 0; offset < 16; ++offset) {
        SCOPED_TRACE(offset);
        machine::MachineSettings settings;
        settings.memory_block_offset_bytes = offset;
        Machine machine(settings);
        run_program(machine, [](Host& host) {
            for (uint32_t size : {1u, 3u, 4u, 65570u}) {
                uint8_t* block = host.allocate_block(size);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);
                std::fill(block, block + size, uint8_t{0x5A});
            }
        });
    }
}

}  // namespace
}  // namespace lanterns::common
