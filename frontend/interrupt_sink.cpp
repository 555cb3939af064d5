#include "frontend/interrupt_sink.h"

#include <atomic>

namespace lanterns::frontend {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void note_interrupt(int) {
    interrupted.store(true);
}

}  // namespace

InterruptSink::InterruptSink() {
    interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &previous_);
}

InterruptSink::~InterruptSink() {
    sigaction(SIGINT, &previous_, nullptr);
}

void InterruptSink::on_latch(const machine::LatchedImage&, machine::InputPort& input) {
    if (interrupted.load()) input.request_stop(kInterruptedExitCode);
}

}  // namespace lanterns::frontend
