// One part of the show on its own: `opening`, `lenses`, `vectors`, `strokes`
// or `closing`, built from this file with LANTERNS_PROGRAM naming the part.
// Like the DOS program it stands for, it has no options: it plays its part in
// a window with the data files of the current folder, starting in the mode
// the program table gives it (the text screens at the DOS prompt in text
// mode, the 32-bit programs in mode 13h as if the opening had run before).
#include <iostream>

#include "apps/play_command.h"
#include "base/exit_codes.h"
#include "files/guarded_main.h"
#include "run/play_options.h"

int main(int argc, char**) {
    if (argc > 1) {
        std::cerr << LANTERNS_PROGRAM
                  << " takes no arguments; `lanterns run " LANTERNS_PROGRAM
                     " --help` tells the options of the runner\n";
        return lanterns::base::kExitUsage;
    }
    return lanterns::files::guarded_main(LANTERNS_PROGRAM, [] {
        lanterns::run::PlayOptions options;
        options.program = LANTERNS_PROGRAM;
        return lanterns::apps::play(options);
    });
}
