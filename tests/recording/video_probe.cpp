/*
 * Runs ffprobe and ffmpeg through the shell to look into a recorded video, and plays a short run
 * whose pixels can be computed again for comparison. Both probes gather the tool's standard output
 * as one string through the same helper, then split it into entries or hand it on as raw bytes.
 * They ignore the exit code and discard error output, so a failed tool shows up as missing entries
 * or too few bytes. The run takes its pixels from a pure function of position and frame number.
 */
#include "video_probe.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>

#include "common/frame.h"

namespace lanterns::testing {

namespace fs = std::filesystem;

int run_shell(const std::string& command, std::string* output) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 65536> chunk;
    std::string text;
    size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), count);
    // The pipe has been read to its end by now, so the command is not left blocked on a full pipe
    // while pclose waits for it.
    const int status = pclose(pipe);
    if (output != nullptr) *output = std::move(text);
    // A command ended by a signal has no exit code and gives -1, as does a pipe that could not be
    // opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> probe_video(const fs::path& file) {
    std::string text;
    run_shell(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream "
        "-of default=noprint_wrappers=1 '" +
            file.string() + "' 2>/dev/null",
        &text);
    std::map<std::string, std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
        // Without this, a last line with no newline would set `start` to npos + 1, which is 0, and
        // the loop would begin again.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

std::vector<uint8_t> decode_frame(const fs::path& file, int n, const std::string& pixel_format) {
    std::string bytes;
    // The escaped comma reaches ffmpeg as a backslash and a comma; a bare one would end the filter
    // in the middle of eq().
    run_shell("ffmpeg -v error -i '" + file.string() + "' -vf 'select=eq(n\\," + std::to_string(n) +
                  ")' -fps_mode passthrough -frames:v 1 -f rawvideo -pix_fmt " + pixel_format +
                  " - 2>/dev/null",
              &bytes);
    return {bytes.begin(), bytes.end()};
}

uint8_t tiny_run_pixel(int x, int y, int frame) {
    // Blocks of 16x8 pixels in colours that move on each frame, with a dot
    // of another colour at each block's top left corner.
    const int block = x / 16 * 7 + y / 8 * 23 + frame * 37;
    return static_cast<uint8_t>(x % 16 == 0 && y % 8 == 0 ? block + 128 : block);
}

void play_tiny_run(machine::Machine& machine, int frames) {
    std::array<uint8_t, 768> palette;
    for (int i = 0; i < 256; ++i) {
        palette[i * 3] = static_cast<uint8_t>(i * 5 & 63);
        palette[i * 3 + 1] = static_cast<uint8_t>((i * 11 + 20) & 63);
        palette[i * 3 + 2] = static_cast<uint8_t>((i * 23 + 40) & 63);
    }
    machine.bios_set_mode(machine::VideoMode::graphics320x200);
    common::load_palette(machine, palette);
    std::vector<uint8_t> frame(common::kFrameBytes);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < machine::kScreenHeight; ++y) {
            for (int x = 0; x < machine::kScreenWidth; ++x)
                frame[y * 320 + x] = tiny_run_pixel(x, y, f);
        }
        common::show_whole_frame(machine, common::frame_view(frame.data()));
    }
    common::busy_wait(machine, 600000);  // 3.3 refreshes unchanged
    machine.bios_set_mode(machine::VideoMode::text80x25);
    // DOS ends a printed string at the dollar sign, which is not itself printed.
    machine.dos_print("Recorded in text mode$");
    for (int i = 0; i < 3; ++i) common::wait_for_retrace(machine);
    machine.finish();
}

}  // namespace lanterns::testing
