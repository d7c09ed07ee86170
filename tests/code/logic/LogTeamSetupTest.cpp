/*
 * Checks team setups: how team numbers are given out, how stored records of versions 1 to 3 are
 * read, and what a save writes. Stored records are built byte by byte with Record, wrapped in a
 * chunk 9000 by ListFromChunk and read by the real list, so the format is tested apart from the
 * code that saves it. A payload is the number of setups followed by their records.
 * CLogTeamSetup::Save writes just its own record, so the round trips write that number first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "FmtChunkFile.h"
#include "LogTeamSetupList.h"
#include "LogTestKit.h"

namespace {
std::vector<uint8_t> Numbers(const CLogTeamSetup& setup) {
    std::vector<uint8_t> numbers;
    for (uint32_t i = 0; i < setup.GetTeamCount(); ++i) numbers.push_back(setup.TeamGetByIndex(i).number);
    return numbers;
}

// Bytes of a setup record built field by field (the relations: an empty team-manager record, version 4).
class Record {
public:
    Record& U8(uint8_t v) {
        bytes.push_back(char(v));
        return *this;
    }
    Record& Str(const std::string& s) {
        // Length first, low byte first, then the characters without a closing zero.
        for (int i = 0; i < 4; ++i) bytes.push_back(char((s.size() >> (8 * i)) & 0xFF));
        bytes += s;
        return *this;
    }
    Record& EmptyRelations() {
        // Version 4, no relations, no teams.
        return U8(4).Raw(std::string(4, '\0'));
    }
    Record& Raw(const std::string& s) {
        bytes += s;
        return *this;
    }
    std::string bytes;
};

CLogTeamSetupList ListFromChunk(const std::string& payload) {
    FmtCnkChunk chunk;
    chunk.id = 9000;
    // This is the version of the chunk. Each record starts with a version byte of its own, so
    // records of versions 1 and 2 can sit in the same chunk.
    chunk.version = 3;
    chunk.payload = payload;
    const std::string file = FmtCnkWriteFile({}, {chunk});
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(file.data(), uint32_t(file.size()), true),
                         "t");
    return CLogTeamSetupList(reader);
}

std::string Count(uint32_t n) {
    // Low byte first: 0x10000000 becomes 00 00 00 10.
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
}
}  // namespace

TEST(LogTeamSetup, NewSetupHasTheBuiltInTeams) {
    CLogTeamSetup setup("s");
    ASSERT_EQ(setup.GetTeamCount(), 3u);
    const char* names[] = {"tm_Neutral", "tm_Animal", "tm_Creep"};
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(setup.TeamGetByIndex(i).name, names[i]);
        EXPECT_EQ(setup.TeamGetByIndex(i).number, i + 1);
        EXPECT_EQ(setup.TeamGetByIndex(i).colour, 41 + i);
    }
    // Looks at every pair in both directions, since the relation of a to b need not be that of b
    // to a.
    for (uint8_t a = 1; a <= 3; ++a) {
        for (uint8_t b = 1; b <= 3; ++b) {
            if (a != b) {
                EXPECT_EQ(setup.GetRelations().GetRelation(a, b), 0);
            }
        }
    }
    // Built-in teams can't be removed: the call leaves the count at 3.
    setup.RemoveTeam("tm_Creep");
    EXPECT_EQ(setup.GetTeamCount(), 3u);
}

TEST(LogTeamSetup, FreeTeamNumbers) {
    struct Case {
        std::vector<std::string> add;
        std::vector<std::string> remove;
        uint8_t next;
    };
    // Built-ins hold 1 to 3.
    const Case cases[] = {
        {{"a", "b"}, {}, 6},
        {{"a", "b"}, {"a"}, 4},
        {{}, {}, 4},
    };
    for (const Case& c : cases) {
        CLogTeamSetup setup("s");
        for (const auto& name : c.add) setup.AddTeam(name, 1);
        for (const auto& name : c.remove) setup.RemoveTeam(name);
        EXPECT_EQ(setup.FreeTeamNumber(), c.next);
    }
}

TEST(LogTeamSetup, FreeNumberRulesOnStoredNumbers) {
    struct Case {
        std::vector<uint8_t> numbers;
        uint8_t next;
    };
    // The result is not simply the lowest free number: 1, 2, 5, 9 gives 4 although 3 is free, and
    // 2, 3 gives 4 although 1 is free. A result of 0 means that no number is given out, as with
    // 254 and 255.
    const Case cases[] = {{{1, 2, 5, 9}, 4}, {{3}, 1}, {{1}, 2}, {{2, 3}, 4}, {{254, 255}, 0}, {{}, 1}};
    for (const Case& c : cases) {
        Record record;
        record.U8(3).Str("s").U8(uint8_t(c.numbers.size()));
        for (uint8_t n : c.numbers) record.Str("t" + std::to_string(n)).U8(n).U8(9).U8(0);
        record.EmptyRelations();
        CLogTeamSetupList list = ListFromChunk(Count(1) + record.bytes);
        CLogTeamSetup& setup = list.GetSetup(0);
        EXPECT_EQ(setup.FreeTeamNumber(), c.next) << int(c.numbers.empty() ? 0 : c.numbers.back());
        // Without a number AddTeam returns 0 and must leave the list of teams as it was.
        if (c.next == 0) {
            EXPECT_EQ(setup.AddTeam("more", 1), 0);
            EXPECT_EQ(setup.GetTeamCount(), c.numbers.size());
        }
    }
}

TEST(LogTeamSetup, RecordVersions) {
    // Version 3: the built-in numbers get their fixed colours whatever was stored.
    Record v3;
    // Team 2 is stored with colour 7 and must come back with 42, while team 4 is not built in and
    // keeps its 7.
    v3.U8(3).Str("three").U8(2);
    v3.Str("animals").U8(2).U8(7).U8(0);
    v3.Str("mine").U8(4).U8(7).U8(1).U8(2).Str("me").U8(5).U8(6).Str("pk_kit1");
    v3.EmptyRelations();
    // Version 2: no colours.
    Record v2;
    // Without the colour bytes, team and player both come back with colour 1.
    v2.U8(2).Str("two").U8(1).Str("mine").U8(4).U8(1).U8(1).Str("me").U8(3).Str("pk_kit2").EmptyRelations();
    // Version 1: as 2, and the team names are registered with the relations.
    Record v1;
    // The relations hold another name for team 4 on purpose: after reading it must be "OLD", the
    // team's own name in capitals.
    v1.U8(1).Str("one").U8(1).Str("old").U8(4).U8(0);
    // Relations of version 4 holding team "X" under number 4.
    v1.U8(4).Raw(std::string(2, '\0')).U8(1).U8(0).Str("X").U8(4).U8(0).Raw(std::string(4, '\0'));

    // The records follow each other without separators, so a version that reads one byte too many
    // or too few spoils the next record.
    CLogTeamSetupList list = ListFromChunk(Count(3) + v3.bytes + v2.bytes + v1.bytes);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetSetup(0).TeamGet(uint8_t(2)).colour, 42);
    EXPECT_EQ(list.GetSetup(0).TeamGet(uint8_t(4)).colour, 7);
    const CLogTeamPlayer& player = list.GetSetup(0).TeamGet(uint8_t(4)).players.at(0);
    // The order in the record differs from that of the struct: the byte 2 stored before the name
    // is the third member here.
    EXPECT_EQ(player, (CLogTeamPlayer{"me", 5, 2, 6, "pk_kit1"}));

    const CLogTeam& old = list.GetSetup(1).TeamGet(uint8_t(4));
    EXPECT_EQ(old.colour, 1);
    EXPECT_EQ(old.players.at(0), (CLogTeamPlayer{"me", 3, 1, 1, "pk_kit2"}));
    EXPECT_EQ(list.GetSetup(2).GetRelations().GetTeamName(4), "OLD");
}

// Older records stored no colours: every team and player has colour 1, a built-in team number included. The
// version 3 a save writes gives the built-in numbers their fixed colours when read, so such a record settles
// at its first save, not at its open.
TEST(LogTeamSetup, OlderRecordsGiveEveryTeamAndPlayerColourOneAndSettleAtTheirFirstSave) {
    for (const uint8_t version : {1, 2}) {
        SCOPED_TRACE(int(version));
        Record old;
        old.U8(version).Str("old").U8(2);
        old.Str("animals").U8(2).U8(1).U8(2).Str("beast").U8(8).Str("pk_kit1");
        old.Str("mine").U8(4).U8(1).U8(3).Str("me").U8(1).Str("pk_kit2");
        old.EmptyRelations();
        CLogTeamSetupList list = ListFromChunk(Count(1) + old.bytes);
        ASSERT_EQ(list.GetCount(), 1u);
        for (const uint8_t number : {2, 4}) {
            const CLogTeam& team = list.GetSetup(0).TeamGet(number);
            EXPECT_EQ(team.colour, 1) << int(number);
            ASSERT_EQ(team.players.size(), 1u);
            EXPECT_EQ(team.players[0].colour, 1) << int(number);
        }
        // Puts the count of 1 in front, so the result can go straight back into ListFromChunk.
        auto saved = [](CLogTeamSetupList& setups) {
            CBaseMemoryStreamOutput out;
            out << uint32_t(1);
            setups.GetSetup(0).Save(out);
            return LogBytesOf(out);
        };
        const std::string first = saved(list);
        CLogTeamSetupList back = ListFromChunk(first);
        EXPECT_EQ(back.GetSetup(0).TeamGet(uint8_t(2)).colour, 42);
        EXPECT_EQ(back.GetSetup(0).TeamGet(uint8_t(4)).colour, 1);
        const std::string second = saved(back);
        // Team 2 was saved with colour 1, read back as 42 and is now saved with 42, so the two
        // saves differ. The third save must then equal the second.
        EXPECT_NE(second, first);
        CLogTeamSetupList again = ListFromChunk(second);
        EXPECT_EQ(saved(again), second);
    }
}

TEST(LogTeamSetup, UnknownRecordVersionThrows) {
    Record bad;
    // The version is the first byte, so the 9 is met before anything else in the record is
    // interpreted.
    bad.U8(9).Str("x").Raw(std::string(8, '\0'));
    try {
        ListFromChunk(Count(1) + bad.bytes);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The list names the setup it could not read.
        EXPECT_STREQ(e.what(),
                     "CLogTeamSetupList::CLogTeamSetupList: setup 1: CLogTeamSetup::CLogTeamSetup: "
                     "unhandled version! (Version: 9 / Current: 3)");
    }
    // A count that the chunk cannot hold is refused before anything is read.
    EXPECT_ANY_THROW(ListFromChunk(Count(0x10000000)));
}

TEST(LogTeamSetup, SaveAndReadBack) {
    CLogTeamSetup setup("custom");
    setup.AddTeam("left", 1);
    // TeamGet returns a reference into the setup, so this changes the stored team.
    setup.TeamGet(std::string("left")).players.push_back(CLogTeamPlayer{"p", 2, 4, 3, "pk_kit9"});
    CBaseMemoryStreamOutput out;
    out << uint32_t(1);
    setup.Save(out);
    CLogTeamSetupList list = ListFromChunk(LogBytesOf(out));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(Numbers(list.GetSetup(0)), Numbers(setup));
    // The cast picks the look-up by number. "left" has number 4, the first after the built-in
    // teams.
    EXPECT_EQ(list.GetSetup(0).TeamGet(uint8_t(4)), setup.TeamGet(uint8_t(4)));
    EXPECT_EQ(list.GetSetup(0).GetRelations().GetRelations(), setup.GetRelations().GetRelations());
}

TEST(LogTeamSetup, SaveRefusesCountsItsBytesCannotHold) {
    CLogTeamSetup setup("crowded");
    setup.AddTeam("left", 1);
    auto& players = setup.TeamGet(std::string("left")).players;
    // The player count is stored in one byte, so 255 is the most it can hold; 256 would be stored
    // as 0.
    players.resize(255, CLogTeamPlayer{"p", 2, 4, 3, ""});
    CBaseMemoryStreamOutput fits;
    EXPECT_NO_THROW(setup.Save(fits));
    players.push_back(players.back());
    CBaseMemoryStreamOutput out;
    try {
        setup.Save(out);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CLogTeamSetup::Save: more than 255 players in team left\n");
    }
    // The check has to come before the first write, otherwise half a record would be left in the
    // stream.
    EXPECT_EQ(out.GetSize(), 0u);
}

TEST(LogTeamSetup, LookUpsAndListEditing) {
    LogWorldGuard guard;
    CLogTeamSetup setup("s");
    // An unknown name or number yields a team with number 0 instead of an exception. Each of the
    // two look-ups also asks for a message box, which the guard records.
    EXPECT_EQ(setup.TeamGet(std::string("nobody")).number, 0);
    EXPECT_EQ(setup.TeamGet(uint8_t(9)).number, 0);
    ASSERT_EQ(guard.boxes.Requests().size(), 2u);

    setup.AddTeam("t", 5);
    // The name stays the same; what counts is that the relations list the team in capitals under
    // its number 4.
    setup.RenameTeam("t");
    EXPECT_EQ(setup.GetRelations().GetTeamName(4), "T");
    EXPECT_TRUE(setup.HasTeam(4));
    setup.RemoveTeam("t");
    EXPECT_FALSE(setup.HasTeam(4));

    CLogTeamSetupList list;
    // Only an empty list gives null. Once there are setups, an unknown name gives the first one,
    // so a result that is not null doesn't prove that the name exists.
    EXPECT_EQ(list.FindSetup("a"), nullptr);
    list.AddSetup(CLogTeamSetup("a"));
    list.AddSetup(CLogTeamSetup("b"));
    EXPECT_EQ(list.FindSetup("b")->GetName(), "b");
    EXPECT_EQ(list.FindSetup("unknown")->GetName(), "a");
    list.RemoveSetup("a");
    ASSERT_EQ(list.GetCount(), 1u);
    // The setups after the removed one move up, so "b" is now at index 0.
    EXPECT_EQ(list.GetSetup(0).GetName(), "b");
}
