/*
 * Reads recordings back by running ffprobe and ffmpeg and capturing their standard output, and
 * supplies the pictures that tests hold against them. The reading functions do not look at a
 * command's exit status: a tool that prints nothing shows up as an empty map or vector. The rest
 * needs no video file: latched images are scaled to the size a recording shows, or collected from
 * a played program. The tiny run is drawn with the same pixel function that tests can call, so the
 * expected index of a drawn pixel can be recomputed.
 */
#include "video_probe.h"

#include <array>
#include <cstdio>

#include <cstring>

#include "common/frame.h"
#include "present/text_render.h"
#include "run/run_builder.h"
#include "support/test_support.h"

namespace lanterns::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> probe_video(const fs::path& file) {
    return probe_stream(file, "v:0");
}

std::map<std::string, std::string> probe_stream(const fs::path& file, const std::string& selector) {
    std::string text;
    run_command("ffprobe -v error -select_streams " + selector +
                    " -count_frames -show_entries stream -of default=noprint_wrappers=1 '" +
                    file.string() + "' 2>/dev/null",
                &text);
    std::map<std::string, std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // Without a final newline `end` is npos, and substr then takes the rest of the text.
        const std::string line = text.substr(start, end - start);
        const size_t equals = line.find('=');
        // Split at the first equals sign, so a value may hold more of them: "width=1600" is stored
        // as 1600 under width. A repeated key keeps its last value.
        if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
        // Must come before the step below: npos + 1 wraps to 0 and would start the text over for
        // ever.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

std::vector<uint8_t> decode_frame(const fs::path& file, int n, const std::string& pixel_format) {
    std::string bytes;
    // The backslash keeps the comma inside eq() from ending the filter. Passthrough stops ffmpeg
    // from repeating or dropping frames to even out the rate. An `n` past the end yields no bytes.
    run_command("ffmpeg -v error -i '" + file.string() + "' -vf 'select=eq(n\\," +
                    std::to_string(n) +
                    ")' -fps_mode passthrough -frames:v 1 -f rawvideo -pix_fmt " + pixel_format +
                    " - 2>/dev/null",
                &bytes);
    return {bytes.begin(), bytes.end()};
}

std::vector<float> decode_audio(const fs::path& file) {
    std::string bytes;
    run_command(
        "ffmpeg -v error -i '" + file.string() + "' -map 0:a:0 -f f32le -ac 2 - 2>/dev/null",
        &bytes);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

std::vector<uint8_t> as_shown(const machine::LatchedImage& image, int multiple) {
    const int width = 1600 * multiple;
    const int height = 1200 * multiple;
    const bool text = image.mode == machine::VideoMode::text80x25;
    const std::vector<uint8_t> render =
        text ? present::render_text_rgb8(image) : std::vector<uint8_t>();
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Integer division picks the nearest source pixel up or left, with no blending. At
                // 1600x1200 in graphics mode, (7, 13) comes from column 1 of row 2, pixels[641];
                // that index times 3 plus c finds the 6-bit colour component.
                rgb.push_back(
                    text ? render[((y * 400 / height) * 640 + x * 640 / width) * 3 + c]
                         : machine::dac6_to_rgb8(
                               image.dac6[image.pixels[(y * 200 / height) * 320 + x * 320 / width] *
                                              3 +
                                          c]));
            }
        }
    }
    return rgb;
}

uint8_t block_picture_pixel(int x, int y) {
    // One step right adds 1 and one step down adds 3, so (17, 9) gives 2 + 3 = 5.
    return static_cast<uint8_t>(x / 8 + y / 8 * 3);
}

std::vector<machine::LatchedImage> lenses_images(const fs::path& data, double key_seconds) {
    run::RunBuilder run({.programs = {run::find_program("lenses")},
                         .machine = {.current_directory = data,
                                     .key_press_ticks = {static_cast<uint64_t>(
                                         key_seconds * machine::kDotClockHz)}}},
                        nullptr);
    RecordingSink sink;
    // Attached before play, since the sink gathers images only while the run goes on.
    run.attach(run::Phase::observes, &sink);
    run.play();
    return sink.images;
}

uint8_t tiny_run_pixel(int x, int y, int frame) {
    // Blocks of 16x8 pixels in colours that move on each frame, with a dot
    // of another colour at each block's top left corner.
    const int block = x / 16 * 7 + y / 8 * 23 + frame * 37;
    // The cast wraps modulo 256: the block at (319, 199) in frame 0 is 133 + 552 = 685, index 173.
    // Each frame adds 37, so every index changes from one frame to the next.
    return static_cast<uint8_t>(x % 16 == 0 && y % 8 == 0 ? block + 128 : block);
}

void play_tiny_run(machine::Machine& machine, int frames) {
    std::array<uint8_t, 768> palette;
    for (int i = 0; i < 256; ++i) {
        // The mask keeps each component within the DAC's 6 bits, 0 to 63.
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
    // The dollar sign ends a DOS string and is not printed.
    machine.dos_print("Recorded in text mode$");
    // Gives the text screen refreshes of its own before the run is finished.
    for (int i = 0; i < 3; ++i) common::wait_for_retrace(machine);
    machine.finish();
}

}  // namespace lanterns::testing
