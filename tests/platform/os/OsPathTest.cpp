#include <gtest/gtest.h>

#include "OsPath.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

TEST(OsPath, SeparatorsAndAbsolutePaths) {
    EXPECT_EQ(os::ToNativeSeparators("base\\\\texture//a.dds"), "base/texture/a.dds");
    EXPECT_EQ(os::ToNativeSeparators("\\abs\\x"), "/abs/x");
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {{"/x", true},    {"\\x", true},  {"C:\\x", true}, {"c:/x", true},
                 {"x\\y", false}, {"C:x", false}, {"", false},     {".\\x", false}};
    for (const Case& c : cases) EXPECT_EQ(os::IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(OsPath, ResolvesEachComponentIgnoringCase) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("Base/Texture/Grass.DDS", "g");
    EXPECT_EQ(os::ResolvePath("base\\texture\\grass.dds"), "Base/Texture/Grass.DDS");
    EXPECT_EQ(os::ResolvePath("BASE/TEXTURE/GRASS.dds"), "Base/Texture/Grass.DDS");
    // Components from the first missing one on stay as given, for creating files.
    EXPECT_EQ(os::ResolvePath("base\\TEXTURE\\new\\x.dds"), "Base/Texture/new/x.dds");
    EXPECT_EQ(os::ResolvePath("base\\.\\missing\\..\\texture\\grass.dds"), "Base/Texture/Grass.DDS");
    EXPECT_EQ(os::ResolvePath("..\\x\\..\\y\\"), "../y/");
    const std::string absolute = dir.Path().string() + "\\base\\texture\\GRASS.dds";
    EXPECT_EQ(os::ResolvePath(absolute), (dir.Path() / "Base/Texture/Grass.DDS").string());
}

TEST(OsPath, ExactNameWinsOverCaseVariants) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("x.txt", "lower");
    dir.WriteFile("X.TXT", "upper");
    EXPECT_EQ(os::ResolvePath("x.txt"), "x.txt");
    EXPECT_EQ(os::ResolvePath("X.TXT"), "X.TXT");
    EXPECT_EQ(os::ResolvePath("x.TXT"), "X.TXT");  // no exact match: the lowest in byte order
}

TEST(OsPath, CachedFoldersSeeLaterChanges) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("Data/one.txt", "1");
    EXPECT_EQ(os::ResolvePath("DATA\\ONE.TXT"), "Data/one.txt");
    EXPECT_EQ(os::ResolvePath("data\\two.txt"), "Data/two.txt");  // missing, kept as given
    // Made behind the cache's back, within the same clock tick as the listing.
    dir.WriteFile("Data/Two.TXT", "2");
    EXPECT_EQ(os::ResolvePath("data\\two.txt"), "Data/Two.TXT");
    fs::rename(dir / "Data/one.txt", dir / "Data/Uno.txt");
    EXPECT_EQ(os::ResolvePath("data\\uno.TXT"), "Data/Uno.txt");
    EXPECT_EQ(os::ResolvePath("data\\one.txt"), "Data/one.txt");  // gone: as given
}
