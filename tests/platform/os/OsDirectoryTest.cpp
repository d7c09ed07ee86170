/*
 * Checks the wildcard matcher on plain strings, then directory searches against a temporary tree
 * on the disk. The search tests name that tree by relative paths in Windows manner, with
 * backslashes and often in another case than the disk has. One entries vector serves successive
 * searches, and what is expected of it after each call is that call's result alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OsDirectory.h"
#include "OsFile.h"
#include "TestTempDir.h"

// A final ".*" also takes a name without a dot, so "tower" fits "*.*", and "*." takes names
// without an extension only. A "?" may stand for nothing at the end of a name or before a dot: "a"
// fits "a?" and "a.x" fits "a?.x", but "twer" fails "t?wer".
TEST(OsDirectory, WindowsWildcardRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"tower.map", "*.map", true},
        {"TOWER.MAP", "*.map", true},
        {"tower.map", "t?wer*", true},
        {"tower.map", "*.ma", false},
        {"a.txt.bak", "*.txt", false},
        {"a.b.txt", "a*.txt", true},
        {"tower", "*.*", true},
        {"a.b.c", "*.*", true},
        {"tower", "*.", true},
        {"tower.map", "*.", false},
        {"tower", "tower.*", true},
        {"tower.map", "tower.*", true},
        {"ab", "a?", true},
        {"a", "a?", true},
        {"a.x", "a?.x", true},
        {"twer", "t?wer", false},
        {".", "*", true},
        {"..", "*", true},
        {"", "*", true},
        {"map", "MAP", true},
        {"map", "ma", false},
        {"x.map", "?.map", true},
        {"xy.map", "?.map", false},
        {"readme", "*e", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::MatchWindowsWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(OsDirectory, FindsInWindowsOrderWithAttributes) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    // The files are written out of order, so the sorted result cannot come from the order of
    // creation; c.txt must be filtered out.
    dir.WriteFile("Base/Map/b.map", "12345");
    dir.WriteFile("Base/Map/A.MAP", "1");
    dir.WriteFile("Base/Map/c.txt", "");
    std::filesystem::create_directories(dir / "Base/Map/sub.map");
    // Asserted because the readOnly check on entries[0] depends on it.
    ASSERT_TRUE(os::FileSetReadOnly("base\\map\\a.map", true));

    std::vector<os::DirectoryEntry> entries;
    ASSERT_EQ(os::FindFiles("base\\map\\*.map", entries), os::FindResult::Found);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // A folder whose name fits the pattern is listed among the files.
    EXPECT_EQ(names, (std::vector<std::string>{"A.MAP", "b.map", "sub.map"}));
    EXPECT_TRUE(entries[0].readOnly);
    EXPECT_FALSE(entries[1].readOnly);
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_TRUE(entries[2].directory);
    EXPECT_GT(entries[1].written, 1'000'000'000);

    ASSERT_EQ(os::FindFiles("BASE/MAP/*", entries), os::FindResult::Found);
    // Guards the two indexed reads below.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_TRUE(entries[0].directory);

    // A name without wildcards finds the entry itself; a trailing separator is ignored.
    ASSERT_EQ(os::FindFiles("base\\MAP\\", entries), os::FindResult::Found);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Map");
    EXPECT_TRUE(entries[0].directory);
}

TEST(OsDirectory, NothingFoundAndInvalidPatterns) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("base/x.txt", "");
    std::vector<os::DirectoryEntry> entries;
    // An existing folder without a match and a missing folder give the same result.
    EXPECT_EQ(os::FindFiles("base\\*.map", entries), os::FindResult::NothingFound);
    EXPECT_EQ(os::FindFiles("nowhere\\*.map", entries), os::FindResult::NothingFound);
    // Invalid are the empty pattern, characters Windows forbids in names, and a wildcard before
    // the last component, as in "ba*se\\x.txt".
    for (const char* invalid : {"", "base\\a|b", "base\\<x>", "ba*se\\x.txt", "base\\x:y", "base\\\"q\""})
        EXPECT_EQ(os::FindFiles(invalid, entries), os::FindResult::InvalidPath) << invalid;
    // Still empty after every search above, so none of the failures left an entry behind.
    EXPECT_TRUE(entries.empty());
}
