/*
 * Checks wildcard matching and directory listings, which merge a disk folder with the same folder
 * in the paks. The matcher compares bytes exactly while listings ignore case, so the folding is
 * not the matcher's work. A disk entry hides a pak entry of the same name, and the paks contribute
 * read-only entries without times.
 */
#include "BaseStreamException.h"
#include "FsDirectoryListing.h"
#include "FsTestFixture.h"

namespace {
std::vector<std::string> Names(const CFsDirectoryListing& listing) {
    std::vector<std::string> names;
    for (const auto& e : listing.GetEntries()) names.push_back(e.name);
    return names;
}
}  // namespace

// For "abcabd" against "*abd" the first try fails at c, then the star takes more and the match
// starts at index 3. "*." does not match "tower": a dot in the pattern needs a dot in the name.
TEST(FsMatchWildcard, ByteWiseWithOneBacktrackingPoint) {
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"tower.map", "*.map", true},
        {"tower.map", "t?wer*", true},
        {"tower.map", "*.ma", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        {"tower.map", "TOWER.MAP", false},
        {"abcabd", "*abd", true},
        {"aaa", "a*a*a", true},
        {"aa", "a*a*a", false},
        {"x.map", "*.map*", true},
        {"tower", "*.", false},
        {"abc", "abc**", true},
        {"abc", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST_F(FsTest, ListingMergesDiskAndPakSortedIgnoringCase) {
    dir.WriteFile("Base/Map/B.map", "12");
    dir.WriteFile("Base/Map/notes.txt", "");
    paks.Add("base\\map\\a.map", "packed");
    paks.Add("base\\map\\b.map", "shadowed by the disk");
    paks.Add("base\\map\\sub\\x.txt", "");
    const CFsDirectoryListing listing("base\\map\\*.map");
    EXPECT_EQ(Names(listing), (std::vector<std::string>{".", "..", "a.map", "B.map", "sub"}));
    const auto& entries = listing.GetEntries();
    EXPECT_TRUE(entries[0].directory);  // "." from the pak: the disk's *.map does not match it
    EXPECT_TRUE(entries[0].readOnly);
    EXPECT_EQ(entries[2].size, 6u);  // a.map from the pak: read-only, no times
    EXPECT_TRUE(entries[2].readOnly);
    EXPECT_EQ(entries[2].written, 0);
    EXPECT_EQ(entries[3].size, 2u);  // B.map from the disk
    EXPECT_FALSE(entries[3].readOnly);
    EXPECT_GT(entries[3].written, 0);
    EXPECT_TRUE(entries[4].directory);  // sub-directories whatever the file pattern
    EXPECT_TRUE(entries[4].readOnly);

    const CBaseStringList names = listing.GetEntryNames();
    ASSERT_EQ(names.GetCount(), 5u);
    // Numbering starts at 1 here: entry index 2 is number 3.
    EXPECT_EQ(names.Get(3), "a.map");
}

TEST_F(FsTest, ListingOfAPakOnlyDirectory) {
    paks.Add("base\\packed\\deep\\x.map", "x");
    paks.Add("base\\packed\\Y.TXT", "y");
    // The file pattern drops Y.TXT but not the folder deep.
    EXPECT_EQ(Names(CFsDirectoryListing("base/packed/*.map")), (std::vector<std::string>{".", "..", "deep"}));
    // Pak names come back in lower case, so Y.TXT is listed as y.txt.
    EXPECT_EQ(Names(CFsDirectoryListing("BASE\\PACKED\\*")),
              (std::vector<std::string>{".", "..", "deep", "y.txt"}));
}

TEST_F(FsTest, ListingKeepsTheDiskOrderWithoutPaksAndRejectsInvalidPaths) {
    dir.WriteFile("maps/b.map", "");
    dir.WriteFile("maps/A.map", "");
    EXPECT_EQ(Names(CFsDirectoryListing("maps\\?.MAP")), (std::vector<std::string>{"A.map", "b.map"}));
    // No match and no such folder both give an empty listing, whereas the malformed path below
    // throws.
    EXPECT_TRUE(CFsDirectoryListing("maps\\*.xyz").GetEntries().empty());
    EXPECT_TRUE(CFsDirectoryListing("nowhere\\*.map").GetEntries().empty());
    try {
        CFsDirectoryListing listing("maps\\a|b");
        FAIL();
    } catch (const CFsException& e) {
        EXPECT_EQ(e.GetCode(), 5);
        EXPECT_EQ(e.GetFileName(), "maps\\a|b");
        EXPECT_EQ(e.GetMessage(), "Invalid path");
    }
    // An invalid pattern whose directory a pak holds still lists the pak.
    paks.Add("maps\\p.map", "");
    // The dots come from the pak folder; p.map itself does not match "p|".
    EXPECT_EQ(Names(CFsDirectoryListing("maps\\p|")), (std::vector<std::string>{".", ".."}));
}
