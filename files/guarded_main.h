// What a main() leaves uncaught becomes one line and exit code 1, never an
// abort: every failure a user can cause is reported where it happens, so
// anything that still reaches here is named for what it is.
#pragma once

#include <exception>
#include <iostream>
#include <new>

#include "base/exit_codes.h"
#include "files/partial_files.h"

namespace lanterns::files {

// Also: a signal removes what is partial, and a write past the file-size
// limit fails as on a full disk (partial_files.h).
template <typename Body>
int guarded_main(const char* program, Body&& body) noexcept {
    files::remove_partial_files_on_signals();
    files::fail_writes_past_size_limit();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::cerr << program << ": out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << program << ": internal error: " << error.what() << "\n";
    } catch (...) {
        std::cerr << program << ": internal error\n";
    }
    return base::kExitFailure;
}

}  // namespace lanterns::files
