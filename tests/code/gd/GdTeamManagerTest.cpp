/*
 * Checks how the team manager keeps teams by name and relations by pairs of ids, first through its
 * setters and then through streams of versions 1 to 4. A relation has a direction, so 1 to 2 and 2
 * to 1 are separate entries. Load adds to what a manager already holds, which is why most tests
 * read into a new one. The helpers Saved and Load turn a manager into bytes and back, and the
 * expected streams are written out byte by byte.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "FmtBlobWriter.h"
#include "GdTeamManager.h"

namespace {
using Record = CGdTeamManager::STeamRecord;
using Relations = CGdTeamManager::RelationMap;
using Teams = CGdTeamManager::TeamMap;

std::string Saved(const CGdTeamManager& teams) {
    CBaseMemoryStreamOutput out;
    teams.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

void Load(CGdTeamManager& teams, const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    teams.Load(in);
    // The stream must be used up, so a version read with the wrong length fails in the tests that
    // load through here.
    EXPECT_TRUE(in.IsEof());
}
}  // namespace

TEST(GdTeamManager, NewTeamsAreHostileToTheOthersAndFriendlyToThemselves) {
    CGdTeamManager m;
    // The braces hold the id, the colour and the common sight.
    m.AddTeam("left", {1, 5, 0});
    m.AddTeam("Right", {2, 6, 0});
    // The first team brings its own pair with 1. The second brings its own and a -1 in both
    // directions towards the first, which makes four.
    EXPECT_EQ(m.GetRelations(), (Relations{{{1, 1}, 1}, {{1, 2}, -1}, {{2, 1}, -1}, {{2, 2}, 1}}));
    EXPECT_EQ(m.GetTeams(), (Teams{{"LEFT", {1, 5, 0}}, {"RIGHT", {2, 6, 0}}}));
    EXPECT_EQ(m.FindTeam("Left"), (Record{1, 5, 0}));
    // Unknown names, ids and pairs give defaults instead of an error. The 0 for a missing pair
    // differs from the 1 and -1 that new teams get.
    EXPECT_EQ(m.FindTeam("nobody"), Record{});
    EXPECT_EQ(m.GetTeamName(2), "RIGHT");
    EXPECT_EQ(m.GetTeamName(9), "");
    EXPECT_EQ(m.GetRelation(1, 9), 0);

    // An id already held keeps its own pair.
    m.AddTeam("again", {2, 0, 0});
    EXPECT_EQ(m.GetRelation(2, 2), 1);
    // A name already held: the relations come, the team does not.
    m.AddTeam("LEFT", {3, 0, 0});
    EXPECT_EQ(m.GetRelation(3, 3), 1);
    EXPECT_EQ(m.FindTeam("left").id, 1);
    // LEFT, RIGHT and AGAIN; the second LEFT with id 3 added relations but no team.
    EXPECT_EQ(m.GetTeams().size(), 3u);

    // A team read without its own pair: adding its id again makes the pair hostile first.
    CGdTeamManager read;
    // Holds no relations and one team X with id 7. Adding Y with the same id first sets the pair 7
    // to 7 to -1, as between a new team and an existing one, and the friendly value for its own
    // pair then finds it taken.
    Load(read, FmtBlobWriter().U8(4).U16(0).U16(1).Str("X").U8(7).U8(0).U32(0).Data());
    read.AddTeam("Y", {7, 0, 0});
    EXPECT_EQ(read.GetRelation(7, 7), -1);
}

TEST(GdTeamManager, SetRelationChangesExistingPairsOnly) {
    CGdTeamManager m;
    m.AddTeam("a", {2, 0, 0});
    m.AddTeam("b", {4, 0, 0});
    // The cases run in turn on the same manager. A team's own pair keeps its 1 when set to -1 but
    // accepts 5, and 2 to 3 reads as 0 because there is no such pair.
    const struct {
        uint8_t a, b;
        int8_t value, expected;
    } cases[] = {{2, 2, -1, 1}, {2, 2, 5, 5}, {2, 3, -1, 0}, {2, 4, 0, 0}, {4, 2, 7, 7}};
    for (const auto& c : cases) {
        m.SetRelation(c.a, c.b, c.value);
        EXPECT_EQ(m.GetRelation(c.a, c.b), c.expected)
            << int(c.a) << "," << int(c.b) << " <- " << int(c.value);
    }
    // A missing pair reads as 0 whether it was refused or stored with 0, so the count is what
    // shows that 2 to 3 was not created.
    EXPECT_EQ(m.GetRelations().size(), 4u);
}

TEST(GdTeamManager, RemoveRenameColourAndSight) {
    CGdTeamManager m;
    // The record holds no teams, just the pairs 1 to 2, 2 to 1, 2 to 2 and 2 to 5. Adding team one
    // then brings 1 to 1, the pair that is left at the end.
    Load(m, FmtBlobWriter()
                .U8(4)
                .U16(4)
                .U8(1)
                .U8(2)
                .U8(0x81)
                .U8(2)
                .U8(1)
                .U8(3)
                .U8(2)
                .U8(2)
                .U8(1)
                .U8(2)
                .U8(5)
                .U8(7)
                .U16(0)
                .Data());
    m.AddTeam("one", {1, 0, 0});
    m.AddTeam("two", {2, 0, 0});
    m.SetRelation(1, 5, 9);  // absent: stays absent
    // Drops the pairs with id 2 on either side, 2 to 5 included, although there is no team 5.
    m.RemoveTeam(2);
    EXPECT_EQ(m.GetRelations(), (Relations{{{1, 1}, 1}}));
    EXPECT_EQ(m.GetTeams(), (Teams{{"ONE", {1, 0, 0}}}));

    CGdTeamManager r;
    r.AddTeam("alpha", {1, 3, 0});
    r.AddTeam("beta", {2, 4, 0});
    r.SetCommonSight(1, 1);
    EXPECT_EQ(r.GetCommonSight(1), 1u);
    // Id, colour and relations survive a new name, but the common sight falls back to 0.
    r.RenameTeam(1, "Gamma");
    EXPECT_EQ(r.GetTeams(), (Teams{{"BETA", {2, 4, 0}}, {"GAMMA", {1, 3, 0}}}));
    EXPECT_EQ(r.GetRelation(1, 2), -1);
    r.RenameTeam(1, "beta");  // held by another team: refused, nothing lost
    r.RenameTeam(7, "delta");
    // Set again so that the next rename has something to clear.
    r.SetCommonSight(1, 1);
    r.RenameTeam(1, "gamma");  // its own name: kept, sight cleared
    EXPECT_EQ(r.GetTeams(), (Teams{{"BETA", {2, 4, 0}}, {"GAMMA", {1, 3, 0}}}));
    // The team is found regardless of case; a name that is not held changes nothing.
    r.SetTeamColor("Beta", 9);
    r.SetTeamColor("nobody", 9);
    EXPECT_EQ(r.FindTeam("BETA").color, 9);
    EXPECT_EQ(r.GetCommonSight(7), 0u);
}

TEST(GdTeamManager, SavesVersionFour) {
    CGdTeamManager m;
    // Added in reverse, yet saved in order: the relations by their ids and the teams by name, A
    // before B.
    m.AddTeam("b", {2, 6, 0});
    m.AddTeam("a", {1, 5, 0});
    m.SetCommonSight(2, 0x01020304);
    // Version, number of relations in two bytes, then three bytes for each, with 0xFF as -1. The
    // teams follow with a count, name, id, colour and the common sight in four bytes.
    const std::string expected = FmtBlobWriter()
                                     .U8(4)
                                     .U16(4)
                                     .U8(1)
                                     .U8(1)
                                     .U8(1)
                                     .U8(1)
                                     .U8(2)
                                     .U8(0xFF)
                                     .U8(2)
                                     .U8(1)
                                     .U8(0xFF)
                                     .U8(2)
                                     .U8(2)
                                     .U8(1)
                                     .U16(2)
                                     .Str("A")
                                     .U8(1)
                                     .U8(5)
                                     .U32(0)
                                     .Str("B")
                                     .U8(2)
                                     .U8(6)
                                     .U32(0x01020304)
                                     .Data();
    EXPECT_EQ(Saved(m), expected);
    CGdTeamManager back;
    Load(back, expected);
    // Ids 1 to 3 take their fixed colours when read.
    EXPECT_EQ(back.GetTeams(), (Teams{{"A", {1, 41, 0}}, {"B", {2, 42, 0x01020304}}}));
    EXPECT_EQ(back.GetRelations(), m.GetRelations());
}

TEST(GdTeamManager, ReadsEveryOlderVersion) {
    // Two relations, 2 to 65 with -1 and 65 to 65 with 1; 65 to 2 is left out and must read as 0.
    // The id 65 is the character A, which matters for version 1.
    const std::string relations = FmtBlobWriter().U16(2).U8(2).U8(65).U8(0xFF).U8(65).U8(65).U8(1).Data();
    struct Case {
        const char* name;
        std::string bytes;
        Teams teams;
    };
    // Going down, version 3 lacks the common sight, version 2 also the colours and version 1 the
    // whole list of teams. Version 1 has to stay last, because cases.back() picks it below.
    const std::vector<Case> cases = {
        {"4",
         FmtBlobWriter()
             .U8(4)
             .Bytes(relations)
             .U16(2)
             .Str("x")
             .U8(2)
             .U8(7)
             .U32(1)
             .Str("y")
             .U8(65)
             .U8(7)
             .U32(0)
             .Data(),
         {{"X", {2, 42, 1}}, {"Y", {65, 7, 0}}}},
        {"3",
         FmtBlobWriter().U8(3).Bytes(relations).U16(2).Str("x").U8(3).U8(7).Str("y").U8(65).U8(7).Data(),
         {{"X", {3, 43, 0}}, {"Y", {65, 7, 0}}}},
        // No colours stored: colour 1, id 2 included.
        {"2",
         FmtBlobWriter().U8(2).Bytes(relations).U16(2).Str("x").U8(2).Str("y").U8(65).Data(),
         {{"X", {2, 1, 0}}, {"Y", {65, 1, 0}}}},
        // Each relation names team A by the character of its id, not upper-cased, colour 1; team B gets none.
        {"1",
         FmtBlobWriter().U8(1).U16(3).U8(2).U8(65).U8(0xFF).U8(65).U8(65).U8(1).U8(97).U8(2).U8(0xFF).Data(),
         {{std::string(1, '\x02'), {2, 1, 0}}, {"A", {65, 1, 0}}, {"a", {97, 1, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGdTeamManager m;
        Load(m, c.bytes);
        EXPECT_EQ(m.GetTeams(), c.teams);
        EXPECT_EQ(m.GetRelation(2, 65), -1);
        EXPECT_EQ(m.GetRelation(65, 65), 1);
        EXPECT_EQ(m.GetRelation(65, 2), 0);

        // What was read is saved as version 4, whose rules read it back: versions 3 and 4 as they were read,
        // the older ones upper-cased and coloured, settled by that first save.
        const std::string first = Saved(m);
        EXPECT_EQ(first.substr(0, 1), std::string("\x04"));
        CGdTeamManager again, third;
        Load(again, first);
        EXPECT_EQ(again.GetRelations(), m.GetRelations());
        const std::string second = Saved(again);
        Load(third, second);
        EXPECT_EQ(Saved(third), second);
        if (c.name[0] >= '3') {
            EXPECT_EQ(again.GetTeams(), m.GetTeams());
        } else {
            // In the version 2 case id 2 is saved with colour 1 and comes back with 42, so the
            // second save differs from the first.
            EXPECT_NE(second, first);
        }
    }
    // Read again from what the save wrote, id 2 takes its fixed colour and the names are upper-cased.
    CGdTeamManager older, saved;
    Load(older, cases.back().bytes);
    Load(saved, Saved(older));
    // Once upper-cased, "a" meets the "A" already read and is dropped, so id 97 no longer has a
    // team.
    EXPECT_EQ(saved.GetTeams(), (Teams{{std::string(1, '\x02'), {2, 42, 0}}, {"A", {65, 1, 0}}}));
}

TEST(GdTeamManager, LoadingAddsAndKeepsWhatIsHeld) {
    CGdTeamManager m;
    m.AddTeam("x", {9, 9, 0});
    m.SetRelation(9, 9, 3);
    // The pair 9 to 9 keeps its 3 against the stored 1, while 9 to 8 is new and gets in. The
    // stored team x with id 5 is ignored, as the name is held by id 9.
    Load(m, FmtBlobWriter()
                .U8(4)
                .U16(2)
                .U8(9)
                .U8(9)
                .U8(1)
                .U8(9)
                .U8(8)
                .U8(0xFF)
                .U16(1)
                .Str("x")
                .U8(5)
                .U8(5)
                .U32(0)
                .Data());
    EXPECT_EQ(m.GetRelations(), (Relations{{{9, 8}, -1}, {{9, 9}, 3}}));
    EXPECT_EQ(m.GetTeams(), (Teams{{"X", {9, 9, 0}}}));

    // The oldest version overwrites the team it names.
    Load(m, FmtBlobWriter().U8(1).U16(1).U8('X').U8(9).U8(2).Data());
    // The character X serves as both name and id, so the team changes from id 9 to 88 and gets
    // colour 1.
    EXPECT_EQ(m.FindTeam("X"), (Record{'X', 1, 0}));
}

TEST(GdTeamManager, OtherVersionsThrowInsteadOfMisreadingWhatFollows) {
    for (uint8_t version : {0, 5, 255}) {
        CGdTeamManager m;
        m.AddTeam("kept", {1, 1, 0});
        // Two counts of 0 complete the record, so the version is the sole reason to refuse it.
        const std::string bytes = FmtBlobWriter().U8(version).U16(0).U16(0).Data();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        try {
            m.Load(in);
            ADD_FAILURE() << int(version);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "CGdTeamManager::Load: unhandled version! (Version: " +
                                                 std::to_string(version) + " / Current: 4)");
        }
        // A refused stream leaves the team that was there before.
        EXPECT_EQ(m.GetTeams().size(), 1u);
    }
}
