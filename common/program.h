// Running one program on a machine: its body runs until it ends through the
// DOS end call, which unwinds to here with the return code. Its memory blocks
// are released when it ends.
#pragma once

#include <functional>

#include "common/host.h"
#include "machine/machine.h"

namespace lanterns::common {

// Runs `body` and returns the program's exit code. A body that returns
// without the end call ends with code 0, as a DOS program falling off its end
// would with a zero AL. RunStopped and MachineFault pass through.
int run_program(machine::Machine& machine, const std::function<void(Host&)>& body);

}  // namespace lanterns::common
