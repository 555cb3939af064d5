#include "web/src/page_run.h"

namespace lanterns::web {

Result<run::PlannedRun> plan_page_run(const std::vector<std::string>& words) {
    return run::plan_words(words, {.folder = "/data", .fallback = "/sample"});
}

}  // namespace lanterns::web
