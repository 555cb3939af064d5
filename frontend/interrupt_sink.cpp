#include "frontend/interrupt_sink.h"
#include "base/exit_codes.h"

#include <atomic>

#include "files/partial_files.h"

namespace lanterns::frontend {

namespace {

// The first signal's number; 0 while there was none.
std::atomic<int> first_signal{0};
// Whether the run has latched: before that no sink would see the note.
std::atomic<bool> latching{false};
static_assert(std::atomic<int>::is_always_lock_free, "the note is made in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

extern "C" void note_signal(int signal_number) {
    int none = 0;
    // Before the run latches, and with nothing written yet that the run
    // would finish, there is nothing to end cleanly.
    const bool noted = latching.load() || files::partial_files_listed();
    if (noted && first_signal.compare_exchange_strong(none, signal_number)) return;
    files::remove_partial_files_and_end(signal_number);
}

}  // namespace

InterruptSink::InterruptSink() {
    first_signal.store(0);
    latching.store(false);
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < files::kEndingSignals.size(); ++i)
        sigaction(files::kEndingSignals[i], &action, &previous_[i]);
}

InterruptSink::~InterruptSink() {
    for (size_t i = 0; i < files::kEndingSignals.size(); ++i)
        sigaction(files::kEndingSignals[i], &previous_[i], nullptr);
}

void InterruptSink::on_latch(const machine::LatchedImage&, machine::InputPort& input) {
    latching.store(true);
    if (const int signal_number = first_signal.load(); signal_number != 0) {
        input.request_stop(base::exit_code_for_signal(signal_number));
    }
}

}  // namespace lanterns::frontend
