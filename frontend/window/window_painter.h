// Draws pictures into a window: with the graphics processor where there is
// one, else on the processor into the window's own surface.
//
// With a graphics processor the picture goes up as a 320x200 (or 640x400)
// texture, is prescaled into a render target with nearest-neighbour sampling
// and stretched into the window with linear sampling, and presented with
// vsync. Without one (only SDL's software renderer, or an OpenGL that is
// itself drawn by the processor, as under Xvfb) there is no renderer at all:
// the PictureScaler writes the window's own surface, at a fraction of the
// cost of emulating the graphics processor. That surface has no vsync; the
// pacing of the machine's thread alone spaces the pictures then.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "machine/latched_image.h"
#include "present/picture_scaler.h"
#include "present/screen_argb.h"
#include "present/screen_layout.h"

namespace lanterns::frontend {

class WindowPainter {
  public:
    // Chooses how to draw in `window`; false when it cannot draw there.
    bool open(SDL_Window* window, present::Scaling scaling);
    // Takes the picture to draw from now on; false when SDL failed.
    bool set_picture(const machine::LatchedImage& image);
    // Draws the picture and presents it; false when SDL failed.
    bool paint();
    // After the graphics device was reset: every texture is made anew.
    bool restore_textures();

  private:
    struct SdlDeleter {
        void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    };
    using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
    using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;

    // Puts the picture into the texture that the graphics processor draws from.
    bool upload();
    bool paint_with_textures();
    bool paint_on_processor();
    // A texture of the size, remade when the size changes.
    SDL_Texture* sized_texture(TextureHandle& texture, SDL_TextureAccess access, int width,
                               int height, SDL_ScaleMode scale_mode);

    SDL_Window* window_ = nullptr;
    present::Scaling scaling_ = present::Scaling::sharp;
    RendererHandle renderer_;  // none when drawing on the processor
    bool render_targets_ = false;
    bool scale_on_processor_ = false;
    present::ArgbPicture picture_;
    present::PictureScaler scaler_;
    TextureHandle source_;             // the picture as it is, for the graphics processor
    TextureHandle prescaled_;          // the picture in whole multiples
    std::vector<uint32_t> converted_;  // the window's pixels, for a surface of another format
};

}  // namespace lanterns::frontend
