// The five programs of the show, in the order the show plays them, and what
// each one is: its entry, the mode the machine starts in when it plays alone,
// and the data files it reads. Whoever needs one of these facts asks here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace lanterns::run {

struct Program {
    std::string_view name;
    int (*entry)(machine::Machine&);
    // Alone, a text screen starts at the DOS prompt (text mode 03h); a 32-bit
    // program starts as if the opening had run before it (mode 13h, black).
    machine::VideoMode start_mode;
    // 8.3 names, as the program opens them.
    std::span<const std::string_view> data_files;
};

std::span<const Program> show_programs();
// Null when no program has that name.
const Program* find_program(std::string_view name);
// The programs' names in show order, as a usage text lists them:
// "opening, lenses, vectors, strokes, closing".
std::string program_names();

// The mode a run of these programs starts in: the first one's, so the whole
// show starts in text mode as the opening does. Text mode when there are none.
machine::VideoMode start_mode_of(std::span<const Program* const> programs);
// The data files these programs read, each once, in the order first read.
std::vector<std::string> data_files_of(std::span<const Program* const> programs);

}  // namespace lanterns::run
