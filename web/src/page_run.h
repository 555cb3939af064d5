// The runner's words as a run of the page: parsed by the runner's own
// parser and planned in the page's folders (/data, the visitor's files, with
// /sample, the bundled sample, for what they lack; a folder --data names
// is taken as it is), as every run the page plays is.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "run/run_plan.h"

namespace lanterns::web {

// The run the words ask for, or the runner's line for what will not do.
Result<run::PlannedRun> plan_page_run(const std::vector<std::string>& words);

}  // namespace lanterns::web
