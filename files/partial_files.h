// The partial files this process is writing: the temporary files that become
// outputs once they are whole. A signal that must end the process at once
// (a second Ctrl+C) removes them on its way out, so that nothing half-written
// is left behind even then.
//
// The list is the process's own, because a signal belongs to the process: a
// fixed table of names that a signal handler can walk with unlink(2) alone,
// taking no lock and allocating nothing. A file that finds no free entry is
// still written and still removed on every ordinary path; only the abrupt
// end cannot reach it.
#pragma once

#include <array>
#include <csignal>

namespace lanterns::files {

// The signals that end a run or a tool cleanly: Ctrl+C, SIGTERM, SIGHUP.
inline constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// Enters a temporary file's name; returns its entry, or -1 when the table is
// full.
int note_partial_file(const char* path);
// Takes the entry out, once the file was renamed or removed.
void forget_partial_file(int entry);
// Removes every file still listed. Async-signal-safe.
void remove_partial_files_now();
// Whether any file is listed. Async-signal-safe.
bool partial_files_listed();
// From a handler of `signal_number`: removes every file still listed, then
// ends the process as the signal would have, so that its exit status still
// names the signal. Async-signal-safe.
void remove_partial_files_and_end(int signal_number);

// For commands that do not stop cleanly on a signal of their own (the data
// tools): the ending signals remove the partial files, then end the process
// as the signal would have. A run replaces these with its own
// handling while it plays (frontend/interrupt_sink.h).
void remove_partial_files_on_signals();

}  // namespace lanterns::files
