/*
 * Gives the tests their surroundings: folders that clean up after themselves, machine settings
 * that capture printed text, generated picture files, and shell runs of the built executable. The
 * helpers that run the executable build a command line and share one function that collects its
 * output and exit code.
 */
#include "support/test_support.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "common/picture.h"

namespace lanterns::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("lanterns-test-" + std::to_string(random()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code error;
    // A test may have taken permissions away from the folder, which would stop the removal. The
    // error codes are ignored so that the destructor does not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

fs::path TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const fs::path file = path_ / name;
    // The stream closes on return, so the whole file is on disk before a caller opens it.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::vector<machine::LatchedImage> RecordingSink::distinct() const {
    std::vector<machine::LatchedImage> kept;
    for (const machine::LatchedImage& image : images) {
        // Comparison is with the last image kept, so a picture that returns later is kept again:
        // A, A, B, A gives A, B, A.
        if (kept.empty() || !kept.back().same_picture(image)) kept.push_back(image);
    }
    return kept;
}

machine::MachineSettings program_settings(const fs::path& folder, std::string* printed) {
    machine::MachineSettings settings;
    settings.current_directory = folder;
    settings.start_mode = machine::VideoMode::graphics320x200;
    // The callback holds the raw pointer, so the string must outlive any machine made from these
    // settings. With null the text is dropped.
    settings.on_print = [printed](std::string_view text) {
        if (printed != nullptr) *printed += text;
    };
    return settings;
}

std::vector<uint8_t> picture_file_bytes(uint8_t (*pixel)(int x, int y)) {
    std::vector<uint8_t> bytes(common::kPictureFileBytes, 0);
    for (int y = 0; y < common::kPictureHeight; ++y) {
        for (int x = 0; x < common::kPictureWidth; ++x) {
            // Pixels follow the header row by row; the header bytes stay zero.
            bytes[common::kPictureHeaderBytes + y * common::kPictureWidth + x] = pixel(x, y);
        }
    }
    return bytes;
}

std::string text_row(const machine::Vga& vga, int row) {
    std::string text;
    for (int column = 0; column < machine::kTextColumns; ++column) {
        text += static_cast<char>(vga.text()[row * machine::kTextColumns + column].character);
    }
    // On a blank row the search gives npos, and adding 1 wraps it to 0, so the result is an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int run_command(const std::string& command, std::string* output) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> chunk;
    std::string text;
    size_t count = 0;
    // Reading to the end before pclose keeps the command from blocking on a full pipe.
    while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), count);
    const int status = pclose(pipe);
    if (output != nullptr) *output = std::move(text);
    // A command killed by a signal gives -1, the same as a pipe that could not be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_lanterns(const std::string& arguments, std::string* output) {
    return run_command(std::string(LANTERNS_BIN_DIR) + "/lanterns " + arguments + " 2>&1", output);
}

int run_lanterns_in(const fs::path& folder, const std::string& arguments, std::string* output) {
    // The quotes keep a folder name with spaces whole, and if cd fails the executable is not
    // started.
    return run_command(
        "cd '" + folder.string() + "' && " + LANTERNS_BIN_DIR + "/lanterns " + arguments + " 2>&1",
        output);
}

}  // namespace lanterns::testing
