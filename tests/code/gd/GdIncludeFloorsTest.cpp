/*
 * Runs the include check on the real game sources and on small trees built for the purpose. The
 * real floors and source folder come in as macros from the build, so the test follows the build's
 * own list. The made trees share a set of files that keeps the order, and each case plants files
 * or changes the floor list to bring out one kind of fault.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GdIncludeFloors.h"
#include "TestTempDir.h"

namespace {
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}
}  // namespace

// The floors come from code/gd/CMakeLists.txt, which also publishes them as include folders.
TEST(GdIncludeFloors, EveryIncludeOfTheGameWorldReachesItsOwnFloorOrBelow) {
    const std::vector<std::string> floors = GdSplitFloors(KV2_GD_FLOORS);
    ASSERT_GE(floors.size(), 2u);
    // Pins both ends of the list: written top first, it would turn the meaning of the whole check
    // round.
    EXPECT_EQ(floors.front(), "core");
    EXPECT_EQ(floors.back(), "main");
    const std::vector<std::string> faults = GdCheckIncludeFloors(KV2_GD_SOURCE_DIR, floors);
    // The faults are printed one per line, so a failure names the includes to change.
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(GdIncludeFloors, ReportsEachIncludeAndFolderAgainstTheOrder) {
    using Files = std::vector<std::pair<std::string, std::string>>;
    // A tree that keeps the order: its own floor, a floor below, headers from outside the tree.
    const Files kept = {
        {"low/A.h", "#pragma once\n#include <vector>\n"},
        {"low/A.cpp", "#include \"A.h\"\n\n#include \"BaseStream.h\"\n// #include \"B.h\" in a comment\n"},
        {"high/B.h", "#pragma once\n#  include \"A.h\"\n"},
        {"high/B.cpp", "#include \"B.h\"\n#include \"low/A.h\"\n"},
    };
    // In the last case the second `A.h` makes the name ambiguous, so the one fault is the double
    // name and no include of `A.h` is judged. "high" is named first because paths are sorted.
    const struct {
        const char* name;
        std::string floors;
        Files planted;
        std::vector<std::string> expected;
    } cases[] = {
        {"kept order", "low high", {}, {}},
        {"an include from the floor above",
         "low high",
         {{"low/C.cpp", "#include \"A.h\"\n#include \"B.h\"\n"}},
         {"low/C.cpp includes \"B.h\" of floor high, above its own floor low"}},
        {"a path in the quotes counts by its file name",
         "low high",
         {{"low/sub/C.h", "#include \"../../high/B.h\"\n"}},
         {"low/sub/C.h includes \"B.h\" of floor high, above its own floor low"}},
        {"floors listed the other way round",
         "high low",
         {},
         {"high/B.cpp includes \"A.h\" of floor low, above its own floor high",
          "high/B.h includes \"A.h\" of floor low, above its own floor high"}},
        {"a folder and a file on no floor",
         "low high",
         {{"extra/D.h", "#include \"B.h\"\n"}, {"extra/D.cpp", ""}, {"E.cpp", "#include \"B.h\"\n"}},
         {"E.cpp is on no floor", "extra/ is on no floor"}},
        {"a floor without its folder", "low mid high", {}, {"floor mid has no folder"}},
        {"one header name on two floors", "low high", {{"high/A.h", ""}}, {"A.h is in both high and low"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so planted files do not carry over into the next.
        TestTempDir tree;
        for (const auto& [path, text] : kept) tree.WriteFile(path, text);
        for (const auto& [path, text] : c.planted) tree.WriteFile(path, text);
        // Compares the full list in order, so an extra fault fails the case just as a missing one
        // does.
        EXPECT_EQ(GdCheckIncludeFloors(tree.Path(), GdSplitFloors(c.floors)), c.expected);
    }
}

TEST(GdIncludeFloors, AMissingTreeIsAFaultNotAPass) {
    TestTempDir tree;
    // Without this fault a mistyped source folder would give an empty list, which reads as a pass.
    EXPECT_EQ(GdCheckIncludeFloors(tree / "gone", {"low"}),
              std::vector<std::string>{"no folder " + (tree / "gone").string()});
}
