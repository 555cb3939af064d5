// Ctrl+C in the terminal ends the run cleanly with exit code 130.
//
// The SIGINT handler only sets a flag; this sink looks at it at every latch
// and asks the machine to stop, which unwinds like the DOS end call, so every
// front end closes what it holds. The flag is the process's one piece of
// shared state, because a signal belongs to the process. A second Ctrl+C gets
// the default action, for a run that no longer latches.
#pragma once

#include <csignal>

#include "machine/latched_image.h"

namespace lanterns::frontend {

inline constexpr int kInterruptedExitCode = 130;

class InterruptSink : public machine::LatchSink {
  public:
    // Installs the handler; the destructor puts back the one before it.
    InterruptSink();
    ~InterruptSink() override;
    InterruptSink(const InterruptSink&) = delete;
    InterruptSink& operator=(const InterruptSink&) = delete;

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

  private:
    struct sigaction previous_ {};
};

}  // namespace lanterns::frontend
