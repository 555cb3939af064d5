// What a main() leaves uncaught: one line naming the program and exit code 1.
#include "files/guarded_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace lanterns::files {
namespace {

// Runs guarded_main on bodies that return or throw, and compares the exit code and all that
// reaches std::cerr. A returned value passes through silently; anything thrown, even a plain int,
// gives 1 and one line.
TEST(GuardedMain, AnythingLeftUncaughtIsOneLineAndExit1) {
    struct Case {
        std::function<int()> body;
        int exit_code;
        std::string says;
    };
    const Case cases[] = {
        {[] { return 7; }, 7, ""},
        {[]() -> int { throw std::bad_alloc(); }, 1, "tool: out of memory\n"},
        {[]() -> int { throw std::runtime_error("no such thing"); }, 1,
         "tool: internal error: no such thing\n"},
        {[]() -> int { throw 42; }, 1, "tool: internal error\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream said;
        // The old buffer goes back before the checks and before said is destroyed, or std::cerr
        // would be left writing to a dead buffer.
        std::streambuf* const before = std::cerr.rdbuf(said.rdbuf());
        const int exit_code = guarded_main("tool", c.body);
        std::cerr.rdbuf(before);
        EXPECT_EQ(exit_code, c.exit_code) << c.says;
        EXPECT_EQ(said.str(), c.says);
    }
}

}  // namespace
}  // namespace lanterns::files
