#include "apps/program_table.h"

#include <array>

namespace lanterns::apps {

namespace {

constexpr std::array<ProgramEntry, 5> kPrograms = {{
    {"opening", nullptr},
    {"lenses", nullptr},
    {"vectors", nullptr},
    {"strokes", nullptr},
    {"closing", nullptr},
}};

}  // namespace

std::span<const ProgramEntry> show_programs() {
    return kPrograms;
}

const ProgramEntry* find_program(std::string_view name) {
    for (const ProgramEntry& entry : kPrograms) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace lanterns::apps
