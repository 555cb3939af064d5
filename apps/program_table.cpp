/*
 * Keeps the name and entry function of every program in one constant table, handed out whole or
 * searched by name.
 */
#include "apps/program_table.h"

#include <array>

#include "lenses/lenses.h"
#include "strokes/strokes.h"
#include "textscreens/closing.h"
#include "textscreens/opening.h"
#include "vectors/vectors.h"

namespace lanterns::apps {

namespace {

constexpr std::array<ProgramEntry, 5> kPrograms = {{
    {"opening", textscreens::run_opening},
    {"lenses", lenses::run_lenses},
    {"vectors", vectors::run_vectors},
    {"strokes", strokes::run_strokes},
    {"closing", textscreens::run_closing},
}};

}  // namespace

std::span<const ProgramEntry> show_programs() {
    return kPrograms;
}

const ProgramEntry* find_program(std::string_view name) {
    for (const ProgramEntry& entry : kPrograms) {
        // The match is exact, case included; the pointer stays valid for the whole run because the
        // table is static.
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace lanterns::apps
