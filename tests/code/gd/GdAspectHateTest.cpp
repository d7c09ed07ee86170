/*
 * Checks the hate aspect, which keeps a short list of entities with a hate value each and
 * remembers the last attacker. Provocations and transfers write into that list, a clock event
 * lowers high values over time, and static methods walk over the game's living buildings and
 * figures to change their lists together. The last test follows list and attacker through the save
 * record, the checksum and the text dump. Hate is stored per entity reference, so most tests use
 * references to entities that were never created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectFactory.h"
#include "GdAspectHate.h"
#include "GdFactoryTestKit.h"
#include "GdTeamManager.h"

namespace {
CGdEntityRef Figure(uint32_t id) {
    return CGdEntityRef(CGdEntity::CATEGORY_FIGURE, 0, id);
}

// An ability that scales the hate its owner gains for a target. Creating it with new on the owner
// is enough for the aspect to find it.
class HateModifier : public TestAbility {
public:
    HateModifier(CGdEntity& owner, float factor) : TestAbility(owner, 11), m_Factor(factor) {}
    bool IsHateModifier() const override { return true; }
    float GetHateFactor() const override { return m_Factor; }

private:
    float m_Factor;
};

// A figure with a chosen owner ID, through which the aspect looks up what kind of entity controls
// it.
class OwnedEntity : public TestEntity {
public:
    OwnedEntity(uint32_t owner) : TestEntity(CGdEntity::CATEGORY_FIGURE), ownerId(owner) {}
    uint32_t GetOwnerID() const override { return ownerId; }
    uint32_t ownerId;
};
}  // namespace

TEST(GdAspectHate, ProvocationsSetTheHateOfOneEntity) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectHate hate(owner);
    // AddHate takes a fraction and multiplies it by 100. 0.004 gives 0.4, which is raised to the
    // minimum of 1.
    hate.AddHate(Figure(5), 0.004f);
    EXPECT_EQ(hate.GetHate(Figure(5)), 1.0f);
    EXPECT_EQ(hate.GetLastAttacker(), Figure(5));
    hate.AddHate(Figure(5), 0.3f);
    EXPECT_EQ(hate.GetHate(Figure(5)), 30.0f);  // replaced, not added
    hate.AddHate(Figure(5), 0.2f);
    EXPECT_EQ(hate.GetHate(Figure(5)), 20.0f);

    const struct {
        void (CGdAspectHate::*provoke)(const CGdEntityRef&);
        float amount;
    } cases[] = {{&CGdAspectHate::AddHateMelee, 1.0f},
                 {&CGdAspectHate::AddHateLow, 10.0f},
                 {&CGdAspectHate::AddHateMedium, 20.0f},
                 {&CGdAspectHate::AddHateHigh, 50.0f}};
    uint32_t id = 10;
    for (const auto& c : cases) {
        (hate.*c.provoke)(Figure(++id));
        EXPECT_EQ(hate.GetHate(Figure(id)), c.amount) << id;
        EXPECT_EQ(hate.GetLastAttacker(), Figure(id));
    }
    // Spell 85 adds no hate, yet its caster still becomes the last attacker.
    hate.AddHateForSpell(Figure(30), 85);
    EXPECT_EQ(hate.GetHate(Figure(30)), 0.0f);
    EXPECT_EQ(hate.GetLastAttacker(), Figure(30));
    // Together with entities 5 and 11 to 14 these five bring the list to ten, its limit. One more
    // kind in this loop could push out a smaller value that is checked below.
    for (uint32_t kind : {86u, 208u, 260u, 261u, 321u}) {
        hate.AddHateForSpell(Figure(kind), kind);
        EXPECT_EQ(hate.GetHate(Figure(kind)), 30.0f) << kind;
    }

    // Tiny changes count as 1 either way; a negative change removes the entity.
    hate.ChangeHate(Figure(11), 0.2f);
    // Entity 11 already stood at 1, so the result also shows that ChangeHate sets the value:
    // adding would have given 2.
    EXPECT_EQ(hate.GetHate(Figure(11)), 1.0f);
    hate.ChangeHate(Figure(12), -0.5f);
    EXPECT_EQ(hate.GetHate(Figure(12)), 0.0f);
    EXPECT_TRUE(hate.HasHate());
    hate.RemoveHate(Figure(13));
    EXPECT_EQ(hate.GetHate(Figure(13)), 0.0f);
    // Clearing also resets the last attacker to an empty reference, which removing single entities
    // is not shown to do.
    hate.ClearHate();
    EXPECT_FALSE(hate.HasHate());
    EXPECT_EQ(hate.GetLastAttacker(), CGdEntityRef());
}

TEST(GdAspectHate, ModifiersOwnersAndTheFullList) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    // The factors of several modifiers multiply: 0.5 × 2.0 × 1.5 × 10 = 15. AddHateForTarget
    // scales by 10 where AddHate scales by 100, and it leaves the last attacker alone.
    new HateModifier(owner, 2.0f);
    new HateModifier(owner, 1.5f);
    CGdAspectHate hate(owner);
    hate.AddHateForTarget(Figure(2), 0.5f);
    EXPECT_EQ(hate.GetHate(Figure(2)), 15.0f);
    EXPECT_EQ(hate.GetLastAttacker(), CGdEntityRef());

    // A figure of a player entity gains no hate as the attacker; other owners do.
    TestEntity* player = NewEntity(CGdEntity::CATEGORY_PLAYER);
    TestEntity* clan = NewEntity(CGdEntity::CATEGORY_SCRIPT_GROUP);
    OwnedEntity playerFigure(player->GetID());
    CGdAspectHate playerHate(playerFigure);
    playerHate.AddHateForTarget(Figure(2), 5.0f);
    EXPECT_FALSE(playerHate.HasHate());
    // The exception for player figures covers AddHateForTarget alone. AddHate still works for
    // them: 0.05 × 100 = 5.
    playerHate.AddHate(Figure(2), 0.05f);
    EXPECT_EQ(playerHate.GetHate(Figure(2)), 5.0f);
    OwnedEntity otherFigure(clan->GetID());
    CGdAspectHate otherHate(otherFigure);
    otherHate.AddHateForTarget(Figure(2), 0.01f);
    EXPECT_EQ(otherHate.GetHate(Figure(2)), 1.0f);

    // The eleventh entity enters only by beating the smallest value.
    CGdAspectHate full(otherFigure);
    // Fills the ten places with the values 11 to 20. A newcomer with 11 only ties with the
    // smallest and is refused, while 12 replaces entity 1.
    for (uint32_t id = 1; id <= 10; ++id) full.ChangeHate(Figure(id), float(10 + id));
    full.ChangeHate(Figure(11), 11.0f);
    EXPECT_EQ(full.GetHate(Figure(11)), 0.0f);
    EXPECT_EQ(full.GetHate(Figure(1)), 11.0f);
    full.ChangeHate(Figure(11), 12.0f);
    EXPECT_EQ(full.GetHate(Figure(11)), 12.0f);
    EXPECT_EQ(full.GetHate(Figure(1)), 0.0f);
    EXPECT_EQ(full.GetHateList().GetEntries().size(), 10u);
}

TEST(GdAspectHate, DecaysEverySixtyThreeStepsDownToAHundred) {
    TestGameData game;
    game.Clock().SetStep(1000);
    TestEntity* owner = NewEntity(CGdEntity::CATEGORY_FIGURE);
    auto* hate = new CGdAspectHate(*owner);
    // The first decay comes 1 to 10 steps after creation, depending on the owner's ID, so owners
    // with different last digits do not all decay in the same step.
    const uint32_t first = 1000 + owner->GetID() % 10 + 1;
    ASSERT_EQ(game.Clock().GetSchedule().count(first), 1u);
    hate->ChangeHate(Figure(7), 150.0f);
    hate->ChangeHate(Figure(8), 60.0f);
    std::vector<uint32_t> values;
    uint32_t step = first;
    // Each run takes 2 off values above 100: 150 gives 148 after the first run and 100 after the
    // 25th, at index 24. The remaining 20 runs show that it stays there, and 60 is never touched.
    for (int i = 0; i < 45; ++i, step += CGdAspectHate::kDecayDelay) {
        game.Clock().SetStep(step);
        game.Clock().TriggerRun();
        values.push_back(uint32_t(hate->GetHate(Figure(7))));
    }
    EXPECT_EQ(values[0], 148u);
    EXPECT_EQ(values[1], 146u);
    EXPECT_EQ(values[24], 100u);
    EXPECT_EQ(values.back(), 100u);
    EXPECT_EQ(hate->GetHate(Figure(8)), 60.0f);
    // By now step is one delay past the last run, so the aspect must have scheduled its next decay
    // even though nothing was left to lower.
    EXPECT_EQ(game.Clock().GetSchedule().begin()->first, step);
}

TEST(GdAspectHate, WalksOverLivingBuildingsAndFigures) {
    TestGameData game;
    TestEntity* building = NewEntity(CGdEntity::CATEGORY_BUILDING);
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* dead = NewEntity(CGdEntity::CATEGORY_FIGURE);
    dead->alive = false;
    std::vector<CGdAspectHate*> aspects;
    // All three lists start out equal, so any later difference comes from the kind and state of
    // the owner.
    for (TestEntity* e : {building, figure, dead}) {
        aspects.push_back(new CGdAspectHate(*e));
        aspects.back()->ChangeHate(Figure(50), 40.0f);
        aspects.back()->ChangeHate(Figure(51), 8.0f);
    }
    // The first argument receives the second one's hate times the factor: 40 × 1.5 = 60. Where the
    // source is not in a list, nothing is entered, whatever the factor.
    CGdAspectHate::TransferHate(Figure(60), Figure(50), 1.5f);
    CGdAspectHate::TransferHate(Figure(61), Figure(99), 100.0f);
    CGdAspectHate::RemoveEntityFromHateLists(Figure(51));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(aspects[i]->GetHate(Figure(60)), 60.0f) << i;
        EXPECT_EQ(aspects[i]->GetHate(Figure(51)), 0.0f) << i;
        EXPECT_EQ(aspects[i]->GetHate(Figure(61)), 0.0f) << i;
    }
    EXPECT_EQ(aspects[2]->GetHate(Figure(60)), 0.0f);
    EXPECT_EQ(aspects[2]->GetHate(Figure(51)), 8.0f);

    // Friends of the hated entity's team forget it; others and a gone entity change nothing.
    TestEntity* hated = NewEntity(CGdEntity::CATEGORY_FIGURE);
    hated->team = 3;
    building->team = 1;
    figure->team = 2;
    CGdTeamManager& teams = CGdIdAdministration::GetInstance().GetTeamManager();
    for (uint8_t id : {1, 2, 3}) teams.AddTeam("T" + std::to_string(id), {id, 0, 0});
    // A relation of 1 makes teams 1 and 3 friends and -1 makes 2 and 3 enemies, so the building
    // forgets the hated figure and the other figure does not.
    teams.SetRelation(1, 3, 1);
    teams.SetRelation(2, 3, -1);
    for (size_t i = 0; i < 2; ++i) aspects[i]->ChangeHate(hated->GetRef(), 20.0f);
    CGdAspectHate::ForgetHateOfFriends(Figure(9999));
    CGdAspectHate::ForgetHateOfFriends(hated->GetRef());
    EXPECT_EQ(aspects[0]->GetHate(hated->GetRef()), 0.0f);
    EXPECT_EQ(aspects[1]->GetHate(hated->GetRef()), 20.0f);
}

TEST(GdAspectHate, SaveGameRecordChecksumAndDump) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectHate hate(owner);
    // The constructor schedules the first decay. Without this removal the saved event count would
    // not be the 0 in the expected bytes.
    game.Clock().TriggerRemoveAll(&hate);
    hate.AddHateLow(Figure(4));
    // ChangeHate does not touch the last attacker, so the record still ends with figure 4.
    hate.ChangeHate(CGdEntityRef(2, 3, 9), 25.0f);

    // The list has its own version byte and count. An entry is the value followed by category,
    // subcategory and ID, and the last attacker comes after the list.
    const std::string tail = FmtBlobWriter()
                                 .U8(1).U32(2)
                                 .U32(10).U32(1).U32(0).U32(4)
                                 .U32(25).U32(2).U32(3).U32(9)
                                 .U32(1).U32(0).U32(4)
                                 .Data();
    const std::string head = FmtBlobWriter().U16(7).U8(1).U8(1).U16(0).U8(1).Data();
    CBaseMemoryStreamOutput save;
    hate.Save(save, 2, nullptr);
    EXPECT_EQ(Bytes(save), head + tail);
    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    auto in = InputOf(Bytes(save));
    CGdAspect* loaded = IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(in.IsEof());
    const auto& copy = static_cast<const CGdAspectHate&>(*loaded);
    EXPECT_EQ(copy.GetHateList().GetEntries(), hate.GetHateList().GetEntries());
    EXPECT_EQ(copy.GetLastAttacker(), Figure(4));
    delete loaded;

    ExpectBareMapRecord(hate, copyOwner);

    // The first record fails on the aspect's own version, the second on the list's version behind
    // it, and each has its own message.
    const struct {
        std::string bytes, error;
    } cases[] = {
        {FmtBlobWriter().U16(7).U8(1).U8(1).U16(0).U8(2).Data() + tail,
         "CGdAspectHate::CGdAspectHate: save, unhandled version! (Version: 2 / Current: 1)"},
        {FmtBlobWriter().U16(7).U8(1).U8(1).U16(0).U8(1).U8(2).U32(0).Data(),
         "CGdAspectHate::CGdAspectHate: save, hate list: wrong version! (Version: 2)"},
    };
    for (const auto& c : cases) {
        auto wrong = InputOf(c.bytes);
        EXPECT_EQ(RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(copyOwner, wrong, 2, nullptr); }),
                  c.error);
    }
    // The hate list's record stops after its version byte: nothing past it was read.
    auto listOnly = InputOf(FmtBlobWriter().U8(2).U32(0).Data());
    CGdHateList list;
    uint8_t version = 0;
    EXPECT_FALSE(list.Load(listOnly, &version));
    EXPECT_EQ(version, 2);
    // Starting from 1 makes the check meaningful: a 0 can only come from the four bytes that the
    // failed load left in the stream.
    uint32_t next = 1;
    listOnly >> next;
    EXPECT_EQ(next, 0u);
    // The failed constructors must not leave a half-built aspect in the owner's list.
    EXPECT_TRUE(copyOwner.GetAspects().empty());

    CBaseChecksum32 expected;
    hate.CGdAspect::Crc(expected);
    hate.GetHateList().Crc(expected);
    expected << uint32_t(1) << uint32_t(0) << uint32_t(4);
    CBaseChecksum32 crc;
    hate.Crc(crc);
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());

    // The Crc line of the dump covers just the base part, unlike the full checksum above, so it
    // does not change with the hate list.
    CBaseChecksum32 headCrc;
    hate.CGdAspect::Crc(headCrc);
    CBaseStringTextOutput base, listDump, dump;
    hate.CGdAspect::DebugDump(base);
    hate.GetHateList().DebugDump(listDump);
    hate.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# CGdAspectHate #\nCrc: " + std::to_string(headCrc.GetRegister()) + "\n" +
                                  base.GetText() + listDump.GetText() + "# \\CGdAspectHate #\n");
}
