// The runner's words as a run of the page: parsed by the runner's own
// parser and planned in the page's folders (/data, the visitor's files, with
// /sample, the bundled sample, for what they lack; a folder --data names
// is taken as it is), as every run the page plays is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/play_options.h"
#include "run/run_plan.h"

namespace lanterns::web {

struct PageRun {
    run::PlayOptions options;
    run::RunPlan plan;
};

// The run the words ask for; none after one line on standard error
// ("lanterns: ...", the runner's own) when the words or the files will not do.
std::optional<PageRun> plan_page_run(const std::vector<std::string>& words);

}  // namespace lanterns::web
