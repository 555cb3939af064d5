/*
 * Drives and observes windows on an X display, partly through Xlib and partly by running xdotool
 * and xwd as shell commands. A window is handled as the text id that find_window takes from
 * xdotool; the screenshot, key and close functions take that id back. Screenshots arrive as a raw
 * XWD dump, which is checked and unpacked into 24-bit pixels. Failures come back as an empty
 * optional, false or a zero size. The close request swaps Xlib's process-wide error handler and
 * uses a shared flag, so it must not overlap other Xlib work.
 */
#include "x11_harness.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace lanterns::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool have_display() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

std::pair<int, int> screen_size() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {0, 0};
    const std::pair<int, int> size{DisplayWidth(display, DefaultScreen(display)),
                                   DisplayHeight(display, DefaultScreen(display))};
    XCloseDisplay(display);
    return size;
}

// Polls about every 50 ms. The deadline is checked only between searches, so a zero timeout never
// searches. The pattern stands in single quotes in a shell command and must not contain one
// itself.
std::optional<std::string> find_window(const std::string& name_pattern,
                                       std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < give_up) {
        std::string found;
        run_command("xdotool search --onlyvisible --name '" + name_pattern + "' 2>/dev/null",
                    &found);
        if (!found.empty()) return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

namespace {

// Puts the most significant byte first: the bytes 01 02 03 04 give 0x01020304 big-endian and
// 0x04030201 otherwise. The caller makes sure that four bytes are there.
uint32_t read_u32(const std::string& bytes, size_t at, bool big_endian) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[at + (big_endian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

// XWD: a header of big-endian 32-bit fields, the window name, the colour
// map (12 bytes an entry), then the pixels in ZPixmap form.
std::optional<Screenshot> parse_xwd(const std::string& bytes) {
    if (bytes.size() < 100) return std::nullopt;
    auto field = [&](int index) { return read_u32(bytes, static_cast<size_t>(index) * 4, true); };
    const uint32_t header_bytes = field(0), width = field(4), height = field(5);
    const bool pixels_big_endian = field(7) != 0;
    const uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), colours = field(19);
    const uint32_t red_mask = field(14), green_mask = field(15), blue_mask = field(16);
    if (bits_per_pixel != 32 || red_mask != 0xFF0000 || green_mask != 0xFF00 || blue_mask != 0xFF) {
        return std::nullopt;
    }
    // The header size counts the window name too: 108 header bytes and 256 colours put the pixels
    // at 108 + 3072 = 3180.
    const size_t data = header_bytes + static_cast<size_t>(colours) * 12;
    if (bytes.size() < data + static_cast<size_t>(bytes_per_line) * height) return std::nullopt;
    Screenshot shot{static_cast<int>(width), static_cast<int>(height), {}};
    shot.pixels.reserve(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytes_per_line, as a row may be padded beyond width * 4.
            const size_t at = data + static_cast<size_t>(y) * bytes_per_line + x * 4;
            shot.pixels.push_back(read_u32(bytes, at, pixels_big_endian) & 0xFFFFFF);
        }
    }
    return shot;
}

}  // namespace

// A failed xwd leaves too few bytes for a header, so parse_xwd returns nothing.
std::optional<Screenshot> screenshot_window(const std::string& window) {
    std::string dump;
    run_command("xwd -silent -id " + window + " 2>/dev/null", &dump);
    return parse_xwd(dump);
}

// Xvfb now and then drops a connection it has just accepted when many
// clients come and go; a client that could not open the display tries again.
constexpr int kDisplayTries = 3;

bool press_key_in(const std::string& window, const std::string& key) {
    int status = -1;
    for (int attempt = 0; attempt < kDisplayTries; ++attempt) {
        std::string said;
        status = run_command(
            "timeout 10 xdotool windowfocus --sync " + window + " key " + key + " 2>&1", &said);
        // Only a display that would not open is worth another try; success and other failures end
        // the loop with their status.
        if (said.find("Can't open display") == std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    return status == 0;
}

namespace {

// Xlib's own handler ends the process on an error (a window that is gone);
// here the request that failed reports it instead.
bool x_error_seen = false;
int note_x_error(Display*, XErrorEvent*) {
    x_error_seen = true;
    return 0;
}

}  // namespace

bool request_close(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    // Counts from 1 because the open above was the first try.
    for (int attempt = 1; display == nullptr && attempt < kDisplayTries; ++attempt) {
        std::this_thread::sleep_for(100ms);
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr) return false;
    x_error_seen = false;
    const auto previous_handler = XSetErrorHandler(note_x_error);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    // XSendEvent only queues the request. The round trip brings in an error such as a bad window
    // while note_x_error is still installed.
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous_handler);
    return sent && !x_error_seen;
}

}  // namespace lanterns::testing
