// The window's thread: every SDL call of the window front end happens here,
// the sound's included: SDL is started, its events handled, the audio device
// opened and closed, and SDL stopped, all on this one thread. The machine's
// thread only pushes the wake event, under the mailbox's mutex while SDL is
// known to be up, and hands frames to the audio device's own queue.
//
// It sleeps in SDL_WaitEventTimeout until an event or a new image arrives
// (the machine's thread wakes it with a user event), draws the newest image
// and presents it with vsync. Keys go into the mailbox for the machine; the
// window's own keys (Alt+Enter and F11 for fullscreen, F12 for a screenshot)
// are handled here.
#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "frontend/screenshot.h"
#include "frontend/window/window_fullscreen.h"
#include "frontend/window/window_keys.h"
#include "frontend/window/window_mailbox.h"
#include "frontend/window/window_painter.h"
#include "frontend/window/window_sink.h"
#include "machine/timing.h"
#include "present/screen_layout.h"

namespace lanterns::frontend {

namespace {

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowDeleter>;

// SDL's video subsystem, started and stopped on this thread.
class SdlVideo {
  public:
    SdlVideo() {
        // Ctrl+C belongs to the runner (exit code 130), not to SDL's quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
        // A busy X server may drop a connection it has just accepted (Xvfb
        // does when many clients come and go); a display that is there
        // answers one of the next tries, one that is not costs 0.2 s.
        for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
            if (attempt > 0) SDL_Delay(100);
            started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
    }
    ~SdlVideo() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool started() const { return started_; }

