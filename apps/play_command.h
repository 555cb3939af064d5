// `lanterns run` and `lanterns show`: programs on a fresh machine.
#pragma once

#include "run/play_options.h"

namespace lanterns::apps {

// Checks the folders, plays and returns the exit code for the process: the
// last program's own, 1 for a failure stop, 2 for bad input.
int play(const run::PlayOptions& options);

}  // namespace lanterns::apps
