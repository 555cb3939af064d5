/*
 * Holds the show as one constant table and answers questions from it. show_programs and
 * find_program hand out views and pointers into that table, so callers own nothing and two results
 * for the same program are the same address. start_mode_of and data_files_of take a list of such
 * pointers, for one program or the whole show, and work out from its rows what has to be ready
 * beforehand.
 */
#include "run/program_table.h"

#include <algorithm>
#include <array>

#include "common/picture.h"
#include "lenses/lenses.h"
#include "strokes/stroke_format.h"
#include "strokes/strokes.h"
#include "textscreens/closing.h"
#include "textscreens/opening.h"
#include "vectors/vectors.h"

namespace lanterns::run {

namespace {

using machine::VideoMode;

// A Program row keeps only a span, so the names need arrays of static lifetime to point at.
constexpr std::array<std::string_view, 1> kPictureFile = {common::kPictureFileName};
constexpr std::array<std::string_view, 1> kStrokeScript = {strokes::kScriptFileName};

// One row a program, each on a line of its own that starts with its name:
// the build reads the names from here to make a program of each
// (apps/CMakeLists.txt).
constexpr std::array<Program, 5> kPrograms = {{
    {"opening", textscreens::run_opening, VideoMode::text80x25, {}},
    {"lenses", lenses::run_lenses, VideoMode::graphics320x200, kPictureFile},
    {"vectors", vectors::run_vectors, VideoMode::graphics320x200, kPictureFile},
    {"strokes", strokes::run_strokes, VideoMode::graphics320x200, kStrokeScript},
    {"closing", textscreens::run_closing, VideoMode::text80x25, {}},
}};

}  // namespace

std::span<const Program> show_programs() {
    return kPrograms;
}

const Program* find_program(std::string_view name) {
    for (const Program& program : kPrograms) {
        // The loop variable is a reference, so this is the address of the table's own row, not of
        // a copy that would dangle.
        if (program.name == name) return &program;
    }
    return nullptr;
}

std::string program_names() {
    std::string names;
    for (const Program& program : kPrograms) {
        if (!names.empty()) names += ", ";
        names += program.name;
    }
    return names;
}

machine::VideoMode start_mode_of(std::span<const Program* const> programs) {
    return programs.empty() ? VideoMode::text80x25 : programs.front()->start_mode;
}

std::vector<std::string> data_files_of(std::span<const Program* const> programs) {
    std::vector<std::string> files;
    for (const Program* program : programs) {
        for (std::string_view file : program->data_files) {
            // lenses and vectors both name the picture file; the second mention is skipped, so the
            // whole show lists it once.
            if (std::find(files.begin(), files.end(), file) == files.end())
                files.emplace_back(file);
        }
    }
    return files;
}

}  // namespace lanterns::run
