/*
 * Hands the words to the runner's planner with the page's folder and fallback.
 */
#include "web/src/page_run.h"

#include "web/src/page_folders.h"

namespace lanterns::web {

Result<run::PlannedRun> plan_page_run(const std::vector<std::string>& words) {
    return run::plan_words(words, {.folder = kDataFolder, .fallback = kSampleFolder});
}

}  // namespace lanterns::web
