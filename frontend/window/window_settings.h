// How the window shows the show: its title, fullscreen, pacing and scaling.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "machine/latched_image.h"
#include "present/pacing.h"
#include "present/screen_layout.h"
#include "present/video_size.h"

namespace lanterns::frontend {

struct WindowSettings {
    std::string title = "Lanterns";
    bool fullscreen = false;
    present::Pacing pacing = present::Pacing::show_clock;
    present::Scaling scaling = present::Scaling::sharp;
    // Where F12 writes its screenshots, and their size.
    std::filesystem::path screenshot_folder = ".";
    present::VideoSize screenshot_size;
    // Plays the run's sound: the audio device is opened and closed on the
    // window's thread, with the rest of SDL.
    bool sound = false;
    // Called on the window's thread with each image it has put on screen.
    std::function<void(const machine::LatchedImage&)> on_shown;
};

}  // namespace lanterns::frontend
