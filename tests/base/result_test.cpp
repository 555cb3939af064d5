// LANTERNS_TRY: a value passes through, a failure is handed on unchanged and
// ends the function there, and the operation runs once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/result.h"

namespace lanterns::base {
namespace {

struct Calls {
    int count = 0;
    Result<std::unique_ptr<int>> number(bool fails) {
        ++count;
        if (fails) return Failure{"number: none"};
        return std::make_unique<int>(7);
    }
    Status check(bool fails) {
        ++count;
        if (fails) return Failure{"check: failed"};
        return {};
    }
};

// Takes a number and checks; `reached` says whether it got past both.
Result<int> twice_the_number(Calls& calls, bool number_fails, bool check_fails, bool& reached) {
    const std::unique_ptr<int> number = LANTERNS_TRY(calls.number(number_fails));
    LANTERNS_TRY(calls.check(check_fails));
    reached = true;
    return 2 * *number;
}

TEST(LanternsTry, PassesTheValueOnAndHandsTheFirstFailureOn) {
    struct Case {
        bool number_fails, check_fails;
        std::string error;  // empty: 14
        int calls;
    };
    const Case cases[] = {
        {false, false, "", 2},
        {true, false, "number: none", 1},
        {false, true, "check: failed", 2},
    };
    for (const Case& c : cases) {
        Calls calls;
        bool reached = false;
        const Result<int> result = twice_the_number(calls, c.number_fails, c.check_fails, reached);
        EXPECT_EQ(calls.count, c.calls);
        EXPECT_EQ(reached, c.error.empty());
        EXPECT_EQ(result.error(), c.error);
        if (c.error.empty()) {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, 14);
        }
    }
}

}  // namespace
}  // namespace lanterns::base
