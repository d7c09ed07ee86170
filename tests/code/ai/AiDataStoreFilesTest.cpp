/*
 * Checks what the store takes from its files under base/data/AI: the groups, the building black
 * list and the ranking script. Each test writes its files before it makes the store, then looks at
 * the resulting lists or at the console. Absent or broken files must leave the store usable, with
 * empty lists or no ranking state. Only the ranking script is checked for a logged warning.
 */
#include <gtest/gtest.h>

#include "AiStoreTestKit.h"

using AiDataStoreFilesTest = AiStoreTest;

TEST_F(AiDataStoreFilesTest, GroupsAndRolesFromAiGroupsXml) {
    Write("base/data/AI/AiGroups.xml",
          "<AiGroups>\n"
          "  <Group Name=\"Army\">\n"
          "    <Entry Category=\"Ranged\" Percent=\"40\"/>\n"
          "    <!-- a comment between -->\n"
          "    <Entry Category=\"Ranged\" Percent=\"10\"/>\n"
          "    <Entry Category=\"Random\" Percent=\"20\"/>\n"
          "    <Entry Category=\"Stop\" Percent=\"5\"/>\n"
          "    <Entry Category=\"Healer\"/>\n"
          "  </Group>\n"
          "  <Group Name=\"Army\"><Entry Category=\"Rider\" Percent=\"1\"/></Group>\n"
          "  <Group><Entry Category=\"Mage\" Percent=\"1\"/></Group>\n"
          "  <Group Name=\"Empty\"/>\n"
          "  <Group Name=\"Scouts\"><Entry Category=\"random\" Percent=\"7\"/></Group>\n"
          "</AiGroups>\n");
    CAiDataStore store;
    // The first value of a category wins, so "Ranged" is 40 and not 10, and a missing Percent
    // counts as 0. The second "Army" does not change the first, and the group without a name and
    // the one without entries are left out.
    const CAiDataStore::GroupMap expected = {
        {"Army", {{"Healer", 0}, {"Random", 20}, {"Ranged", 40}, {"Stop", 5}}},
        {"Scouts", {{"random", 7}}},
    };
    EXPECT_EQ(store.GetGroups(), expected);
    // Roles: every category but exactly "Random" and "Stop", also of a group whose name came before; the unnamed
    // group adds none.
    EXPECT_NE(store.GetRoleUnits("Rider"), nullptr);
    EXPECT_NE(store.GetRoleUnits("Ranged"), nullptr);
    EXPECT_NE(store.GetRoleUnits("Healer"), nullptr);
    EXPECT_NE(store.GetRoleUnits("random"), nullptr);
    EXPECT_EQ(store.GetRoleUnits("Random"), nullptr);
    EXPECT_EQ(store.GetRoleUnits("Stop"), nullptr);
    EXPECT_EQ(store.GetRoleUnits("Mage"), nullptr);
    // A known role starts as an empty list, while an unknown one gives null. Callers have to keep
    // the two apart.
    EXPECT_TRUE(store.GetRoleUnits("Ranged")->empty());
}

TEST_F(AiDataStoreFilesTest, BlackListInFileOrderWithDuplicates) {
    Write("base/data/AI/AiBuildingBlackList.xml",
          "<BlackList><Building Id=\"140\"/><Building Id=\"7\"/><Building/><Other Id=\"140\"/></BlackList>");
    CAiDataStore store;
    // The element's name does not matter, so the Id of "Other" is taken too. An element without an
    // Id still adds an entry, with the value 0.
    EXPECT_EQ(store.GetBuildingBlackList(), (std::vector<int32_t>{140, 7, 0, 140}));
}

TEST_F(AiDataStoreFilesTest, MissingOrBrokenFilesLeaveEmptyLists) {
    {
        // The inner block ends this store before the broken files are written, so the second part
        // starts with a new one.
        CAiDataStore store;
        EXPECT_TRUE(store.GetGroups().empty());
        EXPECT_TRUE(store.GetBuildingBlackList().empty());
        EXPECT_EQ(store.GetRoleUnits("Ranged"), nullptr);
    }
    // Breaks off after a complete category name. Nothing of such a file may be used, not even the
    // part that could be read.
    Write("base/data/AI/AiGroups.xml", "<AiGroups><Group Name=\"A\"><Entry Category=\"Ranged\"");
    Write("base/data/AI/AiBuildingBlackList.xml", "not xml at all <");
    CAiDataStore store;
    EXPECT_TRUE(store.GetGroups().empty());
    EXPECT_TRUE(store.GetBuildingBlackList().empty());
}

TEST_F(AiDataStoreFilesTest, RankingScriptIsCompiledNeverRun) {
    // Running it would raise; compiling does not.
    Write("base/data/AI/Ranking.lua", "error('ran')\nfunction Rank(x) return x * 2 end\n");
    CAiDataStore store;
    // A state that is not null shows that the script compiled, and the empty console shows that
    // its first line did not raise.
    EXPECT_NE(store.GetRankingState(), nullptr);
    EXPECT_TRUE(ConsoleLines().empty());
}

// A missing or uncompilable script once threw out of the store's construction, so no map could be made.
TEST_F(AiDataStoreFilesTest, MissingOrBrokenRankingScriptIsLoggedOnce) {
    // Order matters here: the "missing" case must come first, since the later ones write
    // Ranking.lua and nothing removes it between cases. Code 3 is Lua's LUA_ERRSYNTAX, and the
    // precompiled chunk is refused with the same code as the syntax error.
    const struct {
        const char* name;
        const char* script;  // null: no file
        const char* line;
    } cases[] = {
        {"missing", nullptr, "[WARN][AI]: base\\data\\AI\\Ranking.lua could not be read: "},
        {"syntax error", "function (",
         "[WARN][AI]: base\\data\\AI\\Ranking.lua does not compile (code 3): [string \"base\\data\\AI\\Ranking.lua\"]:1:"},
        {"precompiled chunk", "\x1bLua\x50\x01\x04\x04\x04\x06\x08",
         "[WARN][AI]: base\\data\\AI\\Ranking.lua does not compile (code 3): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the line of the case before, as each case expects exactly one.
        CDbgLogger::GetInstance().ClearConsole();
        if (c.script) Write("base/data/AI/Ranking.lua", c.script);
        std::unique_ptr<CAiDataStore> store;
        ASSERT_NO_THROW(store = std::make_unique<CAiDataStore>());
        EXPECT_EQ(store->GetRankingState(), nullptr);
        const std::vector<std::string> lines = ConsoleLines();
        ASSERT_EQ(lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the line is the detail of the error and is left open.
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        // The store works without it.
        store->SetClanParameter("c", 0, 2);
        EXPECT_EQ(store->GetClanParameter("c", 0), 2);
    }
}
