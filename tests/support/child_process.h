// A child process of a test: the `lanterns` executable (or another built
// program), with its exit code, its CPU time and its standard error.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lanterns::testing {

// The user plus system processor seconds that `usage` counts.
double cpu_seconds_of(const rusage& usage);
// This process's processor seconds so far, its threads' included.
double process_cpu_seconds();

// A child process running the `lanterns` executable (or another built
// program) in `folder`, its standard error kept in a file.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code (128 + n for death by signal n), or nothing on timeout.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    // User plus system CPU seconds and wall seconds, once it has exited.
    double cpu_seconds() const { return cpu_seconds_; }
    double wall_seconds() const { return wall_seconds_; }
    std::string error_output() const;

    // The child's own signs of readiness, for a test that must act at a
    // moment of its run rather than after a guessed while. Each polls until
    // the sign shows (true), the child has ended or `timeout` has passed.
    // Its standard error (or output) holds `text`:
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const;
    // It sleeps in the system call `number` (SYS_openat: opening a FIFO
    // that no one has opened from the other end), as /proc tells:
    bool wait_for_blocking_call(long number, std::chrono::milliseconds timeout) const;

  private:
    pid_t pid_ = -1;
    std::filesystem::path error_file_;
    std::chrono::steady_clock::time_point started_;
    double cpu_seconds_ = 0;
    double wall_seconds_ = 0;
    bool reaped_ = false;
};

}  // namespace lanterns::testing
