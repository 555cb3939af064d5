// Ctrl+C (SIGINT), SIGTERM and SIGHUP end the run cleanly, as a closed window
// does, with exit code 128 + the signal's number: 130, 143 and 129.
//
// The handler only notes the signal; this sink looks at it at every latch
// and asks the machine to stop, which unwinds like the DOS end call, so every
// front end closes what it holds (a recording is finished and kept). The
// note is the process's one piece of shared state, because a signal belongs
// to the process. A second signal, for a run that no longer latches or a
// person who will not wait, ends the process at once: the handler removes
// the partial files (files/partial_files.h) and lets the signal take its
// default action, so the exit status still names the signal. So does the
// first signal while the run has not latched yet and writes nothing yet
// (reading its inputs, counting a clip's refreshes, opening a FIFO that no
// one reads yet): no sink would see the note, and there is nothing to finish.
// Once a recording has its file, the run plays to its first refresh and
// ends there, the recording finished and kept.
#pragma once

#include <array>
#include <csignal>

#include "files/partial_files.h"
#include "machine/latched_image.h"

namespace lanterns::frontend {

class InterruptSink : public machine::LatchSink {
  public:
    // Installs the handlers; the destructor puts back the ones before them.
    InterruptSink();
    ~InterruptSink() override;
    InterruptSink(const InterruptSink&) = delete;
    InterruptSink& operator=(const InterruptSink&) = delete;

    void on_latch(const machine::LatchedImage& image, machine::InputPort& input) override;

  private:
    std::array<struct sigaction, files::kEndingSignals.size()> previous_{};
};

}  // namespace lanterns::frontend