  private:
    bool started_ = false;
};

bool environment_has(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the Wayland display that WAYLAND_DISPLAY names has its socket
// where a client looks for it: the name itself when it is a path, else under
// XDG_RUNTIME_DIR. Looked at before SDL is started, since the Wayland library
// prints a line of its own when it cannot connect.
Status wayland_reachable() {
    if (environment_has("WAYLAND_SOCKET")) return {};  // handed over by the compositor
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    const std::string unreachable = "the Wayland display " + name + " cannot be reached";
    std::string socket = name;
    if (!name.starts_with("/")) {
        if (!environment_has("XDG_RUNTIME_DIR"))
            return Failure{unreachable + ": XDG_RUNTIME_DIR is not set"};
        socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
    }
    struct stat status {};
    if (::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return {};
    return Failure{unreachable};
}

// Whether there is a display a person could see the window on; why not when
// there is none. With no video driver named by the user, SDL falls back to
// its offscreen driver where there is no display, and the run would play for
// nobody; a driver the user names (SDL_VIDEODRIVER) is theirs to choose.
// `started`: whether SDL's video is up yet.
Status display_reachable(bool started) {
    if (environment_has("SDL_VIDEODRIVER")) return {};
    if (!environment_has("DISPLAY") && !environment_has("WAYLAND_DISPLAY")) {
        return Failure{"neither DISPLAY nor WAYLAND_DISPLAY is set"};
    }
    if (!environment_has("DISPLAY")) {
        if (Status wayland = wayland_reachable(); !wayland) return wayland;
    }
    if (!started) return {};
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string chosen = driver != nullptr ? driver : "";
    if (chosen != "offscreen" && chosen != "dummy") return {};
    return Failure{"SDL could reach none; only its " + chosen + " driver started"};
}

// Whether SDL tries the X display alone: with an X display and no Wayland
// one that can be reached, SDL's other drivers would only fail, some of them
// (Wayland's) with lines of their own.
bool x11_only() {
    if (environment_has("SDL_VIDEODRIVER")) return false;
    return !(environment_has("WAYLAND_DISPLAY") && wayland_reachable());
}

// Tells the machine's thread that the window cannot open.
void fail_to_open(WindowMailbox& mailbox, const std::string& why) {
    std::lock_guard lock(mailbox.mutex);
    mailbox.failure = "no display to open a window on (" + why + ")";
    mailbox.state = WindowMailbox::State::failed;
    mailbox.changed.notify_all();
}

// The audio device, when the window plays the sound: opened on this thread
// once the window is open, closed here before SDL stops.
std::unique_ptr<AudioDevice> open_sound(const WindowSettings& settings, WindowMailbox& mailbox) {
    if (!settings.sound) return nullptr;
    double show_speed = 1;
    {
        std::lock_guard lock(mailbox.mutex);
        show_speed = mailbox.show_speed;
    }
    Result<std::unique_ptr<AudioDevice>> device = AudioDevice::open(show_speed);
    std::lock_guard lock(mailbox.mutex);
    if (!device) {
        mailbox.sound = Failure{device.error()};
        return nullptr;
    }
    mailbox.sound = device->get();
    return std::move(*device);
}

class WindowDisplay {
  public:
    WindowDisplay(const WindowSettings& settings, WindowMailbox& mailbox)
        : settings_(settings), mailbox_(mailbox) {}

    // Opens the window; false after putting the reason in the mailbox.
    bool open();
    // Draws and handles events until the owner shuts the window.
    void run();

  private:
    void handle(const SDL_Event& event);
    void handle_key(const SDL_KeyboardEvent& key);
    void stop_run(int exit_code);
    // Takes a newer image from the mailbox; false when there is none.
    bool take_image();
    // Notes a failure for the machine's thread; always false.
    bool fail(const std::string& what);

    const WindowSettings& settings_;
    WindowMailbox& mailbox_;
    WindowHandle window_;
    WindowPainter painter_;  // destroyed before the window
    std::unique_ptr<machine::LatchedImage> shown_ = std::make_unique<machine::LatchedImage>();
    uint64_t shown_sequence_ = 0;
    bool needs_redraw_ = false;
    bool textures_lost_ = false;
    std::unique_ptr<WindowFullscreen> fullscreen_;
};

bool WindowDisplay::open() {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    const present::WindowSize size = present::default_window_size(usable.w, usable.h);
    // Made hidden and shown once it can be drawn in: making the renderer
    // may put a new window of the system's in the place of the first (SDL
    // does when the renderer needs OpenGL), which would otherwise appear
    // and vanish again. Shown as a window and then made fullscreen, the one
    // way that works with and without a window manager (window_fullscreen.h).
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window_.reset(SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, size.width, size.height, flags));
    if (!window_) return fail("cannot open a window");
    SDL_SetWindowMinimumSize(window_.get(), 320, 240);
    if (!painter_.open(window_.get(), settings_.scaling)) return fail("cannot draw in the window");
    SDL_ShowWindow(window_.get());
    fullscreen_ = std::make_unique<WindowFullscreen>(window_.get());
    fullscreen_->set(settings_.fullscreen);
    SDL_StopTextInput();
    SDL_DisplayMode mode{};
    const bool known_rate =
        SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0;
    std::lock_guard lock(mailbox_.mutex);
    mailbox_.display_refresh_hz = known_rate ? mode.refresh_rate : 60;
    mailbox_.show_speed = settings_.pacing == present::Pacing::show_clock
                              ? 1.0
                              : mailbox_.display_refresh_hz / machine::kRefreshHz;
    return true;
}

bool WindowDisplay::fail(const std::string& what) {
    std::lock_guard lock(mailbox_.mutex);
    mailbox_.failure = what + " (" + SDL_GetError() + ")";
    if (mailbox_.state == WindowMailbox::State::opening) {
        mailbox_.state = WindowMailbox::State::failed;
    } else {
        std::cerr << "lanterns: window: " << mailbox_.failure << "\n";
        mailbox_.stop_code = 1;
    }
    mailbox_.changed.notify_all();
    return false;
}

void WindowDisplay::stop_run(int exit_code) {
    SDL_HideWindow(window_.get());
    std::lock_guard lock(mailbox_.mutex);
    if (!mailbox_.stop_code) mailbox_.stop_code = exit_code;
    mailbox_.changed.notify_all();
}

void WindowDisplay::run() {
    bool broken = false;  // after a failure, only wait to be shut
    while (true) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 500) != 0) {
            do handle(event);
            while (SDL_PollEvent(&event) != 0);
        }
        {
            std::lock_guard lock(mailbox_.mutex);
            if (mailbox_.shut_down) return;
        }
        if (broken) continue;
        const bool new_image = take_image();
        const bool ready = new_image        ? painter_.set_picture(*shown_)
                           : textures_lost_ ? painter_.restore_textures()
                                            : true;
        textures_lost_ = false;
        if (!ready) {
            broken = true;
            fail("cannot fill the picture");
            continue;
        }
        if (!(needs_redraw_ || new_image) || shown_sequence_ == 0) continue;
        needs_redraw_ = false;
        if (!painter_.paint()) {
            broken = true;
            fail("cannot draw the picture");
            continue;
        }
        if (new_image && settings_.on_shown) settings_.on_shown(*shown_);
        std::lock_guard lock(mailbox_.mutex);
        mailbox_.presented_sequence = shown_sequence_;
        mailbox_.changed.notify_all();
    }
}

