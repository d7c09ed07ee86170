/*
 * Checks the life of an entity: taking an id, registering, saving and loading, gathering aspects,
 * abilities and spell links, answering combat questions, and being torn down. Entities come from
 * NewEntity, which also registers them, or are built directly, which only takes an id. Expected
 * records and checksum inputs are written field by field, so a changed layout shows up as a byte
 * difference. Callback order is read from string logs that the listeners and the test services
 * append to. Ids start at 1 with a new TestGameData, and the literal ids rely on that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdEntityIterator.h"
#include "GdEntityTestKit.h"
#include "TestMessageBox.h"

namespace {
// Runs over the whole string in one call, which must give the same register as an entity feeding
// its fields one after another.
uint32_t Crc(const std::string& bytes) {
    return CBaseChecksum32(bytes.data(), uint32_t(bytes.size()), 0).GetRegister();
}

CBaseMemoryStreamInput Input(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), true);
}

// Reads one record through the test entity factory, as the id administration's loader does.
CGdEntity* Read(TestGameData& game, const std::string& bytes, int mode) {
    CBaseMemoryStreamInput in = Input(bytes);
    CGdEntity* entity = game.entities.CreateFromStream(in, mode, nullptr, false);
    // A record must be consumed to its last byte; anything left over means that reader and
    // expected layout disagree about a field.
    EXPECT_TRUE(in.IsEof());
    return entity;
}

// Logs what can be seen of the entity at the moment of the callback, not just that it came. The
// aspect lookup and the aspect count show how far construction or destruction has got.
class RecordingListener : public CGdEntityListener {
public:
    explicit RecordingListener(TestLog& log) : m_Log(log) {}
    void OnCombatAspectAdded(CGdEntity* entity) override {
        m_Log.push_back("combat added, found: " + std::to_string(entity->HasAspect(CGdAspect::TYPE_COMBAT)));
    }
    void OnEntityDestroyed(CGdEntity* entity) override {
        m_Log.push_back("destroyed with " + std::to_string(entity->GetAspects().size()) + " aspects");
    }

private:
    // Held by reference, so the log has to outlive the listener.
    TestLog& m_Log;
};

// Listens to the id administration instead of one entity. Sharing a log with another source puts
// both into one sequence, which is how the tests compare their order.
class AdminLog : public CGdIdAdministrationListener {
public:
    explicit AdminLog(TestLog& log) : m_Log(log) {}
    void OnEntityDestroy(CGdEntity* entity) override {
        m_Log.push_back("admin destroy " + std::to_string(entity->GetID()));
    }

private:
    TestLog& m_Log;
};
}  // namespace

TEST(GdEntity, NewEntitiesTakeFreshIdsAndRegisterOnlyWhenAdded) {
    TestGameData game;
    // Stack entities are declared after the game data, so they are destroyed while the
    // administration they belong to still exists.
    TestEntity first(CGdEntity::CATEGORY_FIGURE, 4);
    TestEntity second(CGdEntity::CATEGORY_OBJECT);
    EXPECT_EQ(first.GetRef(), CGdEntityRef(1, 4, 1));
    EXPECT_EQ(second.GetRef(), CGdEntityRef(3, 0, 2));
    EXPECT_EQ(first.GetTriggerKind(), CGdTriggerBase::TRIGGER_ENTITY);
    // The constructor has already used up id 1, yet a lookup finds nothing until AddEntity is
    // called.
    EXPECT_EQ(game.Admin().GetEntity(1), nullptr);
    game.Admin().AddEntity(&first);
    EXPECT_EQ(game.Admin().GetEntity(1), &first);
}

TEST(GdEntity, MapRecordRoundTripTakesANewId) {
    TestGameData game;
    TestEntity* entity = NewEntity(CGdEntity::CATEGORY_OBJECT, 7);
    new TestAspect(*entity, CGdAspect::TYPE_LOOT, 11);
    new TestAspect(*entity, CGdAspect::TYPE_LOOT, 12);
    new TestAbility(*entity, 83);  // maps keep no abilities
    CBaseMemoryStreamOutput out;
    entity->Save(out, 1, nullptr);
    // Layout of a map record: category, sub-category, version byte 2, a U16 aspect count, then
    // type and value per aspect. It holds no id, and the ability added above leaves no trace in
    // it.
    const std::string expected =
        FmtBlobWriter().U32(3).U32(7).U8(2).U16(2).U16(6).U32(11).U16(6).U32(12).Data();
    ASSERT_EQ(Bytes(out), expected);

    CGdEntity* loaded = Read(game, expected, 1);
    // The original still holds id 1, so the loaded copy gets 2.
    EXPECT_EQ(loaded->GetRef(), CGdEntityRef(3, 7, 2));
    ASSERT_EQ(loaded->GetAspects().size(), 2u);
    EXPECT_EQ(static_cast<TestAspect*>(loaded->GetAspects()[1])->value, 12u);
    EXPECT_TRUE(loaded->GetAbilities().empty());
}

TEST(GdEntity, SaveGameRecordRoundTripKeepsIdLinksEventsAndOrder) {
    TestGameData game;
    // A projectile: of the entities only its class and the spells' arm events in the every-step list.
    TestEntity* entity = NewEntity(CGdEntity::CATEGORY_PROJECTILE);
    new TestAbility(*entity, 83);
    auto* aspect = new TestAspect(*entity, CGdAspect::TYPE_HEALTH, 9);
    // The aspect's event is bound to step 5, while the entity's next one runs in every step. The
    // record below stores them with the aspect and the entity respectively, the second with
    // 0xFFFFFFFF in place of a step number.
    game.Clock().TriggerAddAtStep(aspect, 5, 2);
    game.Clock().TriggerAddEveryStep(entity, 4);
    // Unsorted on purpose: a loaded list keeps the stream order.
    entity->GetSpellLinks() = {{40, 7, 501}, {41, 3, 502}};
    CBaseMemoryStreamOutput out;
    entity->Save(out, 2, nullptr);
    // A save-game record adds the id after the version byte. Then come the counted abilities, the
    // counted spell links, the entity's own events and the counted aspects. An event list is a
    // byte 1, a U16 count, and a U32 step plus a U8 per event. The aspect at the end reads: type
    // 8, version 1, one event at step 5 with 2, value 9.
    const std::string expected = FmtBlobWriter()
                                     .U32(15)
                                     .U32(0)
                                     .U8(2)
                                     .U32(1)
                                     .U16(1)
                                     .U16(83)
                                     .U8(1)
                                     .U8(1)
                                     .U16(0)
                                     .U16(2)
                                     .U32(40)
                                     .U32(7)
                                     .U32(501)
                                     .U32(41)
                                     .U32(3)
                                     .U32(502)
                                     .U8(1)
                                     .U16(1)
                                     .U32(0xFFFFFFFF)
                                     .U8(4)
                                     .U16(1)
                                     .U16(8)
                                     .U8(1)
                                     .U8(1)
                                     .U16(1)
                                     .U32(5)
                                     .U8(2)
                                     .U32(9)
                                     .Data();
    ASSERT_EQ(Bytes(out), expected);

    // Clearing leaves no events behind and frees id 1. The loaded entity needs that id, since in
    // this mode it takes the stored one instead of a fresh one.
    game.Admin().Clear();
    EXPECT_EQ(EventCount(game.Clock()), 0u);
    CGdEntity* loaded = Read(game, expected, 2);
    EXPECT_EQ(loaded->GetRef(), CGdEntityRef(15, 0, 1));
    // Loading a save-game record also registers the entity; the test makes no AddEntity call of
    // its own.
    EXPECT_EQ(game.Admin().GetEntity(1), loaded);
    EXPECT_EQ(loaded->GetSpellLinks(), (std::vector<CGdEntity::SSpellLink>{{40, 7, 501}, {41, 3, 502}}));
    EXPECT_TRUE(loaded->HasAbility(83));
    EXPECT_EQ(loaded->GetAspect(CGdAspect::TYPE_HEALTH)->GetOwnerRef(), loaded->GetRef());
    // Saving once more and comparing bytes also proves that the events were put back into the
    // clock, because they are part of the record.
    CBaseMemoryStreamOutput again;
    loaded->Save(again, 2, nullptr);
    EXPECT_EQ(Bytes(again), expected);
}

TEST(GdEntity, RecordVersions) {
    struct Case {
        // 1 reads a map record; 2 and 3 both read a save-game record, as their error texts show.
        int mode;
        std::string record;
        std::string error;  // empty: loads
    };
    // Map records load in versions 1 and 2. Version 1 has a U32 aspect count where version 2 has a
    // U16, so the second case reads count 1, type 6, value 5. Save-game records accept version 2
    // alone of those tried here. The last two cases pass the entity's version check and fail
    // inside an aspect or ability, after part of the entity has been read.
    const std::vector<Case> cases = {
        {1, FmtBlobWriter().U32(3).U32(0).U8(1).U32(0).Data(), ""},
        {1, FmtBlobWriter().U32(3).U32(0).U8(1).U32(1).U16(6).U32(5).Data(), ""},
        {1, FmtBlobWriter().U32(3).U32(0).U8(3).U16(0).Data(),
         "CGdEntity::CGdEntity: mapfile: wrong file version! (Version: 3)\n"},
        {1, FmtBlobWriter().U32(3).U32(0).U8(0).Data(),
         "CGdEntity::CGdEntity: mapfile: wrong file version! (Version: 0)\n"},
        {2, FmtBlobWriter().U32(3).U32(0).U8(1).Data(),
         "CGdEntity::CGdEntity: savegame: wrong file version! (Version: 1)\n"},
        {3, FmtBlobWriter().U32(3).U32(0).U8(3).Data(),
         "CGdEntity::CGdEntity: savegame: wrong file version! (Version: 3)\n"},
        // An aspect whose save-game base part has another version.
        {2, FmtBlobWriter().U32(3).U32(0).U8(2).U32(9).U16(0).U16(0).U8(1).U16(0).U16(1).U16(8).U8(2).Data(),
         "CGdAspect::CGdAspect: save, unhandled version! (Version: 2 / Current: 1\n"},
        {2, FmtBlobWriter().U32(3).U32(0).U8(2).U32(9).U16(1).U16(83).U8(7).Data(),
         "CGdAbilityBase::CGdAbilityBase: save, unhandled version! (Version: 7 / Current: 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A new game per case restarts the ids, so a record that loads must get id 1.
        TestGameData game;
        CBaseMemoryStreamInput in = Input(c.record);
        if (c.error.empty()) {
            CGdEntity* entity = game.entities.CreateFromStream(in, c.mode, nullptr, false);
            EXPECT_TRUE(in.IsEof());
            EXPECT_EQ(entity->GetID(), 1u);
            continue;
        }
        try {
            game.entities.CreateFromStream(in, c.mode, nullptr, false);
            // Reached only when nothing was thrown; it records the failure without throwing, so
            // the handler below does not see it.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
        // A failed load must leave nothing half built: no entity registered in the record's
        // category and no event in the clock.
        EXPECT_TRUE(game.Admin().IsCategoryEmpty(CGdEntity::CATEGORY_OBJECT));
        EXPECT_EQ(EventCount(game.Clock()), 0u);
    }
}

TEST(GdEntity, AspectIndexHoldsTheFirstOfEachType) {
    TestGameData game;
    TestEntity entity(CGdEntity::CATEGORY_FIGURE);
    auto* first = new TestAspect(entity, CGdAspect::TYPE_MANA, 1);
    auto* second = new TestAspect(entity, CGdAspect::TYPE_MANA, 2);
    EXPECT_EQ(entity.GetAspect(CGdAspect::TYPE_MANA), first);
    // Deletes the indexed first aspect and empties the index slot. The second one is not moved up:
    // it stays in the list but can no longer be found by type.
    entity.RemoveAspect(CGdAspect::TYPE_MANA);
    EXPECT_FALSE(entity.HasAspect(CGdAspect::TYPE_MANA));
    EXPECT_EQ(entity.GetAspects(), (std::vector<CGdAspect*>{second}));
    entity.RemoveAspect(CGdAspect::TYPE_MANA);  // nothing indexed: nothing deleted
    EXPECT_EQ(entity.GetAspects().size(), 1u);
}

TEST(GdEntity, CombatAspectIsAnnouncedBeforeItCanBeFound) {
    TestLog log;
    // Log and listener are declared before the entity because its destruction calls the listener
    // once more.
    RecordingListener listener(log);
    TestGameData game;
    TestEntity entity(CGdEntity::CATEGORY_FIGURE);
    entity.AddListener(&listener, "RecordingListener");
    new TestAspect(entity, CGdAspect::TYPE_HEALTH);
    new TestAspect(entity, CGdAspect::TYPE_COMBAT);
    // The callback comes while the aspect is still being added, so a listener that looks it up by
    // type gets nothing yet. The health aspect added first causes no entry.
    EXPECT_EQ(log, (TestLog{"combat added, found: 0"}));
    EXPECT_TRUE(entity.HasAspect(CGdAspect::TYPE_COMBAT));
}

TEST(GdEntity, AbilitiesInRegistrationOrder) {
    TestGameData game;
    TestEntity entity(CGdEntity::CATEGORY_FIGURE);
    auto* a = new TestAbility(entity, 42);
    auto* b = new TestAbility(entity, 50);
    auto* c = new TestAbility(entity, 42);
    EXPECT_EQ(entity.GetAbility(42), a);
    // Deletes the first match only. Unlike the aspect index, the lookup then finds the next
    // ability of the same type, here c.
    entity.DeleteAbility(42);
    EXPECT_EQ(entity.GetAbilities(), (std::vector<CGdAbilityBase*>{b, c}));
    EXPECT_EQ(entity.GetAbility(42), c);
    EXPECT_FALSE(entity.HasAbility(7));
}

TEST(GdEntity, SpellLinksGoBeforeLinksOfEqualOrHigherOrder) {
    TestGameData game;
    // Maps a spell type to its order; AddSpellLink takes the order from here and stores it in the
    // link.
    game.services.orders = {{100, 5}, {200, 3}, {300, 5}};
    TestEntity entity(CGdEntity::CATEGORY_FIGURE);
    entity.AddSpellLink(11, 100);
    entity.AddSpellLink(12, 200);
    // Type 300 has order 5, so the new link goes in front of the first link whose order is at
    // least 5. That is link 11, which gives 12, 13, 11: among equal orders the newest comes first.
    entity.AddSpellLink(13, 300);
    EXPECT_EQ(entity.GetSpellLinks(),
              (std::vector<CGdEntity::SSpellLink>{{12, 3, 200}, {13, 5, 300}, {11, 5, 100}}));
    entity.RemoveSpellLink(13);
    // Removing an id that has no link changes nothing.
    entity.RemoveSpellLink(99);
    EXPECT_EQ(entity.GetSpellLinks(), (std::vector<CGdEntity::SSpellLink>{{12, 3, 200}, {11, 5, 100}}));
}

TEST(GdEntity, SpellLinkQueriesLookAtRegisteredSpells) {
    TestGameData game;
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* live = NewEntity(CGdEntity::CATEGORY_SPELL);
    // Lets the test spell find its target and drop its link when it is ended.
    live->spellTarget = target->GetID();
    // A link holds spell id, order and spell type. The ids 77 and 78 belong to no registered
    // spell, while the live spell has id 2.
    target->GetSpellLinks() = {{77, 0, 85}, {live->GetID(), 0, 85}, {78, 0, 449}};
    EXPECT_TRUE(target->HasSpellLink(85));
    // The first link of type 85 points to the unregistered 77, so the search skips it and answers
    // with the second.
    EXPECT_EQ(target->FindSpellLink(85), live->GetID());
    EXPECT_FALSE(target->HasSpellLink(449));  // its spell is not registered
    EXPECT_EQ(target->FindSpellLink(449), 0u);
    // A registered spell is not enough here; it must also be active.
    EXPECT_FALSE(target->HasActiveSpellLink());
    live->active = true;
    EXPECT_TRUE(target->HasActiveSpellLink());

    std::vector<uint32_t> ids{5};
    EXPECT_TRUE(target->CollectSpellLinks(1234, ids));  // nothing matched, but the array held a value
    EXPECT_TRUE(target->CollectSpellLinks(85, ids));
    // Collecting appends to what the array holds and does not ask whether the spell is registered,
    // so 77 is included, unlike in the queries above.
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 77, live->GetID()}));
    std::vector<uint32_t> none;
    EXPECT_FALSE(target->CollectSpellLinks(1234, none));

    // The only link of this type leads to the unregistered spell 78, so no end call is made.
    target->EndSpellLinks(449);
    EXPECT_TRUE(game.services.log.empty());
    target->EndSpellLinks(85);
    EXPECT_EQ(game.services.log, (TestLog{"end " + std::to_string(live->GetID())}));
    // Just the live spell's link is gone; those to 77 and 78 remain.
    EXPECT_EQ(target->GetSpellLinks().size(), 2u);
}

TEST(GdEntity, DestructionOrder) {
    TestLog log;
    RecordingListener listener(log);
    AdminLog adminLog(log);
    TestGameData game;
    game.Admin().AddListener(&adminLog, "AdminLog");
    TestEntity* entity = NewEntity(CGdEntity::CATEGORY_FIGURE);
    entity->AddListener(&listener, "RecordingListener");
    auto* aspect = new TestAspect(*entity, CGdAspect::TYPE_HEALTH);
    new TestAbility(*entity, 3);
    // One event on the entity and one on its aspect, so that both owners have to clean up after
    // themselves.
    game.Clock().TriggerAddEveryStep(entity, 1);
    game.Clock().TriggerAddAtStep(aspect, 9, 1);
    TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    spell->spellTarget = entity->GetID();
    // The second link leads to no registered spell and must be passed over without an end call.
    entity->GetSpellLinks() = {{spell->GetID(), 0, 10}, {999, 0, 11}};

    delete entity;
    // The entity's listeners are told first, while the aspect is still attached; the
    // administration's listeners follow.
    EXPECT_EQ(log, (TestLog{"destroyed with 1 aspects", "admin destroy 1"}));
    EXPECT_EQ(game.services.log, (TestLog{"end 2"}));
    EXPECT_EQ(EventCount(game.Clock()), 0u);
    EXPECT_EQ(game.Admin().GetEntity(1), nullptr);
}

TEST(GdEntity, SpellsEndAfterTheDyingEntityLeftTheAdministration) {
    TestGameData game;
    // Writes into the log of the test services, so the administration's entry and the end calls
    // form one sequence.
    AdminLog adminLog(game.services.log);
    game.Admin().AddListener(&adminLog, "AdminLog");
    TestEntity* entity = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    spell->spellTarget = entity->GetID();
    entity->GetSpellLinks() = {{spell->GetID(), 0, 10}, {spell->GetID(), 0, 11}};
    delete entity;
    // The listener is declared after the game data and dies before it. Without this call the
    // administration would keep a pointer to a destroyed listener when it is torn down.
    game.Admin().RemoveListener(&adminLog);
    // Both links still end, though the spell can no longer reach its target to drop them.
    EXPECT_EQ(game.services.log, (TestLog{"admin destroy 1", "end 2", "end 2"}));
}

// The ids are 1 for the entity, 2 for the spell that keeps its link and 3 for the one that drops
// it. Three links must give exactly three end calls in list order. Waiting for the list to become
// empty would never finish with spell 2.
TEST(GdEntity, DestructionEndsASpellThatKeepsItsLinkOnlyOnce) {
    TestGameData game;
    TestEntity* entity = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* stubborn = NewEntity(CGdEntity::CATEGORY_SPELL);
    stubborn->endRemovesLink = false;
    TestEntity* polite = NewEntity(CGdEntity::CATEGORY_SPELL);
    polite->spellTarget = entity->GetID();
    entity->GetSpellLinks() = {{stubborn->GetID(), 0, 1}, {polite->GetID(), 0, 1}, {stubborn->GetID(), 0, 2}};
    delete entity;
    EXPECT_EQ(game.services.log, (TestLog{"end 2", "end 3", "end 2"}));
}

TEST(GdEntity, IsAttackableBy) {
    struct Case {
        const char* name;
        uint32_t attackerCategory;  // 0: no attacker
        uint8_t attackerTeam;
        bool targetAlive;
        bool attackable;  // has the attackable aspect
        bool hasAbility95;
        uint32_t spellType;  // a registered spell link of this type; 0: none
        bool expected;
    };
    // A building passes even against a dead target without the attackable aspect. With a figure or
    // no attacker, a dead target, a missing aspect, ability 95 or a spell of type 85 rules the
    // attack out. Type 449 hides the target from team 1 and from a missing attacker, but not from
    // teams 2 and 3.
    const std::vector<Case> cases = {
        {"no attacker, plain target", 0, 0, true, true, false, 0, true},
        {"no attacker, dead target", 0, 0, false, true, false, 0, false},
        {"no attacker, not attackable", 0, 0, true, false, false, 0, false},
        {"no attacker, ability 95", 0, 0, true, true, true, 0, false},
        {"no attacker, spell 85", 0, 0, true, true, false, 85, false},
        {"no attacker, invisible", 0, 0, true, true, false, 449, false},
        {"building attacks a dead target", CGdEntity::CATEGORY_BUILDING, 0, false, false, false, 0, true},
        {"team 1 figure, invisible target", CGdEntity::CATEGORY_FIGURE, 1, true, true, false, 449, false},
        {"team 2 figure, invisible target", CGdEntity::CATEGORY_FIGURE, 2, true, true, false, 449, true},
        {"team 3 figure, invisible target", CGdEntity::CATEGORY_FIGURE, 3, true, true, false, 449, true},
        {"team 3 figure, spell 85", CGdEntity::CATEGORY_FIGURE, 3, true, true, false, 85, false},
        {"team 3 figure, dead target", CGdEntity::CATEGORY_FIGURE, 3, false, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGameData game;
        TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
        target->alive = c.targetAlive;
        if (c.attackable) new TestAspect(*target, CGdAspect::TYPE_ATTACKABLE);
        if (c.hasAbility95) new TestAbility(*target, 95);
        if (c.spellType != 0) {
            TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
            // The link must name a registered spell, since links to unknown ids do not count in
            // the spell queries.
            target->GetSpellLinks().push_back({spell->GetID(), 0, c.spellType});
        }
        // Stays null for category 0, which is the case without an attacker. Declared after the
        // game data, it is also released before it.
        std::unique_ptr<TestEntity> attacker;
        if (c.attackerCategory != 0) {
            attacker = std::make_unique<TestEntity>(c.attackerCategory);
            attacker->team = c.attackerTeam;
        }
        EXPECT_EQ(target->IsAttackableBy(attacker.get()), c.expected);
    }
}

TEST(GdEntity, NoAttackIsPossibleBetweenUnidentifiedEntities) {
    TestGameData game;
    TestEntity target(CGdEntity::CATEGORY_FIGURE);
    // Only the part after category and sub-category, which the constructor receives as arguments:
    // map version 1 and a U32 aspect count of 0.
    CBaseMemoryStreamInput in = Input(FmtBlobWriter().U8(1).U32(0).Data());
    // Category 0 stands for no entity, and the refusal must hold with such an entity on either
    // side.
    TestEntity nameless(0, 0, in, 1, nullptr);
    EXPECT_FALSE(target.IsAttackableBy(&nameless));
    EXPECT_FALSE(nameless.IsAttackableBy(&target));
}

TEST(GdEntity, IsImmuneTo) {
    using Effects = std::vector<CGdEntity::SEffect>;
    struct Case {
        std::vector<int32_t> abilities;
        uint32_t mode;
        Effects effects;
        bool expected;
    };
    // In mode 2 ability 86 decides without any effects. In mode 1 an ability answers for the first
    // value of an effect: 85 and 442 for 2, 83 for 4, 84 for 5, 82 for 7. One covered effect is
    // enough, so {82} is immune to the list 4, 2, 7, whereas {83} is not immune to 5 and 7.
    const std::vector<Case> cases = {
        {{86}, 2, {}, true},
        {{86}, 1, {}, false},
        {{}, 2, {}, false},
        {{85, 83, 84, 82, 442}, 1, {{3, 0}}, false},
        {{85}, 1, {{2, 0}}, true},
        {{442}, 1, {{2, 0}}, true},
        {{83}, 1, {{4, 0}}, true},
        {{84}, 1, {{5, 0}}, true},
        {{82}, 1, {{7, 0}}, true},
        {{82}, 1, {{4, 0}, {2, 0}, {7, 9}}, true},
        {{83}, 1, {{5, 0}, {7, 0}}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        TestGameData game;
        TestEntity entity(CGdEntity::CATEGORY_FIGURE);
        for (int32_t type : cases[i].abilities) new TestAbility(entity, type);
        EXPECT_EQ(entity.IsImmuneTo(cases[i].mode, cases[i].effects), cases[i].expected);
    }
}

TEST(GdEntity, DumpAndChecksum) {
    TestGameData game;
    TestEntity entity(CGdEntity::CATEGORY_FIGURE, 2);
    // A negative type shows the two forms apart: the checksum is fed the 16-bit value 0xFFFD, the
    // dump prints -3.
    new TestAbility(entity, -3);
    new TestAspect(entity, CGdAspect::TYPE_HEALTH, 1234);
    entity.GetSpellLinks() = {{40, 3, 501}};
    // Type, then the owner's category, sub-category and id. The aspect's value 1234 is not fed, so
    // it cannot change the entity's checksum.
    const std::string aspectFeed = FmtBlobWriter().U16(8).U32(1).U32(2).U32(1).Data();
    const std::string abilityFeed = FmtBlobWriter().U16(0xFFFD).U32(1).U32(2).U32(1).Data();
    const std::string feed = FmtBlobWriter()
                                 .U32(1)
                                 .U32(2)
                                 .U32(1)
                                 .U32(1)
                                 .Bytes(abilityFeed)
                                 .U32(1)
                                 .Bytes(aspectFeed)
                                 .U32(1)
                                 .U32(40)
                                 .U32(3)
                                 .U32(501)
                                 .Data();
    CBaseChecksum32 crc;
    entity.Crc(crc);
    EXPECT_EQ(crc.GetRegister(), Crc(feed));

    CBaseStringTextOutput out;
    entity.DebugDump(out);
    EXPECT_EQ(out.GetText(),
              "# Entity #\n"
              "Crc: " +
                  std::to_string(Crc(feed)) +
                  "\n"
                  "ID: 1\n"
                  "Category/SubCategory: 1, 2\n"
                  "vAbility size: 1\n"
                  "# CGdAbilityBase #\n"
                  " Type: -3\n"
                  " Owner (ID, Category): 1, 1\n"
                  "# \\CGdAbilityBase #\n"
                  "vAspect size: 1\n"
                  "# CGdAspect #\n"
                  "Crc: " +
                  std::to_string(Crc(aspectFeed)) +
                  "\n"
                  "Type: 8\n"
                  "Owner (Type, Category, SubCategory): 1, 1, 2\n"
                  "# \\CGdAspect #\n"
                  "vSpell size: 1\n"
                  "vSpell[0]: 40/3/501\n"
                  "# \\Entity #\n");
}

TEST(GdEntity, AspectBaseRecordAndEvents) {
    TestGameData game;
    TestEntity entity(CGdEntity::CATEGORY_FIGURE);
    auto* aspect = new TestAspect(entity, CGdAspect::TYPE_ROAM, 3);
    EXPECT_EQ(aspect->GetTriggerKind(), CGdTriggerBase::TRIGGER_ASPECT);
    CBaseMemoryStreamOutput map;
    aspect->Save(map, 1, nullptr);
    // A map keeps just type and value; the save-game form below puts the version byte and the
    // event list, here empty, between them.
    EXPECT_EQ(Bytes(map), FmtBlobWriter().U16(25).U32(3).Data());
    CBaseMemoryStreamOutput save;
    aspect->Save(save, 2, nullptr);
    EXPECT_EQ(Bytes(save), FmtBlobWriter().U16(25).U8(1).U8(1).U16(0).U32(3).Data());

    game.Clock().TriggerAddEveryStep(aspect, 1);
    game.Clock().TriggerAddAtStep(aspect, 4, 2);
    // Must withdraw both kinds of event and take the aspect off the entity's list, or clock and
    // entity would keep pointers to freed memory.
    delete aspect;
    EXPECT_EQ(EventCount(game.Clock()), 0u);
    EXPECT_TRUE(entity.GetAspects().empty());
}

TEST(GdEntity, IteratorWalksASnapshot) {
    TestGameData game;
    TestEntity* a = NewEntity(CGdEntity::CATEGORY_FIGURE);
    NewEntity(CGdEntity::CATEGORY_BUILDING);
    TestEntity* c = NewEntity(CGdEntity::CATEGORY_FIGURE);
    CGdEntityIterator it(CGdEntity::CATEGORY_FIGURE);
    // Created after the iterator, so it must not turn up in the walk below.
    NewEntity(CGdEntity::CATEGORY_FIGURE);
    EXPECT_EQ(it.Next(), a);
    EXPECT_EQ(it.Next(), c);
    EXPECT_EQ(it.Next(), nullptr);
    // Takes a new snapshot, here of another category, and starts from its beginning.
    it.Reset(CGdEntity::CATEGORY_BUILDING);
    EXPECT_EQ(it.Next()->GetID(), 2u);
    EXPECT_EQ(it.Next(), nullptr);
    CGdEntityIterator empty(CGdEntity::CATEGORY_WATER);
    EXPECT_EQ(empty.Next(), nullptr);
}
