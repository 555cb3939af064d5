// `lanterns run`: one program on a fresh machine.
#pragma once

#include "apps/options.h"

namespace lanterns::apps {

// Checks the folders, runs the program and returns the exit code for the
// process: the program's own, 1 for a failure stop, 2 for bad input.
int run_command(const RunOptions& options);

}  // namespace lanterns::apps
