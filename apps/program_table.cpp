#include "apps/program_table.h"

#include <array>

#include "strokes/strokes.h"

namespace lanterns::apps {

namespace {

constexpr std::array<ProgramEntry, 5> kPrograms = {{
    {"opening", nullptr},
    {"lenses", nullptr},
    {"vectors", nullptr},
    {"strokes", strokes::run_strokes},
    {"closing", nullptr},
}};

}  // namespace

std::span<const ProgramEntry> show_programs() { return kPrograms; }

const ProgramEntry* find_program(std::string_view name) {
    for (const ProgramEntry& entry : kPrograms) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace lanterns::apps
