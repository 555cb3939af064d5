// The bundled tune's score (player/tune/score.txt), compiled into the page's
// makers by the page's build.
#pragma once

#include <string>

namespace lanterns::web {

const std::string& bundled_score();

}  // namespace lanterns::web
