// The page's bundled tune: made when the page loads, by the same maker as the
// build's (in a worker, lanterns-makers), and put by the page's script into
// the browser's file system, where the player reads it.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/tune/bundled_tune.h"
#include "web/src/page_folders.h"

namespace lanterns::player::tune {

std::span<const uint8_t> bundled_tune() {
    // Read once it is there; the page makes it before any run starts.
    static std::vector<uint8_t> tune;
    if (tune.empty()) {
        std::ifstream in(std::string(web::kTuneFolder) + "/" + web::kTuneFile, std::ios::binary);
        tune.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return tune;
}

}  // namespace lanterns::player::tune
