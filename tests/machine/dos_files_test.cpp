// DOS open, read and close over a host folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/dos_files.h"
#include "support/test_support.h"

namespace lanterns::machine {
namespace {

namespace fs = std::filesystem;

TEST(DosNames, OnlyPlainEightThreeNamesAreAccepted) {
    // Both length limits are met exactly by 12345678.123, and the extension may be left out
    // altogether.
    for (const char* good : {"LANTERNS.05H", "A", "A.B", "12345678.123", "X_Y-Z.~!"}) {
        EXPECT_TRUE(is_plain_8_3_name(good)) << good;
    }
    // Separators, drive colons and dot names would lead out of the folder. The others break the
    // form: nine characters, a four-character extension, a dot with nothing on one side, a space,
    // a second dot or a wildcard.
    for (const char* bad : {"", ".", "..", "../ETC", "A/B", "A\\B", "C:A", "123456789", "A.1234",
                            "A.", ".ABC", "A B", "A.B.C", "*.05H"}) {
        EXPECT_FALSE(is_plain_8_3_name(bad)) << bad;
    }
}

TEST(DosFiles, OpenMatchesWithoutRegardToCaseAndReadsTheTrueCount) {
    testing::TempDir dir;
    dir.write("lanterns.05h", {1, 2, 3});
    DosFiles files(dir.path());
    // The host file is in lower case and the request in upper case. Mode 2 asks for reading and
    // writing.
    const DosResult opened = files.open("LANTERNS.05H", 2);
    ASSERT_TRUE(opened.ok());
    uint8_t buffer[8] = {};
    // The buffer has room for 8 bytes but the file holds 3, so the read succeeds with a short
    // count instead of failing.
    const DosResult read = files.read(static_cast<uint16_t>(opened.value), buffer);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value, 3u);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_TRUE(files.close(static_cast<uint16_t>(opened.value)).ok());
    // Once closed, the handle is refused, even though the same number worked a moment ago.
    EXPECT_EQ(files.read(static_cast<uint16_t>(opened.value), buffer).error,
              DosError::invalid_handle);
}

TEST(DosFiles, FailuresNameTheirCause) {
    testing::TempDir dir;
    dir.write("LOCKED.DAT", {1});
    // Write permission goes for owner, group and others alike, leaving no write bit that could
    // make the file count as writable.
    fs::permissions(dir.path() / "LOCKED.DAT",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory(dir.path() / "FOLDER");
    DosFiles files(dir.path());

    EXPECT_EQ(files.open("MISSING.DAT", 2).error, DosError::file_not_found);
    EXPECT_NE(files.last_failure().find("MISSING.DAT"), std::string::npos);
    // Read-only by its permission bit, even for root, for any mode that writes.
    EXPECT_EQ(files.open("LOCKED.DAT", 2).error, DosError::access_denied);
    EXPECT_NE(files.last_failure().find("read-only"), std::string::npos);
    // Mode 0 only reads, so the same file opens.
    EXPECT_TRUE(files.open("LOCKED.DAT", 0).ok());
    EXPECT_EQ(files.open("FOLDER", 0).error, DosError::access_denied);
    // A name with a path in it gets its own error, distinct from that of a plain name that is not
    // there.
    EXPECT_EQ(files.open("../LOCKED.DAT", 0).error, DosError::path_not_found);
}

TEST(DosFiles, FallbackFolderOnlyFillsInWhatTheCurrentDirectoryLacks) {
    testing::TempDir current, fallback;
    current.write("OWN.DAT", {1});
    // The copies differ in length, so the count read tells which folder served the file: 1 for the
    // current directory, 2 for the fallback.
    fallback.write("OWN.DAT", {2, 2});
    fallback.write("extra.dat", {3, 3, 3});
    DosFiles files(current.path(), fallback.path());
    uint8_t buffer[8] = {};
    for (const auto& [name, count] : {std::pair{"OWN.DAT", 1u}, std::pair{"EXTRA.DAT", 3u}}) {
        const DosResult opened = files.open(name, 2);
        ASSERT_TRUE(opened.ok()) << name;
        EXPECT_EQ(files.read(static_cast<uint16_t>(opened.value), buffer).value, count) << name;
    }
    // The file is reported missing only when both folders lack it, and the message then names the
    // current directory.
    EXPECT_EQ(files.open("NONE.DAT", 0).error, DosError::file_not_found);
    EXPECT_NE(files.last_failure().find(current.path().string()), std::string::npos);
}

}  // namespace
}  // namespace lanterns::machine
