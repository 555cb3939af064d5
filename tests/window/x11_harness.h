// What the window tests need of the X display they run on (started by the
// test command with xvfb-run): finding a window, screenshots with xwd, keys
// with xdotool, the close request a window manager sends, and child
// processes with their exit code and CPU time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lanterns::testing {

// Whether there is a display to open windows on.
bool have_display();

// Runs a shell command; its standard output, and its exit code in `status`.
std::string shell_output(const std::string& command, int* status = nullptr);

// The id of the first window whose name matches `name_pattern` (xdotool's
// regular expression), waiting up to `timeout` for it to appear.
std::optional<std::string> find_window(const std::string& name_pattern,
                                       std::chrono::milliseconds timeout);

// A window's pixels as xwd takes them, 0x00RRGGBB each.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
std::optional<Screenshot> screenshot_window(const std::string& window);

// Focuses the window and types a key (an xdotool key name) into it.
bool press_key_in(const std::string& window, const std::string& key);

// Asks the window to close, as a window manager does for its close button.
bool request_close(const std::string& window);

// A child process running the `lanterns` executable (or another built
// program) in `folder`, its standard error kept in a file.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code (128 + n for death by signal n), or nothing on timeout.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    // User plus system CPU seconds and wall seconds, once it has exited.
    double cpu_seconds() const { return cpu_seconds_; }
    double wall_seconds() const { return wall_seconds_; }
    std::string error_output() const;

  private:
    pid_t pid_ = -1;
    std::filesystem::path error_file_;
    std::chrono::steady_clock::time_point started_;
    double cpu_seconds_ = 0;
    double wall_seconds_ = 0;
    bool reaped_ = false;
};

}  // namespace lanterns::testing
