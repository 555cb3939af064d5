/*
 * Answers `lanterns script`: it checks a stroke script itself and passes the words after "make" on
 * to script_make_command(). A check goes from the file's size to its bytes to a report, and stops
 * at the first step that settles the answer. Verdicts on the file go to standard output, while bad
 * words and unreadable files go to standard error with a different exit code, so a caller can tell
 * an invalid script from one that could not be read.
 */
#include <iostream>

#include "apps/commands.h"
#include "base/exit_codes.h"
#include "files/input_file.h"
#include "strokes/stroke_format.h"
#include "tools/script_check.h"

namespace lanterns::apps {

const char kScriptUsage[] =
    "usage: lanterns script check FILE\n"
    "       lanterns script make [--fill | --fit] [--from SECONDS] [--length SECONDS] INPUT OUT\n"
    "\n"
    "The first form says whether FILE is a valid stroke script (the format of LANTERNS.04H) and\n"
    "why not: its size, whether the items walked from byte 0 meet byte 324102\n"
    "and those walked from byte 986 meet byte 135220 exactly, the frames and\n"
    "strokes of each pass, strokes whose pixels leave the 65536-byte canvas or\n"
    "lie wholly outside the blur's reach (rows 5..196, columns 65..249), and the\n"
    "playing time at one frame step a refresh.\n"
    "Exit codes: 0 valid, 1 invalid, 2 FILE cannot be read: missing, not a regular\n"
    "file, unreadable (or bad options).\n"
    "\n"
    "The second form makes a stroke script OUT whose glow follows INPUT: a video\n"
    "(anything FFmpeg's libraries decode), an animated GIF, an image sequence\n"
    "(frame%03d.png, 25 frames a second) or a still image (PNG, JPEG, WebP, BMP,\n"
    "TIFF). INPUT is laid into the effect's window (183x190 pixels shown 5:6) and\n"
    "sampled at one frame step a refresh; pass 1 plays it once, pass 2 replays\n"
    "the opening stretch of pass 1. Each frame's strokes are chosen by playing\n"
    "the effect's blur and decay: the runs whose glow brings the window's\n"
    "outlines closest to INPUT's. It prints the frames, strokes and playing time;\n"
    "how closely the outlines follow INPUT (edges: the correlation of edge\n"
    "strength between the window and INPUT every half second of the first 12 s,\n"
    "1 at best) and the brightness (its correlation at every refresh); the\n"
    "refreshes whose mean brightness jumps while INPUT's holds (flashes); and,\n"
    "for a pass longer than 30 s, that its detail falls.\n"
    "\n"
    "options of make:\n"
    "  --fill             cover the window, cropping what sticks out (default)\n"
    "  --fit              show all of INPUT, on black where it ends\n"
    "  --from SECONDS     start that far into INPUT (default 0)\n"
    "  --length SECONDS   pass 1's playing time, at most 600 (default 20); a\n"
    "                     longer INPUT is cut, a shorter one starts over, a still\n"
    "                     holds\n"
    "OUT must be a regular file or a new name: a folder, a device or a FIFO is\n"
    "refused at once, and so is INPUT itself (by name, through a link or as the\n"
    "same file), which is left as it is. Exit codes: 0 made,\n"
    "1 INPUT cannot be read or decoded or holds no frames, or writing OUT failed\n"
    "(nothing is left at OUT then), 2 bad options or an OUT that cannot be made.\n";

int script_command(const std::vector<std::string>& arguments) {
    // Help is looked for in every word before anything else, so `script make --help` is answered
    // here and does not reach script_make_command(). It also means that a file named -h cannot be
    // given by that bare name.
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            std::cout << kScriptUsage;
            return 0;
        }
    }
    // Has to come before the test below, which accepts exactly two words and would refuse a longer
    // `make` line.
    if (!arguments.empty() && arguments[0] == "make")
        return script_make_command({arguments.begin() + 1, arguments.end()});
    // The second word must not look like an option, but a lone "-" passes as a file name.
    if (arguments.size() != 2 || arguments[0] != "check" ||
        (arguments[1].starts_with("-") && arguments[1].size() > 1)) {
        std::cerr << "lanterns script: expected: lanterns script check FILE, or lanterns script "
                     "make [options] INPUT OUT (try --help)\n";
        return base::kExitUsage;
    }
    const std::string& name = arguments[1];
    // A larger file is invalid by its size alone, which the size tells.
    const Result<uint64_t> size = files::input_file_size(name);
    // The usage code, not the failure code: the failure code is kept for a file that was judged
    // and found invalid.
    if (!size) {
        std::cerr << "lanterns script: " << size.error() << "\n";
        return base::kExitUsage;
    }
    // Only a file that is too long is settled here; a shorter one goes on to the read and the
    // check. The comparison also keeps the unsigned subtraction below from wrapping: a file 5
    // bytes over the size prints "5 too many".
    if (*size > strokes::kScriptFileBytes) {
        std::cout << name << ": invalid: " << *size << " bytes; a stroke script has exactly "
                  << strokes::kScriptFileBytes << " (" << *size - strokes::kScriptFileBytes
                  << " too many)\n";
        return base::kExitFailure;
    }
    const Result<std::vector<uint8_t>> bytes =
        files::read_input_file(name, {strokes::kScriptFileBytes, "a stroke script"});
    if (!bytes) {
        std::cerr << "lanterns script: " << bytes.error() << "\n";
        return base::kExitUsage;
    }
    const tools::ScriptReport report = tools::check_script(*bytes);
    // The description is printed for valid and invalid scripts alike; the exit code alone tells
    // them apart for a calling program.
    std::cout << tools::describe(report, name);
    return report.valid() ? 0 : 1;
}

}  // namespace lanterns::apps
