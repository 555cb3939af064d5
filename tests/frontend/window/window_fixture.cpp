/*
 * Draws known pictures on an emulated machine and checks how a window shows them. The still
 * graphics picture and the moving frames share one palette of distinct colours, so a misplaced
 * pixel shows up as a wrong colour. The check maps window pixels back into the picture, compares
 * those it can judge exactly and leaves out those near a border.
 */
#include "window_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "machine/timing.h"

namespace lanterns::testing {

namespace {

// Red holds the low six bits of i and blue comes from its high six, so no two colours are equal: 1
// and 65 share red 1 and green 7, but their blues are 21 and 5. Every value stays below 64, as the
// VGA's six-bit DAC needs.
void load_test_palette(machine::Machine& machine) {
    machine.out8(machine::kPortDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i) {
        machine.out8(machine::kPortDacData, static_cast<uint8_t>(i & 63));
        machine.out8(machine::kPortDacData, static_cast<uint8_t>((i * 7) & 63));
        machine.out8(machine::kPortDacData, static_cast<uint8_t>((i >> 2) ^ 21));
    }
}

void hold_picture_until_key(machine::Machine& machine, bool text_mode) {
    if (text_mode) {
        machine.dos_print("Lanterns window test: text mode in the console font.\r\n$");
        machine.dos_print("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 abcdefghijklmnopqrstuvwxyz$");
    } else {
        load_test_palette(machine);
        uint8_t* vga = machine.vga_memory();
        for (int y = 0; y < machine::kScreenHeight; ++y) {
            for (int x = 0; x < machine::kScreenWidth; ++x) {
                // Pixels side by side or one above the other never get the same index, so a
                // picture shifted by one pixel fails the check.
                vga[y * machine::kScreenWidth + x] = static_cast<uint8_t>((x * 5) ^ (y * 3));
            }
        }
    }
    // The limit is an absolute count of the machine's ticks, not a time from here. The key is only
    // looked at, never taken, so it is still waiting when the program ends.
    const uint64_t give_up = 30 * machine::kDotClockHz;
    while (!machine.bios_key_waiting() && machine.now_ticks() < give_up) machine.busy_wait(20000);
}

const run::Program kHeldPicture{"held picture",
                                [](machine::Machine& machine) {
                                    hold_picture_until_key(machine, false);
                                    return 0;
                                },
                                machine::VideoMode::graphics320x200,
                                {}};
const run::Program kHeldText{"held text",
                             [](machine::Machine& machine) {
                                 hold_picture_until_key(machine, true);
                                 return 0;
                             },
                             machine::VideoMode::text80x25,
                             {}};

}  // namespace

const run::Program& held_picture_program(bool text_mode) {
    return text_mode ? kHeldText : kHeldPicture;
}

void play_changing_frames(machine::Machine& machine, int frames) {
    load_test_palette(machine);
    std::vector<uint8_t> frame(machine::kScreenBytes);
    for (int n = 0; n < frames; ++n) {
        // Each row has one colour, and every frame moves the indices on by 3. Frames repeat only
        // after 256, when 3 * 256 wraps to 0 in a byte.
        for (int i = 0; i < machine::kScreenBytes; ++i)
            frame[i] = static_cast<uint8_t>(i / 320 + n * 3);
        machine.present_to_vga(frame, 0, machine::kScreenBytes);
    }
    machine.finish();
}

PictureCheck check_screenshot(const Screenshot& shot, const present::ArgbPicture& picture,
                              const present::PixelRect& rect, double margin, size_t most_wrong) {
    PictureCheck check;
    const double per_x = static_cast<double>(rect.width) / picture.width;
    const double per_y = static_cast<double>(rect.height) / picture.height;
    for (int y = 0; y < shot.height && check.wrong < most_wrong; ++y) {
        for (int x = 0; x < shot.width && check.wrong < most_wrong; ++x) {
            // The pixel's centre in picture pixels, and how far it is from
            // the nearest border between them, in window pixels.
            const double at_x = (x + 0.5 - rect.x) / per_x, at_y = (y + 0.5 - rect.y) / per_y;
            const bool inside =
                at_x >= 0 && at_y >= 0 && at_x < picture.width && at_y < picture.height;
            // At 4 window pixels to a picture pixel, the centres lie 0.5, 1.5, 1.5 and 0.5 from
            // the nearest border, so a margin of 1.25 keeps the middle two and a margin of 0 keeps
            // all four.
            const double edge_x = std::min(at_x - std::floor(at_x), std::ceil(at_x) - at_x) * per_x;
            const double edge_y = std::min(at_y - std::floor(at_y), std::ceil(at_y) - at_y) * per_y;
            const bool outside =
                x + 0.5 < rect.x - margin || x + 0.5 > rect.x + rect.width + margin ||
                y + 0.5 < rect.y - margin || y + 0.5 > rect.y + rect.height + margin;
            uint32_t expected = 0;
            if (inside && edge_x >= margin && edge_y >= margin) {
                expected = picture.pixels[static_cast<size_t>(at_y) * picture.width +
                                          static_cast<size_t>(at_x)] &
                           0xFFFFFF;
            } else if (!outside) {
                continue;
            }
            ++check.compared;
            if (shot.at(x, y) == expected) continue;
            if (check.wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d,%d) is %06X, not %06X", x, y, shot.at(x, y),
                              expected);
                check.first_wrong = text;
            }
        }
    }
    return check;
}

present::PixelRect four_by_three_in(int width, int height) {
    // The tighter side decides, rounded down: 1000 x 700 gives 933 x 699 at (33, 0).
    const int fitted_width = std::min(width, height * 4 / 3);
    const int fitted_height = fitted_width * 3 / 4;
    return {(width - fitted_width) / 2, (height - fitted_height) / 2, fitted_width, fitted_height};
}

}  // namespace lanterns::testing
