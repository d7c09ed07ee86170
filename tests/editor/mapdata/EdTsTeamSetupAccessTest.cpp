/*
 * Tests the access layer through which setups, teams and players of a logic type are listed,
 * added, renamed and removed by name. Calls walk down from the setup to the team to the player,
 * and an unknown name on the way yields false, a null pointer or an empty list. Names are matched
 * exactly, including case. Setups and teams refuse a duplicate on adding, players do not, and
 * where a name occurs twice the first one is used. The fixture holds a fresh logic type, so each
 * test adds the setups it needs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EdTsTeamSetupAccess.h"
#include "LogTeamSetup.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {

using Names = CEdTsTeamSetupAccess::NameList;
using Access = CEdTsTeamSetupAccess;

// A logic type that holds team setups and nothing else.
class SetupsOnlyLogType : public CLogTypeBase {
public:
    SetupsOnlyLogType() : CLogTypeBase(nullptr) { m_TeamSetups = std::make_unique<CLogTeamSetupList>(); }
};

CLogTeamPlayer Player(const std::string& name, int32_t fraction, int32_t type, uint8_t colour,
                      const std::string& kit) {
    CLogTeamPlayer player;
    player.name = name;
    player.fraction = fraction;
    player.playerType = type;
    player.colour = colour;
    player.playerKit = kit;
    return player;
}

class EdTsTeamSetupAccessTest : public ::testing::Test {
protected:
    Names SetupNames() {
        // The list starts with an entry that must vanish: a getter that appended to it, or
        // returned early without clearing it, would be noticed. The two helpers below do the same.
        Names names{"stale"};
        access.TeamSetupGetNames(&logType, names);
        return names;
    }
    Names TeamNames(const std::string& setup) {
        Names names{"stale"};
        access.TeamGetNames(&logType, setup, names);
        return names;
    }
    Names PlayerNames(const std::string& setup, const std::string& team) {
        Names names{"stale"};
        access.PlayerGetNames(&logType, setup, team, names);
        return names;
    }

    SetupsOnlyLogType logType;
    CEdTsTeamSetupAccess access;
};

TEST(EdTsTeamSetupAccessConversions, FractionsAndPlayerTypes) {
    struct Fraction {
        const char* text;
        uint32_t number;
    };
    // 0 stands for a text that is no fraction. Wrong case, an empty text and a trailing blank all
    // lead there, and those rows are not converted back, as 0 has no name of its own.
    for (const Fraction c : {Fraction{"Any", 4}, {"Clan", 2}, {"Pact", 3}, {"Realm", 1}, {"Undead", 5},
                             {"Beast", 6}, {"Demon", 7}, {"Zirazod", 8}, {"realm", 0}, {"", 0}, {"Realm ", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Access::FractionGetByName(c.text), c.number);
        if (c.number != 0) {
            EXPECT_EQ(Access::FractionGetName(c.number), c.text);
        }
    }
    for (uint32_t number : {0u, 9u, 255u}) EXPECT_EQ(Access::FractionGetName(number), "Unknown Fraction");

    struct Type {
        const char* text;
        uint32_t number;
    };
    // Unlike a fraction, an unknown type text does not give 0 but 3, the number of "Any".
    for (const Type c : {Type{"Human", 1}, {"Computer", 2}, {"Any", 3}, {"Closed", 4}, {"", 3}, {"human", 3}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Access::PlayerTypeGetByName(c.text), c.number);
    }
    // Includes 4, "Closed", which converts both ways although the list of type names below does
    // not offer it.
    for (uint32_t number : {1u, 2u, 3u, 4u})
        EXPECT_EQ(Access::PlayerTypeGetByName(Access::PlayerTypeGetName(number)), number);
    for (uint32_t number : {0u, 5u}) EXPECT_EQ(Access::PlayerTypeGetName(number), "Unknown PlayerType");

    Names names{"stale"};
    Access::FractionGetNames(names);
    // The order is that of the list, not of the numbers: "Any" has number 4 but comes first, and
    // "Clan" with 2 comes after "Pact" with 3.
    EXPECT_EQ(names, (Names{"Any", "Realm", "Pact", "Clan", "Undead", "Beast", "Demon", "Zirazod"}));
    Access::PlayerTypeGetNames(names);
    EXPECT_EQ(names, (Names{"Any", "Computer", "Human"}));
}

TEST_F(EdTsTeamSetupAccessTest, SetupsAreAddedLastWithTheBuiltInTeamsAndFoundByExactName) {
    EXPECT_EQ(SetupNames(), Names{});
    ASSERT_TRUE(access.TeamSetupAdd(&logType, "Alpha"));
    ASSERT_TRUE(access.TeamSetupAdd(&logType, "Beta"));
    EXPECT_FALSE(access.TeamSetupAdd(&logType, "Alpha"));
    EXPECT_EQ(SetupNames(), (Names{"Alpha", "Beta"}));

    CLogTeamSetup* beta = access.TeamSetupGet(&logType, "Beta");
    ASSERT_NE(beta, nullptr);
    // The pointer leads to the entry in the list itself and not to a copy, so changes made through
    // it change the logic type.
    EXPECT_EQ(beta, &logType.GetTeamSetups().GetSetup(1));
    ASSERT_EQ(beta->GetTeamCount(), 3u);
    const char* builtIn[] = {"tm_Neutral", "tm_Animal", "tm_Creep"};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(beta->TeamGetByIndex(i).name, builtIn[i]);
        EXPECT_EQ(beta->TeamGetByIndex(i).number, i + 1);
        // New setups start with the teams numbered 1 to 3 in colours 41 to 43.
        EXPECT_EQ(beta->TeamGetByIndex(i).colour, 41 + i);
    }
    EXPECT_EQ(TeamNames("Beta"), (Names{"tm_Neutral", "tm_Animal", "tm_Creep"}));

    // The list's own search falls back to its first setup; the access does not.
    EXPECT_EQ(logType.GetTeamSetups().FindSetup("Gamma"), &logType.GetTeamSetups().GetSetup(0));
    EXPECT_EQ(access.TeamSetupGet(&logType, "Gamma"), nullptr);
    EXPECT_EQ(access.TeamSetupGet(&logType, "beta"), nullptr);
    EXPECT_TRUE(access.TeamSetupExists(&logType, "Alpha"));
    EXPECT_FALSE(access.TeamSetupExists(&logType, "alpha"));
}

TEST_F(EdTsTeamSetupAccessTest, SetupsAreRenamedAndRemovedByName) {
    for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(access.TeamSetupAdd(&logType, name));
    EXPECT_FALSE(access.TeamSetupRename(&logType, "X", "Y"));
    // Adding refuses a name that is taken, renaming does not, so two setups called "C" exist from
    // here on.
    EXPECT_TRUE(access.TeamSetupRename(&logType, "B", "C"));  // the new name is not checked
    EXPECT_EQ(SetupNames(), (Names{"A", "C", "C"}));
    EXPECT_FALSE(access.TeamSetupRemove(&logType, "B"));
    // Removes a single entry: of the two called "C" one remains, and it is found at index 1
    // afterwards.
    EXPECT_TRUE(access.TeamSetupRemove(&logType, "C"));
    EXPECT_EQ(SetupNames(), (Names{"A", "C"}));
    EXPECT_EQ(access.TeamSetupGet(&logType, "C"), &logType.GetTeamSetups().GetSetup(1));
}

TEST_F(EdTsTeamSetupAccessTest, OnlyTheFirst255SetupsAreSeenAndNoFurtherOneIsAdded) {
    // Fills the list up to the limit with S0 to S254; the last setup within reach therefore has
    // index 254.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(access.TeamSetupAdd(&logType, "S" + std::to_string(i)));
    EXPECT_FALSE(access.TeamSetupAdd(&logType, "one too many"));
    EXPECT_EQ(logType.GetTeamSetups().GetCount(), 255u);
    // A loaded map may hold more; the ones past 255 stay out of reach.
    logType.GetTeamSetups().AddSetup(CLogTeamSetup("hidden"));
    EXPECT_EQ(SetupNames().size(), 255u);
    EXPECT_EQ(SetupNames().back(), "S254");
    EXPECT_EQ(access.TeamSetupGet(&logType, "hidden"), nullptr);
    EXPECT_FALSE(access.TeamSetupRemove(&logType, "hidden"));
    // 255 added through the access plus the hidden one put into the list directly; the refused
    // removal has left it there.
    EXPECT_EQ(logType.GetTeamSetups().GetCount(), 256u);
    EXPECT_NE(access.TeamSetupGet(&logType, "S254"), nullptr);
}

TEST_F(EdTsTeamSetupAccessTest, TeamsAreAddedRenamedAndRemoved) {
    ASSERT_TRUE(access.TeamSetupAdd(&logType, "S"));
    EXPECT_FALSE(access.TeamAdd(&logType, "unknown", "tm_Red", 5));
    EXPECT_TRUE(access.TeamAdd(&logType, "S", "tm_Red", 5));
    // The name alone decides: a different colour does not make it another team.
    EXPECT_FALSE(access.TeamAdd(&logType, "S", "tm_Red", 6));
    EXPECT_EQ(TeamNames("S"), (Names{"tm_Neutral", "tm_Animal", "tm_Creep", "tm_Red"}));
    CLogTeam* red = access.TeamGet(&logType, "S", "tm_Red");
    ASSERT_NE(red, nullptr);
    // The built-in teams have 1 to 3, so the first added team gets 4.
    EXPECT_EQ(red->number, 4);
    EXPECT_EQ(red->colour, 5);
    EXPECT_EQ(access.TeamGet(&logType, "S", "tm_red"), nullptr);
    EXPECT_EQ(access.TeamGet(&logType, "unknown", "tm_Red"), nullptr);

    EXPECT_FALSE(access.TeamRename(&logType, "S", "tm_Blue", "tm_Green", 7));
    EXPECT_TRUE(access.TeamRename(&logType, "S", "tm_Red", "tm_Blue", 9));
    // The team is renamed in place: the pointer fetched before still leads to it, and it shows the
    // new name and colour.
    EXPECT_EQ(red->name, "tm_Blue");
    EXPECT_EQ(red->colour, 9);
    const CGdTeamManager& relations = access.TeamSetupGet(&logType, "S")->GetRelations();
    // The relation manager keeps its own team names, in upper case, and a rename has to reach it
    // too. Otherwise number 4 would still be found there under the old name; id 0 means that no
    // team was found.
    EXPECT_EQ(relations.GetTeamName(4), "TM_BLUE");
    EXPECT_EQ(relations.FindTeam("tm_Red").id, 0);

    // The built-in teams stay; the answer is true all the same.
    EXPECT_TRUE(access.TeamRemove(&logType, "S", "tm_Neutral"));
    EXPECT_TRUE(access.TeamExists(&logType, "S", "tm_Neutral"));
    // False because no team has this name since the rename; the next call removes the same team
    // under its present name.
    EXPECT_FALSE(access.TeamRemove(&logType, "S", "tm_Red"));
    EXPECT_TRUE(access.TeamRemove(&logType, "S", "tm_Blue"));
    EXPECT_EQ(TeamNames("S"), (Names{"tm_Neutral", "tm_Animal", "tm_Creep"}));
    EXPECT_EQ(TeamNames("unknown"), Names{});
}

TEST_F(EdTsTeamSetupAccessTest, TeamAddIsFalseWhenNoTeamNumberIsFree) {
    ASSERT_TRUE(access.TeamSetupAdd(&logType, "S"));
    // Numbers 4 to 255 are 252 teams, which together with the three built-in ones makes 255. The
    // next add finds no number left.
    for (int i = 4; i <= 255; ++i) ASSERT_TRUE(access.TeamAdd(&logType, "S", "t" + std::to_string(i), 1));
    EXPECT_FALSE(access.TeamAdd(&logType, "S", "no room", 1));
    // A failed add must leave nothing behind, neither the name nor a higher count.
    EXPECT_FALSE(access.TeamExists(&logType, "S", "no room"));
    EXPECT_EQ(access.TeamSetupGet(&logType, "S")->GetTeamCount(), 255u);
}

TEST_F(EdTsTeamSetupAccessTest, PlayerOperationsActOnTheFirstPlayerOfAName) {
    ASSERT_TRUE(access.TeamSetupAdd(&logType, "S"));
    ASSERT_TRUE(access.TeamAdd(&logType, "S", "tm_Red", 5));
    const CLogTeamPlayer hero = Player("pl_Hero", 1, 1, 2, "pk_start");
    EXPECT_FALSE(access.PlayerAdd(&logType, "S", "tm_Nobody", hero));
    EXPECT_FALSE(access.PlayerAdd(&logType, "Nowhere", "tm_Red", hero));
    ASSERT_TRUE(access.PlayerAdd(&logType, "S", "tm_Red", hero));
    // The second player shares the name but differs in every other field, so later checks can tell
    // which of the two was hit.
    ASSERT_TRUE(access.PlayerAdd(&logType, "S", "tm_Red", Player("pl_Hero", 2, 2, 3, "pk_other")));
    EXPECT_EQ(PlayerNames("S", "tm_Red"), (Names{"pl_Hero", "pl_Hero"}));
    EXPECT_TRUE(access.PlayerExists(&logType, "S", "tm_Red", "pl_Hero"));
    EXPECT_FALSE(access.PlayerExists(&logType, "S", "tm_Red", "pl_hero"));

    // Filled with values unlike those of hero, so a field that PlayerGet did not write would make
    // the comparison fail.
    CLogTeamPlayer read = Player("x", 8, 4, 9, "y");
    ASSERT_TRUE(access.PlayerGet(&logType, "S", "tm_Red", "pl_Hero", read));
    EXPECT_EQ(read, hero);
    EXPECT_FALSE(access.PlayerGet(&logType, "S", "tm_Red", "pl_None", read));
    // A failed lookup leaves the caller's record as the last successful one filled it.
    EXPECT_EQ(read, hero);

    const CLogTeamPlayer renamed = Player("pl_King", 4, 3, 7, "pk_royal");
    EXPECT_FALSE(access.PlayerSet(&logType, "S", "tm_Red", "pl_None", renamed));
    ASSERT_TRUE(access.PlayerSet(&logType, "S", "tm_Red", "pl_Hero", renamed));
    // Only the first "pl_Hero" is replaced, and it keeps its place. The whole record is exchanged,
    // name included.
    EXPECT_EQ(PlayerNames("S", "tm_Red"), (Names{"pl_King", "pl_Hero"}));
    EXPECT_EQ(access.TeamGet(&logType, "S", "tm_Red")->players[0], renamed);

    // The players are now King, Hero, King. Removing "pl_King" takes the first one, which leaves
    // Hero, King; removal from the back would give King, Hero.
    ASSERT_TRUE(access.PlayerAdd(&logType, "S", "tm_Red", renamed));
    EXPECT_TRUE(access.PlayerRemove(&logType, "S", "tm_Red", "pl_King"));
    EXPECT_FALSE(access.PlayerRemove(&logType, "S", "tm_Red", "pl_None"));
    EXPECT_EQ(PlayerNames("S", "tm_Red"), (Names{"pl_Hero", "pl_King"}));
    // The kit shows that the player now in front is the second one that was added.
    EXPECT_EQ(access.TeamGet(&logType, "S", "tm_Red")->players[0].playerKit, "pk_other");
    EXPECT_EQ(PlayerNames("S", "tm_Nobody"), Names{});
}

// Without a logic type the operations must neither crash nor report success, and the list of names
// is still emptied. The access object is const, so these operations can be called on a constant
// one.
TEST(EdTsTeamSetupAccessNoMap, EveryOperationAnswersNothing) {
    const CEdTsTeamSetupAccess access;
    Names names{"stale"};
    access.TeamSetupGetNames(nullptr, names);
    EXPECT_EQ(names, Names{});
    EXPECT_FALSE(access.TeamSetupAdd(nullptr, "S"));
    EXPECT_FALSE(access.TeamSetupRename(nullptr, "S", "T"));
    EXPECT_FALSE(access.TeamSetupRemove(nullptr, "S"));
    EXPECT_EQ(access.TeamSetupGet(nullptr, "S"), nullptr);
    EXPECT_FALSE(access.TeamAdd(nullptr, "S", "t", 1));
    EXPECT_FALSE(access.PlayerAdd(nullptr, "S", "t", CLogTeamPlayer{}));
}

}  // namespace
