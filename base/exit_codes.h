// The exit codes of every program of ours, native and page alike, named once.
// A run's code says how it ended: played to its end, failed, refused what it
// was given, or stopped by a signal (128 + the signal's number, as a shell
// reports a process a signal ended; the page's own stop is an interrupt).
#pragma once

namespace lanterns::base {

// Played to its end, or did what was asked.
inline constexpr int kExitSuccess = 0;
// Failed on the way: a file could not be read or written, a device would not
// open, a program faulted against the machine, an internal error.
inline constexpr int kExitFailure = 1;
// Refused before it began: a bad option or argument, an input that is not
// what it claims to be.
inline constexpr int kExitUsage = 2;

// The exit code of a run ended by `signal_number`.
constexpr int exit_code_for_signal(int signal_number) {
    return 128 + signal_number;
}

// The three signals that end a run cleanly, by their numbers on every system
// we build for (POSIX fixes SIGHUP 1, SIGINT 2 and SIGTERM 15), so that the
// page, which has no signals, still names the same codes.
inline constexpr int kExitHangup = exit_code_for_signal(1);  // 129
inline constexpr int kExitInterrupted =
    exit_code_for_signal(2);  // 130: Ctrl+C, or stopped by the visitor
inline constexpr int kExitTerminated = exit_code_for_signal(15);  // 143

}  // namespace lanterns::base
