#include "lenses/lenses.h"

#include "common/frame.h"
#include "common/picture.h"
#include "common/program.h"
#include "lenses/closing_smear.h"
#include "lenses/lens_scene.h"

namespace lanterns::lenses {

namespace {

// The start in its fixed order, then the scene and the smear. The key checks
// come before the picture file is opened and again once the tiled picture is
// built, so a waiting key ends the program before it draws anything.
void play_lenses(common::Host& host) {
    uint8_t* const tiled = host.allocate_block(kTiledPictureBytes);
    uint8_t* const work_frame = host.allocate_block(kWorkFrameBlockBytes);
    uint8_t* const file_buffer = host.allocate_block(kFileBufferBytes);
    if (host.key_waiting()) host.end();

    // The header lands at the start of the tiled picture, which the tiling
    // then overwrites.
    common::load_picture(
        host, common::block_bytes<kTiledPictureBytes, common::kPictureHeaderBytes>(tiled),
        common::block_bytes<kFileBufferBytes, common::kPicturePixelReadBytes>(file_buffer));
    build_tiled_picture(file_buffer, tiled);
    if (host.key_waiting()) host.end();

    machine::Machine& machine = host.machine();
    common::load_palette(machine, common::kPicturePalette);
    common::fill(machine.vga_memory(), kBackgroundColour, common::kFrameBytes);
    common::fill(work_frame, kBackgroundColour, common::kFrameBytes);

    LensScene scene;
    scene.play(host, tiled, work_frame);
    closing_smear(host, work_frame);
}

}  // namespace

int run_lenses(machine::Machine& machine) {
    return common::run_program(machine, play_lenses);
}

}  // namespace lanterns::lenses
