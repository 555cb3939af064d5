// Small programs for the window tests, and the check of a screenshot against
// the picture it should show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "present/screen_argb.h"
#include "present/screen_layout.h"
#include "run/program_table.h"
#include "x11_harness.h"

namespace lanterns::testing {

// `frames` refreshes of pictures that all differ, one per refresh.
void play_changing_frames(machine::Machine& machine, int frames);

// A program that holds a still picture (mode 13h with a palette of distinct
// colours, or a text screen) until a key is pressed or 30 virtual seconds
// have passed; it starts in the mode of its picture.
const run::Program& held_picture_program(bool text_mode);

struct PictureCheck {
    size_t compared = 0;  // pixels compared exactly
    size_t wrong = 0;
    std::string first_wrong;
};

// Compares a screenshot with `picture` shown in `rect`: each pixel whose
// centre lies at least `margin` window pixels from every border between
// picture pixels must have its picture pixel's colour, and each pixel that
// far outside `rect` must be black. Stops at the `most_wrong`th wrong pixel.
PictureCheck check_screenshot(const Screenshot& shot, const present::ArgbPicture& picture,
                              const present::PixelRect& rect, double margin,
                              size_t most_wrong = SIZE_MAX);

// The largest centred 4:3 rectangle in a window.
present::PixelRect four_by_three_in(int width, int height);

}  // namespace lanterns::testing
