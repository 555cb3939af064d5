// The ways a run of a program unwinds to its caller. These are the one use of
// exceptions: a program ends through the DOS end call from deep inside its
// frame loop, and a front end stops the whole run from inside a latch.
#pragma once

#include <stdexcept>
#include <string>

namespace lanterns::machine {

// DOS function 4Ch: the program ended with this return code.
struct ProgramEnded {
    int exit_code = 0;
};

// A front end asked the machine to stop (window closed, Ctrl+C).
struct RunStopped {
    int exit_code = 0;
};

// Software did something the machine cannot do, such as a far call to an
// address that no resident program owns. A fault of the caller, never UB.
class MachineFault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lanterns::machine
