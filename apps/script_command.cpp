#include <iostream>

#include "apps/commands.h"
#include "files/input_file.h"
#include "strokes/stroke_format.h"
#include "tools/script_check.h"

namespace lanterns::tools {

const char kScriptUsage[] =
    "usage: lanterns script check FILE\n"
    "\n"
    "Says whether FILE is a valid stroke script (the format of LANTERNS.04H) and\n"
    "why not: its size, whether the items walked from byte 0 meet byte 324102\n"
    "and those walked from byte 986 meet byte 135220 exactly, the frames and\n"
    "strokes of each pass, strokes whose pixels leave the 65536-byte canvas or\n"
    "lie wholly outside the blur's reach (rows 5..196, columns 65..249), and the\n"
    "playing time at one frame step a refresh.\n"
    "\n"
    "Exit codes: 0 valid, 1 invalid, 2 FILE cannot be read: missing, not a regular\n"
    "file, unreadable (or bad options).\n";

int script_command(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            std::cout << kScriptUsage;
            return 0;
        }
    }
    if (arguments.size() != 2 || arguments[0] != "check" ||
        (arguments[1].starts_with("-") && arguments[1].size() > 1)) {
        std::cerr << "lanterns script: expected: lanterns script check FILE (try --help)\n";
        return 2;
    }
    const std::string& name = arguments[1];
    // A larger file is invalid by its size alone, which the size tells.
    const Result<uint64_t> size = files::input_file_size(name);
    if (!size) {
        std::cerr << "lanterns script: " << size.error() << "\n";
        return 2;
    }
    if (*size > strokes::kScriptFileBytes) {
        std::cout << name << ": invalid: " << *size << " bytes; a stroke script has exactly "
                  << strokes::kScriptFileBytes << " (" << *size - strokes::kScriptFileBytes
                  << " too many)\n";
        return 1;
    }
    const Result<std::vector<uint8_t>> bytes =
        files::read_input_file(name, {strokes::kScriptFileBytes, "a stroke script"});
    if (!bytes) {
        std::cerr << "lanterns script: " << bytes.error() << "\n";
        return 2;
    }
    const ScriptReport report = check_script(*bytes);
    std::cout << describe(report, name);
    return report.valid() ? 0 : 1;
}

}  // namespace lanterns::tools
