// LANTERNS_ASSERT(condition): checks an invariant whose truth rests on the
// data a program was given (a table's offsets, a script's records) rather
// than on the code around it. Builds without NDEBUG and builds that define
// LANTERNS_CHECKS (the sanitizer build) stop with the condition, file and line
// when it fails; other builds compile it to nothing. A build or a test may
// define LANTERNS_ASSERT itself before including this header, for instance to
// throw instead of stopping.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace lanterns::base {

[[noreturn]] inline void invariant_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace lanterns::base

#ifndef LANTERNS_ASSERT
#if defined(LANTERNS_CHECKS) || !defined(NDEBUG)
#define LANTERNS_ASSERT(condition)      \
    ((condition) ? static_cast<void>(0) \
                 : ::lanterns::base::invariant_failed(#condition, __FILE__, __LINE__))
#else
// Unevaluated, so that what only the check reads still counts as used.
#define LANTERNS_ASSERT(condition) static_cast<void>(sizeof((condition) ? true : false))
#endif
#endif
