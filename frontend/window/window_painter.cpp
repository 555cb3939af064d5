/*
 * Turns each latched image into ARGB pixels and shows them by one of two paths, chosen once in
 * open and kept in scale_on_processor_. set_picture renders into picture_ and, on the texture
 * path, uploads it to source_; paint then lays the picture out for the window's present size, so a
 * resize needs only another paint. open must come first, and set_picture before the first paint,
 * since paint draws whatever picture_ and source_ hold.
 */
#include "frontend/window/window_painter.h"

#include <string_view>

namespace lanterns::frontend {

namespace {

// Whether the current OpenGL context is drawn by the processor.
bool software_opengl() {
    using GetString = const unsigned char* (*)(unsigned int);
    // Asked of whichever context is current, which is why open makes the renderer first. The
    // run-time lookup spares linking against an OpenGL library.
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

bool WindowPainter::open(SDL_Window* window, present::Scaling scaling) {
    window_ = window;
    scaling_ = scaling;
    // A renderer asked for by name (SDL_RENDER_DRIVER) is kept as it is.
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool chosen_by_name = named != nullptr && *named != '\0';
    renderer_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC));
    SDL_RendererInfo info{};
    const bool known = renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0;
    // The order matters: info.name is read only when known holds, since it is null in the zeroed
    // info otherwise. The prefix also covers SDL's opengles drivers.
    const bool by_processor =
        !known || (info.flags & SDL_RENDERER_SOFTWARE) != 0 ||
        (std::string_view(info.name).starts_with("opengl") && software_opengl());
    if (by_processor && !chosen_by_name) {
        // SDL does not allow a renderer and SDL_GetWindowSurface on the same window, so the
        // renderer goes before the first processor paint.
        renderer_.reset();
        // Without this the window's surface would itself be drawn through
        // OpenGL where there is one.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        scale_on_processor_ = true;
        return true;
    }
    render_targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    return renderer_ != nullptr;
}

bool WindowPainter::set_picture(const machine::LatchedImage& image) {
    present::render_argb(image, picture_);
    return upload();
}

bool WindowPainter::upload() {
    if (scale_on_processor_) return true;
    SDL_Texture* source = sized_texture(source_, SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                        picture_.height, SDL_ScaleModeNearest);
    return source != nullptr &&
           SDL_UpdateTexture(source, nullptr, picture_.pixels.data(), picture_.width * 4) == 0;
}

// prescaled_ is only dropped here; the next smooth paint finds the handle empty and makes it. On
// the processor path both are empty already and upload returns true.
bool WindowPainter::restore_textures() {
    source_.reset();
    prescaled_.reset();
    return upload();
}

bool WindowPainter::paint() {
    return scale_on_processor_ ? paint_on_processor() : paint_with_textures();
}

SDL_Texture* WindowPainter::sized_texture(TextureHandle& texture, SDL_TextureAccess access,
                                          int width, int height, SDL_ScaleMode scale_mode) {
    int known_width = 0, known_height = 0;
    if (texture) SDL_QueryTexture(texture.get(), nullptr, nullptr, &known_width, &known_height);
    // A failed creation leaves the handle empty, so the next call tries again.
    if (!texture || known_width != width || known_height != height) {
        texture.reset(
            SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, access, width, height));
        if (texture) SDL_SetTextureScaleMode(texture.get(), scale_mode);
    }
    return texture.get();
}

bool WindowPainter::paint_on_processor() {
    // Fetched for every paint because a resize invalidates the previous surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    const present::ScreenLayout layout =
        layout_screen(surface->w, surface->h, picture_.width, picture_.height, scaling_);
    const SDL_PixelFormat& format = *surface->format;
    // Alpha is not compared, so a surface with an unused top byte also takes the direct path.
    const bool same_format = format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 &&
                             format.Gmask == 0xFF00 && format.Bmask == 0xFF;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (same_format) {
        // pitch counts bytes and the scaler takes its stride in pixels: a pitch of 5120 gives
        // 1280.
        scaler_.scale(picture_, layout, static_cast<uint32_t*>(surface->pixels), surface->w,
                      surface->h, surface->pitch / 4);
    } else {
        converted_.resize(static_cast<size_t>(surface->w) * surface->h);
        scaler_.scale(picture_, layout, converted_.data(), surface->w, surface->h, surface->w);
        SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, converted_.data(),
                          surface->w * 4, format.format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(window_) == 0;
}

bool WindowPainter::paint_with_textures() {
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &output_width, &output_height);
    const present::ScreenLayout layout =
        layout_screen(output_width, output_height, picture_.width, picture_.height, scaling_);
    const SDL_Rect picture{layout.picture.x, layout.picture.y, layout.picture.width,
                           layout.picture.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    // Without render targets a smooth layout falls back to one nearest-neighbour stretch of
    // source_.
    if (!layout.smooth || !render_targets_) {
        if (SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, &picture) != 0) return false;
        SDL_RenderPresent(renderer_.get());
        return true;
    }
    // With a prescale of 3 by 3, a 320x200 picture gets a 960x600 texture; a resize that changes
    // the factors makes sized_texture replace it.
    SDL_Texture* prescaled =
        sized_texture(prescaled_, SDL_TEXTUREACCESS_TARGET, picture_.width * layout.prescale_x,
                      picture_.height * layout.prescale_y, SDL_ScaleModeLinear);
    if (prescaled == nullptr || SDL_SetRenderTarget(renderer_.get(), prescaled) != 0) return false;
    const bool copied = SDL_RenderCopy(renderer_.get(), source_.get(), nullptr, nullptr) == 0;
    // Restored before copied is tested, so a failed copy does not leave later drawing aimed at the
    // texture.
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    if (!copied || SDL_RenderCopy(renderer_.get(), prescaled, nullptr, &picture) != 0) return false;
    SDL_RenderPresent(renderer_.get());
    return true;
}

}  // namespace lanterns::frontend
