/*
 * Tests the places around a building that figures walk to: how they are made, repaired against the
 * path map, chosen, reserved, counted, saved and dumped. A place has three transforms,
 * Transforms[0] to [2] for kinds 1 to 3, and a figure uses the one for its radius type.
 * AddLocators fills kind 1, RepairPositions moves it or derives the outer kinds from it, and the
 * Find methods choose among the results. The fixture's grid answers as path manager, so a test
 * shapes the map through its functions before it repairs or searches.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "DbgLogger.h"
#include "FmtBlobWriter.h"
#include "GdEntityPositionList.h"
#include "GdEntityPositionListRanged.h"
#include "GdEntityTestKit.h"
#include "GdFigureTestKit.h"
#include "GdTeamManager.h"

namespace {
CMatMatrix43 At(float x, float y, float z) {
    CMatMatrix43 m;
    m.t = CMatVector3(x, y, z);
    return m;
}


class PositionListTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        // Set after the base SetUp so that grid is the path manager in use. The log is cleared
        // because the logger is shared by the tests and some of them compare all its errors.
        IGdPathManager::Set(&grid);
        CDbgLogger::GetInstance().ClearConsole();
    }

    // A list based at (10, 0, 10) with locators one unit in front (−z) of the base: facing +z, the outward
    // walk goes towards −z.
    CGdEntityPositionList BuiltList(std::vector<CMatMatrix43> locators) {
        // A locator At(0, 0, -1) thus lands on z = 9, from where the repairs below step away from
        // the building.
        CGdEntityPositionList list(At(10.0f, 0.0f, 10.0f));
        list.AddLocators(locators);
        return list;
    }

    // Its llp gives the value of the path map at a point and offRect says where no rectangle lies.
    // With llp unset, the places used here are wide enough for radius type 2.
    GridPathManager grid;
};

struct SDeriveCase {
    const char* name;
    std::function<uint8_t(float, float)> llp;
    float type2Z;  // 0: no type-2 place
    float type3Z;  // 0: no type-3 place
};
}  // namespace

TEST_F(PositionListTest, LocatorsArePlacedWithTheBaseAndKeepAtMost255) {
    CMatMatrix43 base = At(10.0f, 1.0f, 10.0f);
    // The rows are where the axes go, so (2, 0.5, 0) turns into (0, 0.5, -2), and adding the base
    // (10, 1, 10) gives (10, 1.5, 8).
    base.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});  // quarter turn about y
    CGdEntityPositionList list(base);
    list.AddLocators({At(2.0f, 0.5f, 0.0f)});
    ASSERT_EQ(list.GetPositions().size(), 1u);
    const CGdEntityPosition& placed = list.GetPositions()[0];
    EXPECT_FLOAT_EQ(placed.Transforms[0].t.x, 10.0f);
    EXPECT_FLOAT_EQ(placed.Transforms[0].t.y, 1.5f);
    EXPECT_FLOAT_EQ(placed.Transforms[0].t.z, 8.0f);
    EXPECT_TRUE(placed.HasLocatorOfKind(1));
    EXPECT_FALSE(placed.HasLocatorOfKind(2));
    EXPECT_TRUE(placed.HasLocatorOfKind(0));  // kinds outside 1..3 always count as offered
    EXPECT_EQ(placed.GetLocatorOfKind(3), CMatMatrix43());

    list.Clear();
    list.AddLocators(std::vector<CMatMatrix43>(256, At(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(list.GetPositions().size(), 255u);

    CGdEntityPositionListRanged ranged(base);
    ranged.AddLocators(std::vector<CMatMatrix43>(256, At(1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(ranged.GetPositions().size(), 255u);
}

TEST_F(PositionListTest, OuterPlacesAreDerivedOutwardFromTheInnerOne) {
    // The walk starts at z = 9 and steps 0.3 towards −z.
    const std::vector<SDeriveCase> cases = {
        {"open from 7.8 on", [](float, float z) { return uint8_t(z > 8.0f ? 2 : 3); }, 7.8f, 7.5f},
        {"only one open cell", [](float, float z) { return uint8_t(z > 8.0f || z < 7.6f ? 2 : 3); }, 7.8f, 0},
        {"blocked before open", [](float, float z) { return uint8_t(z > 8.5f ? 2 : z > 8.0f ? 0 : 3); }, 0, 0},
        {"never open within 7.8", [](float, float z) { return uint8_t(z > 1.1f ? 2 : 3); }, 0, 0},
    };
    // The walk visits 8.7, 8.4, 8.1, 7.8 and 7.5. Type 2 takes the first cell of value 3, at 7.8
    // in the first case, and type 3 needs the next one to be 3 as well; the second case has 2
    // there. In the third case a 0 at 8.4 ends the walk. In the fourth, 26 steps of 0.3 reach z =
    // 1.2, still 2, and the open cell at 0.9 is out of reach.
    for (const SDeriveCase& c : cases) {
        SCOPED_TRACE(c.name);
        grid.llp = c.llp;
        CGdEntityPositionList list = BuiltList({At(0, 0, -1)});
        // The result does not tell of outer places: three of the four cases lack at least one and
        // still get true.
        EXPECT_TRUE(list.RepairPositions(false));
        const CGdEntityPosition& p = list.GetPositions()[0];
        EXPECT_FLOAT_EQ(p.Transforms[0].t.z, 9.0f);  // on the path map: not moved
        EXPECT_EQ(p.HasLocatorOfKind(2), c.type2Z != 0);
        EXPECT_EQ(p.HasLocatorOfKind(3), c.type3Z != 0);
        if (c.type2Z != 0) {
            EXPECT_NEAR(p.Transforms[1].t.z, c.type2Z, 1e-4);
            EXPECT_FLOAT_EQ(p.Transforms[1].t.x, 10.0f);
        }
        if (c.type3Z != 0) {
            EXPECT_NEAR(p.Transforms[2].t.z, c.type3Z, 1e-4);
        }
    }
}

TEST_F(PositionListTest, InnerPlaceOffThePathMapWalksAtMostNineSteps) {
    // Off the rectangles near the building; the first cell of value 1 decides.
    grid.offRect = [](float, float z) { return z > 8.5f; };
    struct SCase {
        const char* name;
        float firstOpenZ;  // cells of value 1 from here outward
        bool moved;
        float movedZ;
    };
    for (const SCase& c : {SCase{"third step", 8.5f, true, 8.4f}, SCase{"ninth step", 7.25f, true, 7.2f},
                           SCase{"tenth step", 7.1f, false, 0}}) {
        SCOPED_TRACE(c.name);
        // Steps here are 0.2 long: the third reaches 8.4, the ninth 7.2, and a tenth would reach
        // 7.0. The lambda holds c by reference, so llp must be replaced before it is asked again
        // after the loop.
        grid.llp = [&](float, float z) { return uint8_t(z <= c.firstOpenZ ? 1 : 0); };
        CGdEntityPositionList list = BuiltList({At(0, 0, -1)});
        // False also in the cases where the place does move, so the result does not tell a moved
        // place from a stuck one.
        EXPECT_FALSE(list.RepairPositions(true));
        const CMatVector3 t = list.GetPositions()[0].Transforms[0].t;
        if (c.moved) {
            EXPECT_NEAR(t.z, c.movedZ, 1e-4);
        } else {
            EXPECT_FLOAT_EQ(t.z, 9.0f);
        }
    }

    // A locator facing straight up has no ground direction: nothing moves, nothing becomes NaN.
    grid.llp = [](float, float) { return uint8_t(1); };
    CMatMatrix43 upright = At(0, 0, -1);
    // The third row sends the z axis straight up, so its ground part has length 0 and cannot be
    // scaled to a step. z = 9 is still off the rectangles, so a move is wanted but has no
    // direction.
    upright.SetRows({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    CGdEntityPositionList list = BuiltList({upright});
    EXPECT_FALSE(list.RepairInnerPosition(0, nullptr));
    EXPECT_FALSE(list.RepairPositions(false));
    const CGdEntityPosition& p = list.GetPositions()[0];
    EXPECT_FLOAT_EQ(p.Transforms[0].t.z, 9.0f);
    EXPECT_FALSE(p.HasLocatorOfKind(2));
}

TEST_F(PositionListTest, SharedRectangleDropsPlacesInAnotherOne) {
    // The second locator lies at x = 105, in the other rectangle.
    for (bool same : {true, false}) {
        SCOPED_TRACE(same);
        CDbgLogger::GetInstance().ClearConsole();
        CGdEntityPositionList list = BuiltList({At(0, 0, -1), At(95, 0, -1)});
        EXPECT_TRUE(list.RepairPositions(same));
        // With a shared rectangle asked for, the place loses its inner transform as well as the
        // derived one but keeps its index in the list. Without it both stay and nothing is logged.
        EXPECT_EQ(list.GetPositions()[1].HasLocatorOfKind(1), !same);
        EXPECT_EQ(list.GetPositions()[1].HasLocatorOfKind(2), !same);
        EXPECT_TRUE(list.GetPositions()[0].HasLocatorOfKind(2));
        if (same) {
            EXPECT_EQ(GdErrors(), std::vector<std::string>{"[0] Locator of RTS Building has invalid Sector. Pos:105.00 9.00"});
        } else {
            EXPECT_TRUE(GdErrors().empty());
        }
    }
}

TEST_F(PositionListTest, FigureGetsTheBestScoredPlace) {
    CGdTeamManager& teams = Admin().GetTeamManager();
    teams.AddTeam("one", {1, 0, 0});
    teams.AddTeam("two", {2, 0, 0});
    TestEntity building(CGdEntity::CATEGORY_BUILDING);
    CGdFigure* figure = NewFigure(kWarriorUnit);  // radius type 2, team 1, at (10, 5, 20)
    ASSERT_EQ(figure->GetRadiusType(), 2);

    auto place = [](float x, float z, uint16_t enemy, uint16_t self) {
        CGdEntityPosition p;
        p.Transforms[1] = At(x, 0.0f, z);
        p.IncomingEnemy = enemy;
        p.IncomingSelf = self;
        return p;
    };
    CGdEntityPositionList list(At(10, 0, 10));
    list.SetBuilding(&building);
    // Hostile: 1 + 5·2 = 11 against 10.5 + 0; friendly: 1 + 5·3 = 16 against 10.5 + 15.
    list.GetPositions() = {place(11, 20, 2, 3), place(10, 9.5f, 0, 3)};

    EXPECT_EQ(list.FindPositionFor(*figure, false, false).second, 0);  // no building team: friendly (team 255)
    struct STeamCase {
        uint8_t buildingTeam;
        uint8_t expected;
    };
    class TeamBuilding : public TestEntity {
    public:
        TeamBuilding(uint8_t number) : TestEntity(CGdEntity::CATEGORY_BUILDING), m_Team(number) {}
        uint8_t GetTeam() const override { return m_Team; }
        uint8_t m_Team;
    };
    // Team 2 is hostile to the figure's team 1, so 10.5 beats 11 and the second place wins. Team 1
    // is friendly, so 16 beats 25.5 and the first wins.
    for (STeamCase c : {STeamCase{2, 1}, STeamCase{1, 0}}) {
        TeamBuilding owner(c.buildingTeam);
        list.SetBuilding(&owner);
        const auto [copy, index] = list.FindPositionFor(*figure, false, false);
        EXPECT_EQ(index, c.expected) << "building team " << int(c.buildingTeam);
        EXPECT_EQ(copy.Transforms[1].t.z, list.GetPositions()[c.expected].Transforms[1].t.z);
        // owner ends with the round, so the list must not go on pointing at it.
        list.SetBuilding(nullptr);
    }

    // Ties go to the earlier place; reserved ones only count without the only-free flag.
    list.GetPositions() = {place(13, 20, 0, 0), place(7, 20, 0, 0)};
    // x = 13 and x = 7 are both 3 from the figure's 10, so only the order decides. The second
    // argument is the only-free flag: when true, a place whose Entity is set is passed over.
    EXPECT_EQ(list.FindPositionFor(*figure, true, false).second, 0);
    list.GetPositions()[0].Entity = 99;
    EXPECT_EQ(list.FindPositionFor(*figure, false, false).second, 0);
    EXPECT_EQ(list.FindPositionFor(*figure, true, false).second, 1);

    // Places in another rectangle, too narrow, or without the figure's type are never chosen.
    list.GetPositions() = {place(105, 20, 0, 0), place(12, 20, 0, 0)};
    grid.llp = [](float x, float) { return uint8_t(x > 11.0f && x < 100.0f ? 1 : 3); };
    // 105 lies in the other rectangle and 12 has value 1, too low for radius type 2. The searches
    // then hand out an empty place instead of failing, so a caller must test for kNone or for the
    // missing type-2 transform.
    const auto none = list.FindPositionFor(*figure, false, false);
    EXPECT_EQ(none.second, CGdEntityPositionList::kNone);
    EXPECT_EQ(none.first.Transforms[1], CMatMatrix43());
    EXPECT_FALSE(list.GetPositionFor(*figure, false).HasLocatorOfKind(2));
    EXPECT_FALSE(list.FindNearestOfKind(2, 10, 20).HasLocatorOfKind(2));
    grid.llp = nullptr;
    EXPECT_EQ(list.FindNearestOfKind(2, 10, 20).Transforms[1].t.x, 12.0f);
    // Without a rectangle the first place with the kind is taken, even the one far off at 105;
    // RectA leaves only 12.
    EXPECT_EQ(list.FindPositionOfKind(2, nullptr).Transforms[1].t.x, 105.0f);
    EXPECT_EQ(list.FindPositionOfKind(2, GridPathManager::RectA()).Transforms[1].t.x, 12.0f);
    EXPECT_FALSE(list.FindPositionOfKind(3, nullptr).HasLocatorOfKind(3));
}

TEST_F(PositionListTest, ReservationsAndCounters) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    CGdEntityPositionList list(At(10, 0, 10));
    CGdEntityPosition offered;
    offered.Transforms[1] = At(1, 0, 1);
    list.GetPositions() = {offered, CGdEntityPosition(), offered};

    EXPECT_FALSE(list.ReservePosition(1, *figure));  // no type-2 place
    // An index past the end is a plain false here, with no report, as the check for empty requests
    // further down confirms. The getter and the counters do report it.
    EXPECT_FALSE(list.ReservePosition(3, *figure));
    EXPECT_TRUE(list.ReservePosition(0, *figure));
    EXPECT_TRUE(list.ReservePosition(2, *figure));
    EXPECT_EQ(list.GetPosition(2).Entity, figure->GetID());
    EXPECT_EQ(list.GetPosition(2).Radius, figure->GetCylinderRadius());
    EXPECT_EQ(list.GetPosition(2).RadiusType, 2);

    // The figure holds two places, and a call frees one, the first by index, and resets its
    // entries. A holder of several must release until false comes back.
    EXPECT_TRUE(list.ReleaseByKey(figure->GetID()));
    EXPECT_EQ(list.GetPosition(0).Entity, 0u);
    EXPECT_EQ(list.GetPosition(0).RadiusType, 0);
    EXPECT_EQ(list.GetPosition(2).Entity, figure->GetID());
    EXPECT_TRUE(list.ReleaseByKey(figure->GetID()));
    EXPECT_FALSE(list.ReleaseByKey(figure->GetID()));

    // The counters are 16-bit and wrap without a report: 0 less 1 is 65535, and the later add
    // brings it back to 0, so a decrement that comes before its increment still evens out.
    list.DecIncomingEnemy(0);
    list.DecIncomingSelf(1);
    list.IncIncomingSelf(1);
    list.IncIncomingSelf(1);
    EXPECT_EQ(list.GetPosition(0).IncomingEnemy, 65535);
    EXPECT_EQ(list.GetPosition(1).IncomingSelf, 1);
    list.IncIncomingEnemy(0);
    EXPECT_EQ(list.GetPosition(0).IncomingEnemy, 0);
    EXPECT_TRUE(boxes.Requests().empty());

    // A bad index is reported; after the ignored report nothing in the list changes and the getter hands
    // out a spare (new) position.
    const std::vector<CGdEntityPosition> before = list.GetPositions();
    // The write lands in the spare, and the next read of index 3 gives 0 again, so nothing written
    // to a spare is kept.
    list.GetPosition(3).Entity = 99;
    EXPECT_EQ(list.GetPosition(3).Entity, 0u);
    list.IncIncomingEnemy(3);
    list.DecIncomingEnemy(200);
    list.IncIncomingSelf(3);
    list.DecIncomingSelf(255);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "CGdEntityPositionList::GetPosition: illegal position (Position: 3)",
                              "CGdEntityPositionList::GetPosition: illegal position (Position: 3)",
                              "CGdEntityPositionList::IncIncomingEnemy: illegal position (Position: 3)",
                              "CGdEntityPositionList::DecIncomingEnemy: illegal position (Position: 200)",
                              "CGdEntityPositionList::IncIncomingSelf: illegal position (Position: 3)",
                              "CGdEntityPositionList::DecIncomingSelf: illegal position (Position: 255)",
                          }));
    EXPECT_EQ(boxes.Requests()[0].text.rfind("GdEntityPositionList\n[0]CGdEntityPositionList::GetPosition", 0), 0u);
    ASSERT_EQ(list.GetPositions().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(list.GetPositions()[i].Entity, before[i].Entity);
        EXPECT_EQ(list.GetPositions()[i].IncomingEnemy, before[i].IncomingEnemy);
        EXPECT_EQ(list.GetPositions()[i].IncomingSelf, before[i].IncomingSelf);
    }
}

TEST_F(PositionListTest, SaveLoadCrcAndDump) {
    CGdEntityPositionList list = BuiltList({At(0, 0, -1), At(1, 0, -1)});
    // Repairing first fills the outer transforms, so the saved bytes and the compare after loading
    // cover real numbers there.
    list.RepairPositions(true);
    list.GetPositions()[1].Entity = 7;
    list.GetPositions()[1].Radius = 0.5f;
    list.GetPositions()[1].RadiusType = 2;
    list.GetPositions()[1].IncomingEnemy = 3;

    CBaseMemoryStreamOutput out;
    list.Save(out);
    const std::string bytes = BytesOf(out);
    // The version takes 1 byte, the base 12 floats or 48 bytes, the count 4. A place has 4 + 4 + 1
    // + 2 + 2 = 13 bytes of scalars and three transforms of 48, so 157.
    ASSERT_EQ(bytes.size(), 1u + 48 + 4 + 2 * (13 + 3 * 48));
    EXPECT_EQ(bytes[0], 1);
    // A saved position: the packed scalars, then its three transforms (rotation rows, then translation).
    FmtBlobWriter expected;
    expected.U32(7).F32(0.5f).U8(2).U16(3).U16(0);
    for (const CMatMatrix43& m : list.GetPositions()[1].Transforms) {
        for (const auto& row : m.m) expected.F32(row[0]).F32(row[1]).F32(row[2]);
        expected.F32(m.t.x).F32(m.t.y).F32(m.t.z);
    }
    EXPECT_EQ(bytes.substr(1 + 48 + 4 + 157), expected.Data());

    CGdEntityPositionList loaded(At(0, 0, 0));
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    loaded.Load(in);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    ASSERT_EQ(loaded.GetPositions().size(), 2u);
    EXPECT_EQ(loaded.GetBaseTransform(), list.GetBaseTransform());
    EXPECT_EQ(loaded.GetPosition(1).IncomingEnemy, 3);
    EXPECT_EQ(loaded.GetPosition(1).Transforms[2], list.GetPosition(1).Transforms[2]);

    CBaseChecksum32 crc;
    list.Crc(crc);
    CBaseChecksum32 fed;
    // The checksum takes the base's translation and the count but not the base's rotation or the
    // version byte. The places go in through their own Save, in list order.
    fed << 10.0f << 0.0f << 10.0f << uint32_t(2);
    for (const CGdEntityPosition& p : list.GetPositions()) p.Save(fed);
    EXPECT_EQ(fed.GetRegister(), crc.GetRegister());
    CBaseChecksum32 ownCrc;
    loaded.Crc(ownCrc);
    EXPECT_EQ(ownCrc.GetRegister(), crc.GetRegister());

    CGdEntityPositionList one(At(1.5f, 0, 2));
    CGdEntityPosition p;
    p.Transforms[0] = At(1, 2, 3);
    p.Entity = 4;
    p.Radius = 0.5f;
    p.RadiusType = 1;
    one.GetPositions() = {p};
    CBaseChecksum32 oneCrc;
    one.Crc(oneCrc);
    CBaseStringTextOutput dump;
    one.DebugDump(dump);
    // The U entries print a float's 32 bits as an integer, so two dumps can be compared exactly
    // where rounded decimals might agree.
    auto bits = [](float f) { return std::to_string(std::bit_cast<uint32_t>(f)); };
    const std::string text = dump.GetText();
    EXPECT_EQ(text.rfind("# CGdEntityPositionList #\nCrc: " + std::to_string(oneCrc.GetRegister()) + "\nBasePos: ", 0),
              0u);
    EXPECT_NE(text.find("\nBasePos U: " + bits(1.5f) + ", 0, " + bits(2.0f) + "\nListSize: 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nListPosition RadiusType1 U: 0: " + bits(1) + ", " + bits(2) + ", " + bits(3) + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nListPosition RadiusType3: 0: "), std::string::npos);
    EXPECT_NE(text.find("\nEntity: 4\nRadius: "), std::string::npos);
    EXPECT_NE(text.find("\nRadiusType: 1\n# \\CGdEntityPositionList #\n"), std::string::npos);
}

TEST_F(PositionListTest, LoadRefusesOtherVersionsAndKeeps255) {
    // 52 zero bytes make up a base and a count of 0, a whole empty list, so the version is the
    // only thing to refuse.
    const std::string bad = std::string(1, '\x02') + std::string(52, '\0');
    CGdEntityPositionList list(At(3, 0, 3));
    CBaseMemoryStreamInput badIn(bad.data(), uint32_t(bad.size()), false);
    EXPECT_EQ(ErrorOf([&] { list.Load(badIn); }), "CGdEntityPositionList::Load: wrong file version! (Version: 2)\n");

    FmtBlobWriter w;
    w.U8(1);
    for (int i = 0; i < 12; ++i) w.F32(0);
    w.U32(300);
    for (int i = 0; i < 300; ++i) {
        // Entity carries the index, so the last kept one, 254, shows that the first 255 stay. The
        // other 45 are still read, or the stream would stand in the middle of the list for
        // whatever follows.
        w.U32(uint32_t(i)).F32(0).U8(0).U16(0).U16(0);
        for (int f = 0; f < 36; ++f) w.F32(0);
    }
    const std::string many = w.Data();
    CBaseMemoryStreamInput in(many.data(), uint32_t(many.size()), false);
    list.Load(in);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);  // all read
    ASSERT_EQ(list.GetPositions().size(), 255u);
    EXPECT_EQ(list.GetPositions().back().Entity, 254u);

    // A count the bytes left cannot hold fails before anything is made.
    FmtBlobWriter shortList;
    shortList.U8(1);
    for (int i = 0; i < 12; ++i) shortList.F32(0);
    // 0x10000000 places of 157 bytes would be about 42 GB, and no byte follows the count.
    shortList.U32(0x10000000);
    const std::string shortBytes = shortList.Data();
    CBaseMemoryStreamInput shortIn(shortBytes.data(), uint32_t(shortBytes.size()), false);
    CGdEntityPositionList fresh(At(3, 0, 3));
    EXPECT_ANY_THROW(fresh.Load(shortIn));
}

TEST_F(PositionListTest, RangedListAimsAtTheNearestPoint) {
    TestPlaced attacker(CGdEntity::CATEGORY_FIGURE, CMatVector3(0, 0, 0));
    CGdEntityPositionListRanged ranged(At(0, 0, 0));
    const auto empty = ranged.FindPosition(attacker);
    EXPECT_EQ(empty.first, CMatMatrix43());
    EXPECT_EQ(empty.second, CGdEntityPositionListRanged::kNone);

    // Same ground distance, the high point loses; equal points go to the earlier one.
    ranged.AddLocators({At(3, 4, 0), At(0, 1, 3), At(0, 1, 3), At(-3, 1, 0)});
    // All four lie 3 away on the ground. With height, (3, 4, 0) is 5 away and the others √10,
    // about 3.16, so index 1 is the first of three equals.
    EXPECT_EQ(ranged.FindPosition(attacker).second, 1);
    EXPECT_EQ(ranged.GetPosition(attacker).t, CMatVector3(0, 1, 3));

    // The saved form starts with the base transform: no version byte.
    CGdEntityPositionListRanged based(At(7, 8, 9));
    based.AddLocators({At(1, 0, 0)});
    CBaseMemoryStreamOutput out;
    based.Save(out);
    const std::string bytes = BytesOf(out);
    ASSERT_EQ(bytes.size(), 48u + 4 + 48);
    FmtBlobWriter head;
    head.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(7).F32(8).F32(9).U32(1);
    EXPECT_EQ(bytes.substr(0, 52), head.Data());
    CGdEntityPositionListRanged loaded(At(0, 0, 0));
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    loaded.Load(in);
    EXPECT_EQ(loaded.GetBaseTransform(), based.GetBaseTransform());
    EXPECT_EQ(loaded.GetPositions(), based.GetPositions());

    CBaseChecksum32 crc;
    based.Crc(crc);
    CBaseStringTextOutput dump;
    based.DebugDump(dump);
    const std::string text = dump.GetText();
    EXPECT_EQ(text.rfind("# CGdEntityPositionListRanged #\nCrc: " + std::to_string(crc.GetRegister()) + "\n", 0), 0u);
    EXPECT_NE(text.find("\nListSize: 1\nListPosition: 0: "), std::string::npos);
    // The point is (1, 0, 0) + (7, 8, 9) = (8, 8, 9). x and y are both 8.0, whose bits are
    // 0x41000000 = 1090519040, hence the same number twice.
    EXPECT_NE(text.find("\nListPosition U: 0: " + std::to_string(std::bit_cast<uint32_t>(8.0f)) + ", 1090519040, "),
              std::string::npos);
    EXPECT_NE(text.find("# \\CGdEntityPositionListRanged #\n"), std::string::npos);
}
