// The window's thread: every SDL call of the window front end happens here.
//
// It sleeps in SDL_WaitEventTimeout until an event or a new image arrives
// (the machine's thread wakes it with a user event), draws the newest image
// and presents it with vsync. Keys go into the mailbox for the machine; the
// window's own keys (Alt+Enter and F11 for fullscreen, F12 for a screenshot)
// are handled here.
#include <SDL.h>

#include <array>
#include <iostream>
#include <memory>

#include "frontend/screen_layout.h"
#include "frontend/screenshot.h"
#include "frontend/text_render.h"
#include "frontend/window_keys.h"
#include "frontend/window_mailbox.h"
#include "frontend/window_sink.h"

namespace lanterns::frontend {

namespace {

struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;

// SDL's video subsystem, started and stopped on this thread.
class SdlVideo {
  public:
    SdlVideo() {
        // Ctrl+C belongs to the runner (exit code 130), not to SDL's quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
        started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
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
    bool upload();
    void draw();
    SDL_Texture* source_texture(int width, int height);
    SDL_Texture* prescaled_texture(int width, int height);
    // Notes a failure for the machine's thread; always false.
    bool fail(const std::string& what);

    const WindowSettings& settings_;
    WindowMailbox& mailbox_;
    WindowHandle window_;
    RendererHandle renderer_;
    bool render_targets_ = false;
    TextureHandle source_;
    int source_width_ = 0, source_height_ = 0;
    TextureHandle prescaled_;
    int prescaled_width_ = 0, prescaled_height_ = 0;
    std::unique_ptr<machine::LatchedImage> shown_ = std::make_unique<machine::LatchedImage>();
    uint64_t shown_sequence_ = 0;
    bool needs_redraw_ = false;
    bool fullscreen_ = false;
};

bool WindowDisplay::open() {
    SDL_Rect usable{0, 0, 1280, 960};
    SDL_GetDisplayUsableBounds(0, &usable);
    const WindowSize size = default_window_size(usable.w, usable.h);
    fullscreen_ = settings_.fullscreen;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_.reset(SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, size.width, size.height, flags));
    if (!window_) return fail("cannot open a window");
    SDL_SetWindowMinimumSize(window_.get(), 320, 240);
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!renderer_) return fail("cannot draw in the window");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    SDL_StopTextInput();
    SDL_DisplayMode mode{};
    const bool known_rate =
        SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0;
    std::lock_guard lock(mailbox_.mutex);
    mailbox_.display_refresh_hz = known_rate ? mode.refresh_rate : 60;
    mailbox_.state = WindowMailbox::State::open;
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
        if (new_image) {
            broken = !upload();
            needs_redraw_ = !broken;
        }
        if (!needs_redraw_) continue;
        needs_redraw_ = false;
        draw();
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
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) stop_run(0);
            needs_redraw_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            prescaled_.reset();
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
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
            needs_redraw_ = true;
            return;
        case WindowKey::screenshot:
            if (key.repeat == 0 && shown_sequence_ != 0) {
                write_screenshot(settings_.screenshot_folder, *shown_);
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

bool WindowDisplay::upload() {
    const bool graphics = shown_->mode == machine::VideoMode::graphics320x200;
    const int width = graphics ? machine::kScreenWidth : kTextRenderWidth;
    const int height = graphics ? machine::kScreenHeight : kTextRenderHeight;
    SDL_Texture* texture = source_texture(width, height);
    void* locked = nullptr;
    int pitch = 0;
    if (texture == nullptr || SDL_LockTexture(texture, nullptr, &locked, &pitch) != 0) {
        return fail("cannot fill the picture");
    }
    auto* bytes = static_cast<uint8_t*>(locked);
    if (graphics) {
        std::array<Uint32, 256> argb{};
        for (int i = 0; i < 256; ++i) {
            argb[i] = 0xFF000000u | machine::dac6_to_rgb8(shown_->dac6[i * 3]) << 16 |
                      machine::dac6_to_rgb8(shown_->dac6[i * 3 + 1]) << 8 |
                      machine::dac6_to_rgb8(shown_->dac6[i * 3 + 2]);
        }
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(bytes + static_cast<ptrdiff_t>(y) * pitch);
            const uint8_t* indices = shown_->pixels.data() + y * width;
            for (int x = 0; x < width; ++x) row[x] = argb[indices[x]];
        }
    } else {
        const std::vector<uint8_t> rgb = render_text_rgb8(*shown_);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(bytes + static_cast<ptrdiff_t>(y) * pitch);
            const uint8_t* in = rgb.data() + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x, in += 3) {
                row[x] = 0xFF000000u | in[0] << 16 | in[1] << 8 | in[2];
            }
        }
    }
    SDL_UnlockTexture(texture);
    return true;
}

SDL_Texture* WindowDisplay::source_texture(int width, int height) {
    if (!source_ || source_width_ != width || source_height_ != height) {
        source_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, width, height));
        if (source_) SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
        source_width_ = width;
        source_height_ = height;
    }
    return source_.get();
}

SDL_Texture* WindowDisplay::prescaled_texture(int width, int height) {
    if (!prescaled_ || prescaled_width_ != width || prescaled_height_ != height) {
        prescaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, width, height));
        if (prescaled_) SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
        prescaled_width_ = width;
        prescaled_height_ = height;
    }
    return prescaled_.get();
}

void WindowDisplay::draw() {
    if (shown_sequence_ == 0) return;  // nothing latched yet: keep the window as it is
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    const ScreenLayout layout = layout_screen(output_width, output_height, source_width_,
                                              source_height_, settings_.scaling);
    const SDL_Rect picture{layout.picture.x, layout.picture.y, layout.picture.width,
                           layout.picture.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_Texture* prescaled = layout.smooth && render_targets_
                                 ? prescaled_texture(source_width_ * layout.prescale_x,
                                                     source_height_ * layout.prescale_y)
                                 : nullptr;
    if (prescaled != nullptr && SDL_SetRenderTarget(renderer_.get(), prescaled) == 0) {
        SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr);
        SDL_SetRenderTarget(renderer_.get(), nullptr);
        SDL_RenderCopy(renderer_.get(), prescaled, nullptr, &picture);
    } else {
        SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, &picture);
    }
    SDL_RenderPresent(renderer_.get());
}

}  // namespace

void run_window_display(const WindowSettings& settings, WindowMailbox& mailbox) {
    SdlVideo video;
    WindowDisplay display(settings, mailbox);
    if (!video.started()) {
        std::lock_guard lock(mailbox.mutex);
        mailbox.failure = std::string("no display to open a window on (") + SDL_GetError() + ")";
        mailbox.state = WindowMailbox::State::failed;
        mailbox.changed.notify_all();
        return;
    }
    if (!display.open()) return;
    mailbox.changed.notify_all();
    display.run();
}

void wake_window_display() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

}  // namespace lanterns::frontend
