// How a host operation reports failure: it returns a Result, which holds
// either its value or one line saying what went wrong (naming the file or
// option at fault). Exceptions are kept for the unwinds at a program's end
// (run_end.h); nothing else throws across a host operation.
//
//     Result<Picture> read_picture(const fs::path& path);
//     auto picture = read_picture(path);
//     if (!picture) return Failure{picture.error()};
//     use(*picture);
//
// LANTERNS_TRY(operation) says the same in one step (below).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace lanterns::base {

// The failure side of a Result: one line, no trailing newline.
struct Failure {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}                    // NOLINT: a value is a success
    Result(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // The line saying why; empty on success.
    const std::string& error() const { return error_; }
    // The value, moved out (LANTERNS_TRY's).
    T take() && { return std::move(*value_); }

    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

  private:
    std::optional<T> value_;
    std::string error_;
};

// An operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.message)) {}  // NOLINT

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    void take() && {}

  private:
    bool failed_ = false;
    std::string error_;
};

using Status = Result<void>;

}  // namespace lanterns::base

// Every folder speaks of results, so they are part of the project's own
// namespace rather than spelled base:: at each of their hundreds of uses.
namespace lanterns {
using base::Failure;
using base::Result;
using base::Status;
}  // namespace lanterns

// The value of `operation` (a Result, or a Status: then nothing), taken out
// of it; when it failed, returns its failure from the enclosing function,
// which returns a Result or a Status. `operation` is evaluated once.
//
//     Result<Song> load(const fs::path& path) {
//         std::vector<uint8_t> bytes = LANTERNS_TRY(read_file(path));
//         LANTERNS_TRY(check_header(bytes));
//         return Song(std::move(bytes));
//     }
//
// A statement expression, which GCC and clang (the page's compiler too) both
// take; __extension__ tells -Wpedantic that it is meant.
#define LANTERNS_TRY(operation)                                                                    \
    __extension__({                                                                                \
        auto lanterns_try_result_ = (operation);                                                   \
        if (!lanterns_try_result_) return ::lanterns::base::Failure{lanterns_try_result_.error()}; \
        std::move(lanterns_try_result_).take();                                                    \
    })
