// What a run of the page came to, as the page's script takes it: its exit
// code, and what went wrong in parts (a kind, and what it names), so that
// the page says it in words of its own without reading the runner's lines.
// The runner's lines still go to standard error as they come, as the
// native runner writes them.
#pragma once

#include <string>
#include <vector>

#include "run/run_builder.h"

namespace lanterns::web {

struct PageFailure {
    // "words": the runner refuses the words; "files": it takes the words,
    // but not the files they name; "part": a program said why it stopped
    // (or said something through DOS); "fault": the machine faulted.
    std::string kind;
    std::string program;  // "part": the program
    // "words", "files": the runner's line, without "lanterns: "; "part":
    // the program's DOS print; "fault": what the machine could not do.
    std::string detail;
    // "part": what the file layer knew of the cause, naming the file.
    std::string cause;
};

struct PageOutcome {
    int exit_code = 0;
    std::vector<PageFailure> failures;
    std::string digests;  // the run's digest lines, live or in check mode
};

// The outcome of `words` that the runner refuses, or whose files it does
// not take, with its `line` ("lanterns: ..." already on standard error).
PageOutcome refused(const std::vector<std::string>& words, const std::string& line);

// The failures a run that played came to.
std::vector<PageFailure> failures_of(const run::RunOutcome& outcome);

// As JSON: {"exitCode": N, "failures": [{kind, program, detail, cause}],
// "digests": "..."}.
std::string outcome_json(const PageOutcome& outcome);

}  // namespace lanterns::web
