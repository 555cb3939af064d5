/*
 * Runs a program as a child process and watches it by polling. The constructor forks and sends the
 * child's output and errors to one log file; wait_for_exit collects the exit code and the times,
 * while the readiness waits look at the log and at /proc. Ask for readiness before wait_for_exit
 * has reaped the child, because pid_ stands for no child after that. The destructor kills and
 * reaps a child still unreaped, then deletes the log.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace lanterns::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

double cpu_seconds_of(const rusage& usage) {
    // The microseconds may add up to more than a second: 1.7 s user and 0.6 s system give 1 + 1.3
    // = 2.3.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpu_seconds_of(usage);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& folder)
    : error_file_(fs::temp_directory_path() /
                  ("lanterns-child-" + std::to_string(std::random_device()()) + ".log")),
      started_(std::chrono::steady_clock::now()) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not change from here on. The list is built before
    // the fork because allocating memory in the child may deadlock.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;
    // In the child: only calls that are safe after fork, then exec.
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int log = open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        // Both streams share one open file and its offset, so neither overwrites the other.
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
}

ChildProcess::~ChildProcess() {
    // A failed fork leaves pid_ at -1, and kill with -1 would signal every process it may.
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code error;
    fs::remove(error_file_, error);
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            reaped_ = true;
            wall_seconds_ =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
            cpu_seconds_ = cpu_seconds_of(usage);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Checked after the wait, so even a zero timeout looks once.
        if (std::chrono::steady_clock::now() >= give_up) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

std::string ChildProcess::error_output() const {
    std::ifstream in(error_file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Polls `ready` every 5 ms while the child `pid` is alive, until `timeout`.
template <typename Ready>
bool poll_child(pid_t pid, std::chrono::milliseconds timeout, Ready ready) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Asked before the check for life, so a sign left by a child that has since ended still
        // counts.
        if (ready()) return true;
        // An ended child (a zombie until reaped) shows no more signs.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name may itself hold spaces and brackets, so the last bracket ends it: in "42 (a) b)
        // S 1" the state S stands two characters further on.
        const size_t name_end = line.rfind(')');
        if (name_end == std::string::npos || line.compare(name_end + 2, 1, "Z") == 0) return false;
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace

bool ChildProcess::wait_for_output(const std::string& text,
                                   std::chrono::milliseconds timeout) const {
    return poll_child(pid_, timeout,
                      [&] { return error_output().find(text) != std::string::npos; });
}

bool ChildProcess::wait_for_blocking_call(long number, std::chrono::milliseconds timeout) const {
    const std::string proc = "/proc/" + std::to_string(pid_);
    return poll_child(pid_, timeout, [&] {
        // Sleeping ("S" after the name in stat), in that call (the first
        // number of syscall; "running" while it runs).
        std::ifstream stat(proc + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t name_end = line.rfind(')');
        if (name_end == std::string::npos || line.compare(name_end + 2, 1, "S") != 0) return false;
        std::ifstream call(proc + "/syscall");
        long current = -1;
        return call >> current && current == number;
    });
}

}  // namespace lanterns::testing
