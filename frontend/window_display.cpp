// The window's thread: every SDL call of the window front end happens here.
//
// It sleeps in SDL_WaitEventTimeout until an event or a new image arrives
// (the machine's thread wakes it with a user event), draws the newest image
// and presents it with vsync. Keys go into the mailbox for the machine; the
// window's own keys (Alt+Enter and F11 for fullscreen, F12 for a screenshot)
// are handled here.
//
// With a graphics processor the picture goes up as a 320x200 (or 640x400)
// texture, is prescaled into a render target with nearest-neighbour sampling
// and stretched into the window with linear sampling. Without one (SDL's
// software renderer, or an OpenGL that is itself drawn by the processor, as
// under Xvfb) the PictureScaler builds the window's pixels directly, at a
// fraction of the cost of emulating the graphics processor.
#include <SDL.h>

#include <iostream>
#include <memory>
#include <string_view>

#include "frontend/picture_scaler.h"
#include "frontend/screen_argb.h"
#include "frontend/screen_layout.h"
#include "frontend/screenshot.h"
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
    // Puts the picture into the texture that the graphics processor draws from.
    bool upload();
    void draw();
    // Draws the picture into the current output; false when a texture failed.
    bool draw_with_textures(const ScreenLayout& layout, const SDL_Rect& picture);
    bool draw_on_processor(const ScreenLayout& layout, int output_width, int output_height);
    bool create_renderer();
    // A texture of the size, remade when the size changes.
    SDL_Texture* sized_texture(TextureHandle& texture, SDL_TextureAccess access, int width,
                               int height, SDL_ScaleMode scale_mode);
    // Notes a failure for the machine's thread; always false.
    bool fail(const std::string& what);

    const WindowSettings& settings_;
    WindowMailbox& mailbox_;
    WindowHandle window_;
    RendererHandle renderer_;
    bool render_targets_ = false;
    bool scale_on_processor_ = false;
    ArgbPicture picture_;
    PictureScaler scaler_;
    TextureHandle source_;     // the picture as it is, for the graphics processor
    TextureHandle prescaled_;  // the picture in whole multiples
    TextureHandle frame_;      // the whole output, built by the scaler
    std::unique_ptr<machine::LatchedImage> shown_ = std::make_unique<machine::LatchedImage>();
    uint64_t shown_sequence_ = 0;
    bool needs_redraw_ = false;
    bool needs_upload_ = false;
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
    if (!create_renderer()) return fail("cannot draw in the window");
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

namespace {

// Whether the current OpenGL context is drawn by the processor.
bool software_opengl() {
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
    if (name == nullptr) return false;
    const std::string_view renderer(name);
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (renderer.find(software) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

bool WindowDisplay::create_renderer() {
    // A renderer asked for by name (SDL_RENDER_DRIVER) is kept as it is.
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool chosen_by_name = named != nullptr && *named != '\0';
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    SDL_RendererInfo info{};
    if (renderer_ && !chosen_by_name && SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
        std::string_view(info.name).starts_with("opengl") && software_opengl()) {
        renderer_.reset();  // a window has one renderer at a time
        // Without this the software renderer's window surface would itself be
        // drawn through OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC));
    }
    if (!renderer_ || SDL_GetRendererInfo(renderer_.get(), &info) != 0) return false;
    scale_on_processor_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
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
        if (new_image) render_argb(*shown_, picture_);
        if (new_image || needs_upload_) {
            broken = !upload();
            needs_upload_ = false;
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
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // Every texture has to be made anew; the picture itself is kept.
            source_.reset();
            prescaled_.reset();
            frame_.reset();
            needs_upload_ = shown_sequence_ != 0;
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
    if (scale_on_processor_) return true;
    SDL_Texture* source = sized_texture(source_, SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                        picture_.height, SDL_ScaleModeNearest);
    if (source == nullptr ||
        SDL_UpdateTexture(source, nullptr, picture_.pixels.data(), picture_.width * 4) != 0) {
        return fail("cannot fill the picture");
    }
    return true;
}

SDL_Texture* WindowDisplay::sized_texture(TextureHandle& texture, SDL_TextureAccess access,
                                          int width, int height, SDL_ScaleMode scale_mode) {
    int known_width = 0, known_height = 0;
    if (texture) SDL_QueryTexture(texture.get(), nullptr, nullptr, &known_width, &known_height);
    if (!texture || known_width != width || known_height != height) {
        texture.reset(
            SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, access, width, height));
        if (texture) SDL_SetTextureScaleMode(texture.get(), scale_mode);
    }
    return texture.get();
}

void WindowDisplay::draw() {
    if (shown_sequence_ == 0) return;  // nothing latched yet: keep the window as it is
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    const ScreenLayout layout = layout_screen(output_width, output_height, picture_.width,
                                              picture_.height, settings_.scaling);
    const SDL_Rect picture{layout.picture.x, layout.picture.y, layout.picture.width,
                           layout.picture.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    const bool drawn = scale_on_processor_ ? draw_on_processor(layout, output_width, output_height)
                                           : draw_with_textures(layout, picture);
    if (!drawn) {
        fail("cannot draw the picture");
        return;
    }
    SDL_RenderPresent(renderer_.get());
}

bool WindowDisplay::draw_on_processor(const ScreenLayout& layout, int output_width,
                                      int output_height) {
    SDL_Texture* frame = sized_texture(frame_, SDL_TEXTUREACCESS_STREAMING, output_width,
                                       output_height, SDL_ScaleModeNearest);
    void* pixels = nullptr;
    int pitch = 0;
    if (frame == nullptr || SDL_LockTexture(frame, nullptr, &pixels, &pitch) != 0) return false;
    scaler_.scale(picture_, layout, static_cast<uint32_t*>(pixels), output_width, output_height,
                  pitch / 4);
    SDL_UnlockTexture(frame);
    return SDL_RenderCopy(renderer_.get(), frame, nullptr, nullptr) == 0;
}

bool WindowDisplay::draw_with_textures(const ScreenLayout& layout, const SDL_Rect& picture) {
    if (!layout.smooth || !render_targets_) {
        return SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, &picture) == 0;
    }
    SDL_Texture* prescaled =
        sized_texture(prescaled_, SDL_TEXTUREACCESS_TARGET, picture_.width * layout.prescale_x,
                      picture_.height * layout.prescale_y, SDL_ScaleModeLinear);
    if (prescaled == nullptr || SDL_SetRenderTarget(renderer_.get(), prescaled) != 0) return false;
    const bool copied = SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr) == 0;
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    return copied && SDL_RenderCopy(renderer_.get(), prescaled, nullptr, &picture) == 0;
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
