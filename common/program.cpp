/*
 * Runs a program body and turns the exception that ends it into an exit code.
 */
#include "common/program.h"

#include "machine/run_end.h"

namespace lanterns::common {

int run_program(machine::Machine& machine, const std::function<void(Host&)>& body) {
    // Its destructor releases the memory on a return and during unwinding alike.
    struct ReleaseOnExit {
        machine::Machine& machine;
        ~ReleaseOnExit() { machine.release_program_memory(); }
    } release{machine};
    Host host(machine);
    try {
        body(host);
    } catch (const machine::ProgramEnded& ended) {
        return ended.exit_code;
    }
    return 0;
}

}  // namespace lanterns::common
