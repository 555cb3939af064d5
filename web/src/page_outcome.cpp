/*
 * Builds the outcome of a page run and writes it as JSON. An outcome comes from refused when
 * nothing was played, or is filled by the caller with failures_of after a run; outcome_json then
 * gives both the same shape. Its strings pass through quoted, since a line break or quote in them
 * would break the JSON.
 */
#include "web/src/page_outcome.h"

#include <cstdio>

#include "base/exit_codes.h"
#include "run/play_options.h"

namespace lanterns::web {

namespace {

// A JSON string of any text: quotes, backslashes and control characters
// escaped, every other byte as it is (the text is UTF-8).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test
        // below 0x20; unsigned, it is 195 and is copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

// Empty `words` count as not parsed, tested before words[0] is read.
PageOutcome refused(const std::vector<std::string>& words, const std::string& line) {
    // Words the parser takes were refused for their files.
    const bool parsed =
        !words.empty() && run::parse_play_options(words[0], {words.begin() + 1, words.end()}).ok();
    return {.exit_code = base::kExitUsage,
            .failures = {{.kind = parsed ? "files" : "words", .detail = line}}};
}

std::vector<PageFailure> failures_of(const run::RunOutcome& outcome) {
    std::vector<PageFailure> failures;
    for (const run::ProgramReport& report : outcome.reports) {
        failures.push_back({.kind = "part",
                            .program = report.program,
                            .detail = report.printed,
                            .cause = report.cause});
    }
    // The fault comes last, after the programs' reports.
    if (outcome.fault) failures.push_back({.kind = "fault", .detail = *outcome.fault});
    return failures;
}

std::string outcome_json(const PageOutcome& outcome) {
    std::string out = "{\"exitCode\":" + std::to_string(outcome.exit_code) + ",\"failures\":[";
    const char* separator = "";
    for (const PageFailure& failure : outcome.failures) {
        out += separator;
        out += "{\"kind\":" + quoted(failure.kind) + ",\"program\":" + quoted(failure.program) +
               ",\"detail\":" + quoted(failure.detail) + ",\"cause\":" + quoted(failure.cause) +
               "}";
        separator = ",";
    }
    return out + "],\"digests\":" + quoted(outcome.digests) + "}";
}

}  // namespace lanterns::web
