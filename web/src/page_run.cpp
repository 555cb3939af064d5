#include "web/src/page_run.h"

#include <iostream>
#include <utility>

#include "web/src/page_folders.h"

namespace lanterns::web {

std::optional<PageRun> plan_page_run(const std::vector<std::string>& words) {
    if (words.empty()) {
        std::cerr << "lanterns: no command\n";
        return std::nullopt;
    }
    Result<run::PlayOptions> options =
        run::parse_play_options(words[0], {words.begin() + 1, words.end()});
    if (!options) {
        std::cerr << "lanterns: " << options.error() << "\n";
        return std::nullopt;
    }
    Result<run::RunPlan> plan =
        run::plan_run(*options, {.folder = kDataFolder, .fallback = kSampleFolder});
    if (!plan) {
        std::cerr << "lanterns: " << plan.error() << "\n";
        return std::nullopt;
    }
    return PageRun{std::move(*options), std::move(*plan)};
}

}  // namespace lanterns::web