void WindowDisplay::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            stop_run(0);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    stop_run(0);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    needs_redraw_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:  // every paint fills its render target anew
            needs_redraw_ = true;
            break;
        case SDL_RENDER_DEVICE_RESET:
            textures_lost_ = shown_sequence_ != 0;
            needs_redraw_ = true;
            break;
        case SDL_KEYDOWN:
            handle_key(event.key);
            break;
        default:
            break;
    }
}

void WindowDisplay::handle_key(const SDL_KeyboardEvent& key) {
    switch (window_key(key.keysym)) {
        case WindowKey::toggle_fullscreen:
            if (key.repeat != 0) return;
            fullscreen_->set(!fullscreen_->on());
            needs_redraw_ = true;
            return;
        case WindowKey::screenshot:
            if (key.repeat == 0 && shown_sequence_ != 0) {
                // It says on standard error what became of it.
                static_cast<void>(write_screenshot(settings_.screenshot_folder, *shown_,
                                                   settings_.screenshot_size));
            }
            return;
        case WindowKey::none:
            break;
    }
    // Held keys repeat into the buffer, as the PC's typematic keyboard does.
    const std::optional<uint16_t> code = bios_key_code(key.keysym);
    if (!code) return;
    std::lock_guard lock(mailbox_.mutex);
    mailbox_.keys.push_back(*code);
}

bool WindowDisplay::take_image() {
    std::lock_guard lock(mailbox_.mutex);
    if (mailbox_.image_sequence == shown_sequence_) return false;
    *shown_ = mailbox_.image;
    shown_sequence_ = mailbox_.image_sequence;
    return true;
}

}  // namespace

void run_window_display(const WindowSettings& settings, WindowMailbox& mailbox) {
    if (const Status reachable = display_reachable(false); !reachable) {
        fail_to_open(mailbox, reachable.error());
        return;
    }
    const bool only_x11 = x11_only();
    if (only_x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SdlVideo video;
    if (!video.started()) {
        fail_to_open(mailbox, only_x11 ? std::string("the X display ") + std::getenv("DISPLAY") +
                                             " cannot be reached"
                                       : std::string(SDL_GetError()));
        return;
    }
    if (const Status reachable = display_reachable(true); !reachable) {
        fail_to_open(mailbox, reachable.error());
        return;
    }
    WindowDisplay display(settings, mailbox);
    if (!display.open()) return;
    // Destroyed before `video`, so the device is closed before SDL stops.
    const std::unique_ptr<AudioDevice> sound = open_sound(settings, mailbox);
    {
        std::lock_guard lock(mailbox.mutex);
        mailbox.state = WindowMailbox::State::open;
        mailbox.takes_wake_events = true;
        mailbox.changed.notify_all();
    }
    display.run();
    std::lock_guard lock(mailbox.mutex);
    mailbox.takes_wake_events = false;
    mailbox.sound = nullptr;
}

void wake_window_display(WindowMailbox& mailbox) {
    if (!mailbox.takes_wake_events) return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

}  // namespace lanterns::frontend
