// What the page's C++ asks of the browser: its show clock, the canvas, the
// sound output and a way to let the browser run. The canvas is handed each
// new image as the machine shows it, unscaled: the page's script scales it
// with the graphics processor. The page build implements
// it with the page's script; a native build of the page's code could
// implement it with anything else.
#pragma once

#include <cstdint>
#include <span>

namespace lanterns::web {

class PageHost {
  public:
    virtual ~PageHost() = default;
    // Where the show stands, in refreshes since the start (fractions
    // included); it stands still while the tab is hidden.
    virtual double show_clock() = 0;
    // Puts the show clock back to `refresh`, for a clock that ran well past
    // the machine; one that follows the sound it was given cannot be put
    // back, and keeps its time.
    virtual void restart_show_clock(double refresh) = 0;
    // Puts a mode 13h image on the canvas: `indices`, 320x200 row-major,
    // into `palette`, 256 colours of R, G, B, A bytes. `refresh` is the
    // image's.
    virtual void draw_indexed(std::span<const uint8_t> indices, std::span<const uint8_t> palette,
                              uint64_t refresh) = 0;
    // Puts a picture of R, G, B, A bytes (text mode's render) on the canvas.
    virtual void draw_rgba(std::span<const uint8_t> rgba, int width, int height,
                           uint64_t refresh) = 0;
    // No more sound comes: the show clock goes on past the last of it.
    virtual void sound_ended() = 0;
    // Returns to the browser for about `milliseconds`.
    virtual void sleep(double milliseconds) = 0;
};

}  // namespace lanterns::web
