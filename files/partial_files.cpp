/*
 * Keeps the names of unfinished temporary files in a fixed table that ordinary code fills and a
 * signal handler can walk. An entry's atomic state says whether its path may be read:
 * note_partial_file claims an entry, copies the name and then lists it, and forget_partial_file
 * frees it by the returned index. The removal functions unlink what is listed, and one of them
 * then ends the process by the signal.
 */
#include "files/partial_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace lanterns::files {

namespace {

// A run writes one or two at a time (a recording, a frame, a screenshot).
constexpr int kEntries = 32;
constexpr size_t kLongestPath = 4096;

enum : int { kFree = 0, kFilling = 1, kListed = 2 };

struct Entry {
    std::atomic<int> state{kFree};
    char path[kLongestPath];
};
static_assert(std::atomic<int>::is_always_lock_free, "entries are read from a signal handler");

std::array<Entry, kEntries> entries;

}  // namespace

int note_partial_file(const char* path) {
    const size_t length = std::strlen(path);
    // A name that does not fit with its terminator goes unlisted, with the same -1 as a full
    // table.
    if (length >= kLongestPath) return -1;
    for (int i = 0; i < kEntries; ++i) {
        int expected = kFree;
        // The exchange gives the entry to one caller even when threads race, and kFilling hides it
        // from the handler until the whole name is in.
        if (!entries[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(entries[i].path, path, length + 1);
        entries[i].state.store(kListed);
        return i;
    }
    return -1;
}

void forget_partial_file(int entry) {
    if (entry >= 0 && entry < kEntries) entries[entry].state.store(kFree);
}

void remove_partial_files_now() {
    for (Entry& entry : entries) {
        if (entry.state.load() == kListed) ::unlink(entry.path);
    }
}

bool partial_files_listed() {
    for (const Entry& entry : entries) {
        if (entry.state.load() == kListed) return true;
    }
    return false;
}

void remove_partial_files_and_end(int signal_number) {
    remove_partial_files_now();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    // The default action must be back before the raise, or the signal would come to the handler
    // again.
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);  // blocked in the handler; delivered as it returns
}

namespace {

extern "C" void remove_and_end(int signal_number) {
    remove_partial_files_and_end(signal_number);
}

}  // namespace

void remove_partial_files_on_signals() {
    struct sigaction action {};
    action.sa_handler = remove_and_end;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
}

}  // namespace lanterns::files
