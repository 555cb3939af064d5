// Every file the runner and the tools write (picture files, PNGs, frame
// dumps, screenshots, recordings, digests) is made through an OutputFile, so
// that an output is whole or not there at all, and never replaces what is
// not a file of its own.
//
// The bytes go to a temporary file beside the output, NAME.partial-PID-N:
// created exclusively, so its name is this file's alone even when several
// runs write the same output at once. commit() renames it to the output;
// any failure, or an OutputFile dropped without commit(), removes it. While
// it exists it is listed for a signal that ends the process at once
// (partial_files.h).
//
// An existing output is replaced only when it is a regular file; a symbolic
// link to one keeps the link, and the file it points to is replaced. A
// folder, a device, a FIFO, a socket or a link to nothing is refused with one
// line, except where the caller says that writing into a stream is plainly
// what was asked for (Existing::write_streams, for the one file a command
// line names: `--digests /dev/stdout`); then a character device or
// a FIFO is written straight, with no temporary file.
//
// commit() also finds out whether the output was changed underneath the
// run: when the temporary file was removed or replaced, nothing is made;
// when another program wrote the output after this file was started, that
// output is left as it is and this run's file stays at its temporary name,
// which the line names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "base/result.h"

namespace lanterns::files {

enum class Existing {
    refuse_streams,  // only a regular file may be replaced
    write_streams,   // a character device or FIFO is written straight
};

class OutputFile {
  public:
    // Checks the output's name and opens the temporary file (or the stream).
    static Result<OutputFile> create(const std::filesystem::path& path,
                                     Existing existing = Existing::refuse_streams);
    OutputFile(OutputFile&&) noexcept;
    OutputFile& operator=(OutputFile&&) noexcept;
    ~OutputFile();  // removes the temporary file unless committed

    // The output as it was named.
    const std::filesystem::path& path() const;
    // Where the bytes go until commit(): the temporary file, or the stream
    // itself. For a library that opens files by name (FFmpeg).
    const std::filesystem::path& writing_path() const;
    // The open stream to writing_path(), for writers of a FILE*.
    std::FILE* stream();

    // Closes the stream and gives the output its bytes.
    Status commit();
    // Writes `bytes` to the stream, then commits.
    Status commit_bytes(std::span<const uint8_t> bytes);

    struct State;

  private:
    explicit OutputFile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Makes the folder that a run's outputs go into (with the folders above it)
// and finds out that a file can be made in it, by making one of its own
// name and removing it: nothing already there is opened or removed. One
// line when it cannot.
Status prepare_output_folder(const std::filesystem::path& folder);

// An OutputFile written with `bytes` and committed.
Status write_output_file(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         Existing existing = Existing::refuse_streams);

}  // namespace lanterns::files
