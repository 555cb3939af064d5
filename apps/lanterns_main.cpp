// The runner: plays parts of the show on the virtual PC.
#include <iostream>
#include <string>
#include <vector>

#include "apps/options.h"
#include "apps/run_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const lanterns::apps::ParseResult parsed = lanterns::apps::parse_options(arguments);
    if (!parsed.options) {
        std::cerr << "lanterns: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options->command == "help") {
        std::cout << lanterns::apps::kUsage;
        return 0;
    }
    return lanterns::apps::run_command(*parsed.options);
}
