// The five programs of the show, in the order the show plays them.
#pragma once

#include <span>
#include <string_view>

#include "machine/machine.h"

namespace lanterns::apps {

struct ProgramEntry {
    std::string_view name;
    int (*run)(machine::Machine&);
};

std::span<const ProgramEntry> show_programs();
const ProgramEntry* find_program(std::string_view name);

}  // namespace lanterns::apps
