// What `lanterns --version` tells: the release, and the source revision the
// program was built from (written at build time by source_revision.cmake).
#pragma once

namespace lanterns::apps {

extern const char kVersion[];  // the project's version, e.g. "0.1.0"
extern const char
    kSourceRevision[];  // `git describe` of the tree built, or a note that none is known

}  // namespace lanterns::apps
