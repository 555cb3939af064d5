/*
 * Serves open, read and close from host files. Open resolves a name to a host path, checks it and
 * hands out a number, which read and close then look up. The open files and their names sit in two
 * maps under the same handle, and both must change together. Failures go through one helper that
 * records the reason and returns the DOS code; a success leaves the older reason in place, so it
 * means something only after a failing call.
 */
#include "machine/dos_files.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <vector>

namespace lanterns::machine {

namespace fs = std::filesystem;

namespace {

// Takes an unsigned char because std::isalnum is undefined for the negative values a plain char
// can hold. Dots, spaces, colons and slashes are not in the set, which is what keeps paths out of
// open.
bool is_dos_name_char(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The folder entry whose name equals `name` without regard to case. An exact
// match wins; among several others the first in byte order, so the choice is
// the same on every run.
std::optional<fs::path> find_entry(const fs::path& directory, std::string_view name) {
    std::error_code error;
    std::vector<std::string> candidates;
    // Stepped with an error code: a folder that fails half way (removed, or
    // unreadable) ends the search rather than throwing.
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string entry_name = entry->path().filename().string();
        if (entry_name == name) return entry->path();
        // Candidates hold only names that differ in case, since an exact match has already
        // returned.
        if (upper(entry_name) == upper(name)) candidates.push_back(entry_name);
    }
    // A listing cut short by an error still offers the candidates gathered so far.
    if (candidates.empty()) return std::nullopt;
    // Upper case sorts before lower case in byte order: of DATA.BIN and Data.bin, a search for
    // data.bin takes DATA.BIN.
    return directory / *std::min_element(candidates.begin(), candidates.end());
}

}  // namespace

// Splits at the first dot, so a second dot lands in the extension and fails the character check:
// README and A.B pass, A.B.C does not. Without a dot, substr(0, npos) makes the whole name the
// base.
bool is_plain_8_3_name(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    // Tells "NAME." from "NAME": both have an empty extension, but only the second is accepted.
    if (dot != std::string_view::npos && extension.empty()) return false;
    auto valid = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(),
                           [](char c) { return is_dos_name_char(static_cast<unsigned char>(c)); });
    };
    return valid(base) && valid(extension);
}

DosFiles::DosFiles(fs::path current_directory, fs::path fallback_directory)
    : directory_(std::move(current_directory)), fallback_(std::move(fallback_directory)) {}

DosResult DosFiles::fail(DosError error, std::string why) {
    last_failure_ = std::move(why);
    return DosResult{error, 0};
}

// The order of the checks decides which code a caller gets when several things are wrong; a
// missing file, for example, is reported as such even when too many files are open.
DosResult DosFiles::open(std::string_view name, uint8_t access_mode) {
    const std::string shown(name);
    if (access_mode > 2) return fail(DosError::invalid_access_mode, shown + ": bad access mode");
    if (!is_plain_8_3_name(name)) {
        return fail(DosError::path_not_found, shown + ": not a plain 8.3 file name");
    }
    std::optional<fs::path> path = find_entry(directory_, name);
    // The fallback is asked only when the current directory has no match in any case, so a file
    // there hides one of the same name in the fallback.
    if (!path && !fallback_.empty()) path = find_entry(fallback_, name);
    if (!path) {
        return fail(DosError::file_not_found, shown + ": no such file in " + directory_.string());
    }
    std::error_code error;
    const fs::file_status status = fs::status(*path, error);
    // fs::status follows links, so a listed entry can still turn out missing. This test precedes
    // the one on the error code, which may be set as well and would turn the result into access
    // denied.
    if (status.type() == fs::file_type::not_found) {
        return fail(DosError::file_not_found,
                    path->string() + ": missing (a symbolic link to nothing)");
    }
    if (error || !fs::is_regular_file(status)) {
        return fail(DosError::access_denied, path->string() + ": not a regular file");
    }
    const bool writes = access_mode != 0;
    if (writes && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        return fail(DosError::access_denied, path->string() + ": the file is read-only");
    }
    // The show only reads; the host file is never opened for writing.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path->c_str(), "rb"));
    if (!file) return fail(DosError::access_denied, path->string() + ": cannot be read");
    // Returning here also closes the file just opened, through its unique_ptr.
    if (open_files_.size() >= 15)
        return fail(DosError::too_many_open_files, shown + ": too many open files");
    // A number is taken only once every check has passed. The counter moves on rather than reusing
    // closed numbers: if the first open gets 5 and is closed, the next gets 6.
    const uint16_t handle = next_handle_++;
    open_files_.emplace(handle, std::move(file));
    open_names_.emplace(handle, path->string());
    return DosResult{DosError::none, handle};
}

// Reaching the end of the file is no failure: the count is then smaller than the span, or 0.
DosResult DosFiles::read(uint16_t handle, std::span<uint8_t> destination) {
    const auto it = open_files_.find(handle);
    if (it == open_files_.end()) return fail(DosError::invalid_handle, "read from a closed handle");
    const size_t count = std::fread(destination.data(), 1, destination.size(), it->second.get());
    // fread returns a short count for both an error and the end of the file; only ferror tells
    // them apart.
    if (std::ferror(it->second.get())) {
        return fail(DosError::access_denied, open_names_[handle] + ": read error");
    }
    return DosResult{DosError::none, static_cast<uint32_t>(count)};
}

std::string DosFiles::host_path(uint16_t handle) const {
    const auto it = open_names_.find(handle);
    return it == open_names_.end() ? std::string{} : it->second;
}

DosResult DosFiles::close(uint16_t handle) {
    // Erasing the entry destroys its unique_ptr, which closes the host file; the number erased
    // shows whether the handle was open.
    if (open_files_.erase(handle) == 0)
        return fail(DosError::invalid_handle, "close of a closed handle");
    open_names_.erase(handle);
    return DosResult{};
}

}  // namespace lanterns::machine
