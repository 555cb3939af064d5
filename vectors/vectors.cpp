#include "vectors/vectors.h"

#include "common/program.h"
#include "vectors/picture_roller.h"
#include "vectors/vector_scenes.h"

namespace lanterns::vectors {

int run_vectors(machine::Machine& machine) {
    return common::run_program(machine, [](common::Host& host) {
        // The scenes return when their script has played or a poll found a
        // key; either way control passes on to the roller and never comes back.
        play_vector_scenes(host);
        run_picture_roller(host);
    });
}

}  // namespace lanterns::vectors
