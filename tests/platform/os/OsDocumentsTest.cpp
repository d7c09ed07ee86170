/*
 * Follows the lookup of the documents folder from its weakest source to its strongest, then its
 * failure. The first test adds one source at a time, each overriding those before, so its steps
 * must keep their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "OsDocuments.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

TEST(OsDocuments, XdgFolderThenUserDirsThenHomeDocuments) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    const std::string h = dir.Path().string();
    std::string folder;

    ASSERT_TRUE(os::GetDocumentsFolder(folder));
    EXPECT_EQ(folder, h + "/Documents");
    EXPECT_TRUE(fs::is_directory(folder));  // created when missing

    // The desktop line must be skipped and $HOME in the value expanded.
    dir.WriteFile(".config/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Meine Dokumente\"\n");
    ASSERT_TRUE(os::GetDocumentsFolder(folder));
    EXPECT_EQ(folder, h + "/Meine Dokumente");

    // Moves the place where user-dirs.dirs is looked for, so the file under .config no longer
    // counts.
    setenv("XDG_CONFIG_HOME", (h + "/other").c_str(), 1);
    // An absolute value is taken as it is, less its trailing slash.
    dir.WriteFile("other/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + h + "/abs/docs/\"\n");
    ASSERT_TRUE(os::GetDocumentsFolder(folder));
    EXPECT_EQ(folder, h + "/abs/docs");

    setenv("XDG_DOCUMENTS_DIR", (h + "/env").c_str(), 1);
    ASSERT_TRUE(os::GetDocumentsFolder(folder));
    EXPECT_EQ(folder, h + "/env");
    EXPECT_TRUE(fs::is_directory(h + "/env"));
}

TEST(OsDocuments, FailsWhenTheFolderCannotBeMade) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("Documents", "a file in the way");
    // A marker value, to show that a failed call leaves the output argument alone.
    std::string folder = "unchanged";
    EXPECT_FALSE(os::GetDocumentsFolder(folder));
    EXPECT_EQ(folder, "unchanged");
}
