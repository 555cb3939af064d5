// The data tools as commands of the `lanterns` runner. Each takes the words
// after its name and returns the exit code for the process.
#pragma once

#include <string>
#include <vector>

namespace lanterns::apps {

// `lanterns picture [--fill|--fit] [--no-diffusion] IN OUT` and
// `lanterns picture --to-png IN OUT`.
int picture_command(const std::vector<std::string>& arguments);

// `lanterns script check FILE` and `lanterns script make [options] INPUT OUT`.
int script_command(const std::vector<std::string>& arguments);
// The words after `lanterns script make`.
int script_make_command(const std::vector<std::string>& words);

extern const char kPictureUsage[];
extern const char kScriptUsage[];

}  // namespace lanterns::apps
