/*
 * Runs the script check from the command line: it reads the named file whole, passes its bytes to
 * check_script, prints the description and turns the verdict into an exit code. Reports and help
 * go to standard output, errors to standard error.
 */
#include <iostream>

#include "tools/commands.h"
#include "tools/file_output.h"
#include "tools/script_check.h"

namespace lanterns::tools {

// The byte positions, rows and columns are typed out here, so they must be kept in step with the
// format's constants by hand.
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
    "Exit codes: 0 valid, 1 invalid, 2 FILE cannot be read (or bad options).\n";

int script_command(const std::vector<std::string>& arguments) {
    if (!arguments.empty() && (arguments[0] == "-h" || arguments[0] == "--help")) {
        std::cout << kScriptUsage;
        return 0;
    }
    if (arguments.size() != 2 || arguments[0] != "check") {
        std::cerr << "lanterns script: expected: lanterns script check FILE (try --help)\n";
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!read_whole_file(arguments[1], bytes, why)) {
        std::cerr << "lanterns script: " << why << "\n";
        return 2;
    }
    const ScriptReport report = check_script(bytes);
    std::cout << describe(report, arguments[1]);
    // An invalid script still gets its full report; 2 is kept for runs that never got as far as
    // checking.
    return report.valid() ? 0 : 1;
}

}  // namespace lanterns::tools
