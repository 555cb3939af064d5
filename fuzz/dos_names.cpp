// Feeds the fuzzer's bytes to the machine's DOS open as a file name, over a
// folder of a few files (upper, lower and mixed case, a read-only one, a
// folder, a link out of the folder). The first byte is the access mode (0 to
// 3); when the second is C0h or more, the name starts with one of the folder's
// names or a piece of a path, chosen by it, followed by the other bytes.
//
// What must hold, beyond not crashing: open takes exactly the plain 8.3
// names (checked against the rule written out anew below), and one that it
// opens is an entry of that folder whose name equals it without regard to
// case, never a path elsewhere.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "machine/dos_files.h"

namespace {

namespace fs = std::filesystem;
using lanterns::machine::DosError;
using lanterns::machine::DosFiles;
using lanterns::machine::DosResult;

const char* const kPieces[] = {"LANTERNS.05H", "lanterns.04h", "Mixed.Txt", "READONLY", "FOLDER",
                               "OUTSIDE",      "..",           ".",         "/",        "\\",
                               "C:",           "FOLDER/INNER"};

// The folder the names are looked up in, made once for the whole run.
class Folder {
  public:
    Folder()
        : path_(fs::temp_directory_path() /
                ("lanterns-fuzz-dos-" + std::to_string(std::random_device()()))) {
        fs::create_directories(path_ / "FOLDER");
        for (const char* name :
             {"LANTERNS.05H", "lanterns.04h", "Mixed.Txt", "READONLY", "FOLDER/INNER"}) {
            std::ofstream(path_ / name) << name;
        }
        fs::permissions(path_ / "READONLY", fs::perms::owner_read);
        fs::create_symlink("../outside-the-folder", path_ / "OUTSIDE");
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The 8.3 rule, character by character: one to eight name characters, then
// optionally a dot and one to three more.
bool follows_the_8_3_rule(std::string_view name) {
    const std::string_view allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~";
    size_t base = 0, extension = 0;
    bool dot = false;
    for (const char c : name) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (allowed.find(c) == std::string_view::npos) {
            return false;
        } else {
            ++(dot ? extension : base);
        }
    }
    return base >= 1 && base <= 8 && (dot ? extension >= 1 && extension <= 3 : true);
}

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    if (size < 2) return 0;
    const auto access_mode = static_cast<uint8_t>(data[0] % 4);
    std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto first = static_cast<unsigned char>(name[0]);
    if (first >= 0xC0) name = kPieces[(first - 0xC0) % std::size(kPieces)] + name.substr(1);

    const bool plain = lanterns::machine::is_plain_8_3_name(name);
    require(plain == follows_the_8_3_rule(name));
    DosFiles files(folder.path());
    const DosResult opened = files.open(name, access_mode);
    if (access_mode > 2) {
        require(opened.error == DosError::invalid_access_mode);
    } else if (!plain) {
        require(opened.error == DosError::path_not_found);
    } else if (opened.ok()) {
        const fs::path host(files.host_path(static_cast<uint16_t>(opened.value)));
        require(host.parent_path() == folder.path());
        require(upper(host.filename().string()) == upper(name));
        require(access_mode == 0 || host.filename() != "READONLY");
        require(files.close(static_cast<uint16_t>(opened.value)).ok());
    }
    return 0;
}
