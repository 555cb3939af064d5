// Where the runner looks for the data files when --data is not given.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/data_folder.h"
#include "support/test_support.h"

namespace lanterns::apps {
namespace {

namespace fs = std::filesystem;

// Runs the search from inside `folder`.
DataFolder search_in(const fs::path& folder, const std::vector<const ProgramEntry*>& programs) {
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const DataFolder found = find_data_folder(PlayOptions{}, programs);
    fs::current_path(before);
    return found;
}

TEST(DataFolder, TheCurrentFolderServesWhenItHoldsWhatThePartsRead) {
    const ProgramEntry opening{"opening", nullptr}, lenses{"lenses", nullptr},
        vectors{"vectors", nullptr}, strokes{"strokes", nullptr};
    testing::TempDir folder;
    const std::string where = fs::canonical(folder.path()).string();

    // Nothing needed, nothing looked for.
    EXPECT_TRUE(search_in(folder.path(), {&opening}).path);
    DataFolder found = search_in(folder.path(), {&opening, &lenses, &vectors, &strokes});
    EXPECT_FALSE(found.path);
    EXPECT_EQ(found.problem, "LANTERNS.05H and LANTERNS.04H are not in " + where +
                                 " (give --data DIR with the data files)");
    // Names are matched without regard to case, as DOS matches them.
    folder.write("lanterns.05h", {0});
    found = search_in(folder.path(), {&lenses, &strokes});
    EXPECT_EQ(found.problem,
              "LANTERNS.04H is not in " + where + " (give --data DIR with the data files)");
    folder.write("Lanterns.04H", {0});
    found = search_in(folder.path(), {&lenses, &strokes});
    ASSERT_TRUE(found.path);
    EXPECT_EQ(*found.path, fs::path("."));

    // A folder given with --data is taken as it is; the parts report what
    // they cannot open there themselves.
    PlayOptions given;
    given.data_dir = "/nowhere/in/particular";
    given.data_dir_given = true;
    const std::vector<const ProgramEntry*> just_lenses{&lenses};
    EXPECT_EQ(find_data_folder(given, just_lenses).path, fs::path("/nowhere/in/particular"));
}

}  // namespace
}  // namespace lanterns::apps
