/*
 * Exercises the casting functions for spells: the check of a target, the cast, the charge to the
 * caster, and the question whether an entity can use spells. The fixture installs services that
 * answer from maps filled by each test, and registers a creator that writes a text line instead of
 * building a real spell. Spell books and the link listener write to the same log, so one
 * comparison shows what happened and in which order. Entities must be in the administration before
 * a cast, because casts name their caster by id. The log has to be cleared between the steps of a
 * test, or earlier lines count again.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectSpellMemory.h"
#include "GdFactoryTestKit.h"
#include "GdPlayerBase.h"
#include "GdPlayerTestKit.h"
#include "GdSpellCasting.h"

namespace {
TestLog g_Cast;

// Spell records (stacking kind, mana cost 3, recast 7 in milliseconds at power 1), spell powers, figure
// tasks.
class CastServices : public TestServices {
public:
    // A spell missing from the map has kind 0, so a test lists only the spells whose stacking
    // matters to it.
    uint32_t SpellGetStackingKind(uint32_t spellId) const override {
        const auto it = stacking.find(spellId);
        return it == stacking.end() ? 0 : it->second;
    }
    // The cost is the same for every spell and power. The recast grows with the power: 1000 ms at
    // power 1 are 10 steps, 2000 ms at power 2 are 20. Spell 0 has no recast.
    float SpellGetParameterValue(uint32_t spellId, uint8_t kind, float power, uint16_t) const override {
        if (kind == 3) return cost;
        return kind == 7 && spellId != 0 ? 1000.0f * power : 0.0f;  // 10 steps at power 1
    }
    // Looked up by the id of the spell entity, not by the spell id. An entity without an entry has
    // power 0.
    float GetPower(const CGdEntity& spell) const override {
        const auto it = powers.find(spell.GetID());
        return it == powers.end() ? 0.0f : it->second;
    }
    uint32_t GetFigureTask(const CGdEntity& figure) const override {
        const auto it = tasks.find(figure.GetID());
        return it == tasks.end() ? 0 : it->second;
    }
    std::map<uint32_t, uint32_t> stacking;
    std::map<uint32_t, float> powers;
    std::map<uint32_t, uint32_t> tasks;
    float cost = 0.0f;
};

// A figure whose owner is chosen by the test; the owner id decides which player's cheat and spell
// book a cast touches.
class Caster : public TestEntity {
public:
    explicit Caster(uint32_t owner) : TestEntity(CGdEntity::CATEGORY_FIGURE), ownerId(owner) {}
    uint32_t GetOwnerID() const override { return ownerId; }
    uint32_t ownerId;
};

// Writes a log line in place of storing the recast, so a test sees the position, the spell and the
// end step that the charge passed on.
class SpellBook : public TestRPGData {
public:
    explicit SpellBook(CBaseStreamInput& in) : TestRPGData(in) {}
    void SetAvatarSpell(uint32_t spellId, uint32_t end) override {
        g_Cast.push_back("book avatar " + std::to_string(spellId) + " " + std::to_string(end));
    }
    void SetHeroSpell(uint16_t position, uint32_t spellId, uint32_t end) override {
        g_Cast.push_back("book hero " + std::to_string(position) + " " + std::to_string(spellId) + " " +
                         std::to_string(end));
    }
};

// While this reader is set, RPG data read from a stream is a SpellBook, which is how the players
// of these tests come to log their entries.
class SpellBookReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        return std::make_unique<SpellBook>(in);
    }
};

// The log line holds all that a cast hands to the factory, apart from the last argument. The power
// is cut to a whole number, so casts that are checked through the log should use whole powers.
CGdEntity* CreateSpell(uint32_t source, uint8_t team, float power, const CGdTarget& target, uint32_t spellId,
                       uint32_t) {
    g_Cast.push_back("cast " + std::to_string(spellId) + " by " + std::to_string(source) + "/" +
                     std::to_string(team) + " power " + std::to_string(int(power)) + " at " +
                     std::to_string(target.Ref.ID));
    return new TestEntity(CGdEntity::CATEGORY_SPELL);
}

// Registration takes a creator and a reader together; no test here loads a spell, so this one
// yields nothing.
CGdEntity* ReadSpell(CBaseStreamInput&, int, CGdListenerLoadSaveLoad*, uint32_t) {
    return nullptr;
}

// An ability that names a fixed list of targets, whatever the spell and the original target are.
class Salvo : public TestAbility {
public:
    Salvo(CGdEntity& owner, std::vector<CGdEntity*> targets)
        : TestAbility(owner, 60), m_Targets(std::move(targets)) {}
    bool IsSalvoSpells() const override { return true; }
    void CollectSalvoTargets(uint32_t, CGdEntity*,
                             std::vector<std::pair<CGdEntity*, uint32_t>>& out) const override {
        // Dead entities are handed over as well, so leaving them out is up to the casting code
        // that receives the list.
        for (CGdEntity* target : m_Targets) out.emplace_back(target, 0);
    }

private:
    std::vector<CGdEntity*> m_Targets;
};

// Makes a link between caster and target visible when no spell entity is created for it.
struct LinkListener : CGdIdAdministrationListener {
    void OnSpellEffectLink(CGdEntity* source, CGdEntity* target, uint32_t spellId) override {
        g_Cast.push_back("link " + std::to_string(source->GetID()) + " " + std::to_string(target->GetID()) +
                         " " + std::to_string(spellId));
    }
};

// The constructor body runs after the members exist, so the addresses given to the global setters
// are valid by then. Create it first in a test, since the helpers for entities and players rely on
// what it installs.
struct SpellCastingFixture {
    SpellCastingFixture() {
        g_Cast.clear();
        IGdResMain::Set(&services);
        IGdSpellEntities::Set(&services);
        IGdEntityClasses::Set(&services);
        IGdRPGDataReader::Set(&reader);
        // Spells are registered by their cast class. 2 is the ordinary spell of these tests; 38,
        // 76 and 390 are the ones that may be cast without being memorised.
        for (uint32_t id : {2u, 38u, 76u, 390u})
            registrations.Spell(CGdSpellFactory::CastClass(id), &CreateSpell, &ReadSpell);
        // Expected end steps count from here: a delay of 20 steps ends at 520.
        game.Clock().SetStep(500);
    }
    ~SpellCastingFixture() {
        // Entities go first, while the services, registrations and reader they may still use are
        // alive; the members are destroyed only after this body.
        game.Admin().Clear();
        IGdRPGDataReader::Set(nullptr);
    }

    // Builds the player by writing a record and reading it back through the entity factory. The id
    // follows from the type, 900 for type 0, so a second player of the same type in one test would
    // share its id.
    CGdPlayerBase* NewPlayer(uint8_t type) {
        TestPlayerRecord record;
        record.id = 900 + type;
        record.type = type;
        auto in = InputOf(record.Write());
        return static_cast<CGdPlayerBase*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
    }
    Caster* NewCaster(uint32_t owner = 0) {
        auto* caster = new Caster(owner);
        // The team appears as "/3" in the expected cast lines.
        caster->team = 3;
        game.Admin().AddEntity(caster);
        return caster;
    }

    FactoryGameData game;
    ScopedRegistrations registrations;
    CastServices services;
    SpellBookReader reader;
};

// Sets only the reference and leaves the rest of the target at its defaults; null gives a default
// target.
CGdTarget At(const CGdEntity* entity) {
    CGdTarget target;
    if (entity) target.Ref = entity->GetRef();
    return target;
}
}  // namespace

TEST(GdSpellCasting, StackingKindsDecideOverTheSpellsOnTheTarget) {
    SpellCastingFixture f;
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* weak = NewEntity(CGdEntity::CATEGORY_SPELL);
    f.services.powers[weak->GetID()] = 2.0f;
    // The first argument is the id of the spell entity, the second the spell id. One entity of
    // power 2 thus stands for both 11 and 13.
    target->AddSpellLink(weak->GetID(), 11);
    target->AddSpellLink(weak->GetID(), 13);
    target->AddSpellLink(777, 12);  // its spell is gone
    f.services.stacking = {{10, 1}, {11, 1}, {12, 1}, {13, 3}, {14, 2}, {15, 4}, {16, 3}};
    CGdTarget missing;
    missing.Ref = CGdEntityRef(CGdEntity::CATEGORY_FIGURE, 0, 4242);
    const CGdTarget world(CMatVector2{1.0f, 2.0f});

    // Kind 1 compares powers: against the linked power 2, spell 11 gets 1 at power 1.5 and 2 at
    // power 2, so equal strength is enough. Kind 3 gives 4 as soon as the spell is there. Both
    // give 2 on a figure without the spell and 4 on a figure that does not exist. Spell 12, whose
    // link leads to no entity, gets 0.
    const struct {
        uint32_t spell;
        float power;
        CGdTarget target;
        uint32_t expected;
    } cases[] = {
        {11, 1.0f, world, 0},      {14, 1.0f, At(target), 3}, {15, 1.0f, At(target), 0},
        {1, 1.0f, At(target), 0},  {10, 1.0f, missing, 4},    {16, 1.0f, missing, 4},
        {10, 1.0f, At(target), 2}, {16, 1.0f, At(target), 2}, {12, 1.0f, At(target), 0},
        {13, 1.0f, At(target), 4}, {11, 1.5f, At(target), 1}, {11, 2.0f, At(target), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpellTargetTest(c.spell, c.power, c.target), c.expected) << c.spell << " " << c.power;
        // Only the results 1 (a stronger one is there) and 4 forbid the cast; 0, 2 and 3 allow it.
        EXPECT_EQ(CanCastSpellAtTarget(c.spell, c.power, c.target), c.expected != 1 && c.expected != 4);
    }
}

TEST(GdSpellCasting, CastingFromMemoryChargesTheCaster) {
    SpellCastingFixture f;
    Caster* caster = f.NewCaster();
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // Aspects receive their owner in the constructor, so creating them is enough to equip the
    // caster.
    auto* memory = new CGdAspectSpellMemory(*caster, {{2, 1.0f}, {5, 1.0f}});
    auto* mana = new CGdAspectMana(*caster, 50.0f, 0.0f, 0.0f);
    mana->ModifyCurrent(50.0f);
    f.services.cost = 30.0f;

    // The last argument asks for the charge: 50 mana less the cost of 30 leaves 20.
    CastSpellAtTarget(caster->GetID(), 2, 3.0f, At(target), 1);
    EXPECT_EQ(g_Cast, TestLog{"cast 2 by " + std::to_string(caster->GetID()) + "/3 power 3 at " +
                              std::to_string(target->GetID())});
    EXPECT_EQ(mana->GetCurrent(), 20.0f);
    // Its own recast (10 steps at power 1) and the 20-step delay of every memorised spell.
    EXPECT_EQ(memory->GetSpells().at(2).EndStep, 520u);
    EXPECT_EQ(memory->GetSpells().at(5).EndStep, 520u);

    // Short of mana: no spell, the recasts have started all the same.
    g_Cast.clear();
    // Step 600 lies past the recasts that ended at 520, so only the mana, 20 against a cost of 30,
    // can stop this cast.
    f.game.Clock().SetStep(600);
    CastSpellAtTarget(caster->GetID(), 2, 1.0f, At(target), 1);
    EXPECT_TRUE(g_Cast.empty());
    EXPECT_EQ(mana->GetCurrent(), 20.0f);
    EXPECT_EQ(memory->GetSpells().at(5).EndStep, 620u);

    // Unmemorised spells are not cast, but for three that need no entry; without charging nothing is asked.
    f.services.cost = 0.0f;
    CastSpellAtTarget(caster->GetID(), 7, 1.0f, At(target), 1);
    EXPECT_TRUE(g_Cast.empty());
    for (uint32_t spell : {38u, 76u, 390u}) {
        g_Cast.clear();
        CastSpellAtTarget(caster->GetID(), spell, 1.0f, At(target), 1);
        EXPECT_EQ(g_Cast.size(), 1u) << spell;
    }
    // Without a spell memory a charged cast is refused, while the same cast with 0 as last
    // argument goes through.
    TestEntity* bare = NewEntity(CGdEntity::CATEGORY_FIGURE);
    g_Cast.clear();
    CastSpellAtTarget(bare->GetID(), 2, 1.0f, At(target), 1);
    EXPECT_TRUE(g_Cast.empty());
    CastSpellAtTarget(bare->GetID(), 2, 1.0f, At(target), 0);
    EXPECT_EQ(g_Cast.size(), 1u);
    g_Cast.clear();
    CastSpellAtTarget(4242, 2, 1.0f, At(target), 0);  // no caster
    EXPECT_TRUE(g_Cast.empty());

    // A charge alone takes the mana without asking whether there is enough.
    f.services.cost = 100.0f;
    f.game.Clock().SetStep(700);
    ChargeSpellCast(caster->GetID(), 5, 1.0f);
    // A cost of 100 against 20 mana stops at 0 and does not go negative.
    EXPECT_EQ(mana->GetCurrent(), 0.0f);
    EXPECT_EQ(memory->GetSpells().at(5).EndStep, 720u);
    EXPECT_TRUE(g_Cast.empty());
}

TEST(GdSpellCasting, StrongerSpellOnTheTargetTurnsItsHateOnTheCaster) {
    SpellCastingFixture f;
    LinkListener listener;
    // The listener is a local that dies before the fixture clears the administration, so it has to
    // be removed in this test.
    f.game.Admin().AddListener(&listener, "test");
    Caster* caster = f.NewCaster();
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    auto* hate = new CGdAspectHate(*target);
    TestEntity* strong = NewEntity(CGdEntity::CATEGORY_SPELL);
    // Power 5 on the target beats the cast at power 1, which under kind 1 is the result 1: the log
    // must hold the link and no cast line.
    f.services.powers[strong->GetID()] = 5.0f;
    f.services.stacking[2] = 1;
    target->AddSpellLink(strong->GetID(), 2);
    CastSpellAtTarget(caster->GetID(), 2, 1.0f, At(target), 0);
    EXPECT_EQ(g_Cast, TestLog{"link " + std::to_string(caster->GetID()) + " " +
                              std::to_string(target->GetID()) + " 2"});
    EXPECT_EQ(hate->GetHate(caster->GetRef()), 20.0f);
    EXPECT_EQ(hate->GetLastAttacker(), caster->GetRef());
    f.game.Admin().RemoveListener(&listener);

    // Kind 3 with the spell there: nothing at all.
    f.services.stacking[2] = 3;
    // Without this the 20 points from the first cast would still be there and hide what the second
    // one does.
    hate->ClearHate();
    g_Cast.clear();
    CastSpellAtTarget(caster->GetID(), 2, 1.0f, At(target), 0);
    EXPECT_TRUE(g_Cast.empty());
    EXPECT_FALSE(hate->HasHate());
}

TEST(GdSpellCasting, SalvoAbilitySpreadsTheCastOverLivingEntities) {
    SpellCastingFixture f;
    Caster* caster = f.NewCaster();
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* first = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* dead = NewEntity(CGdEntity::CATEGORY_FIGURE);
    dead->alive = false;
    TestEntity* second = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // The original target is not in this list and must get no cast: the collected targets replace
    // it.
    new Salvo(*caster, {first, dead, second});
    new Salvo(*caster, {target});  // only the first salvo ability collects
    CastSpellAtTarget(caster->GetID(), 2, 1.0f, At(target), 0);
    const std::string by = "cast 2 by " + std::to_string(caster->GetID()) + "/3 power 1 at ";
    EXPECT_EQ(g_Cast, (TestLog{by + std::to_string(first->GetID()), by + std::to_string(second->GetID())}));

    // Resurrection is never spread.
    g_Cast.clear();
    CastSpellAtTarget(caster->GetID(), 38, 1.0f, At(target), 0);
    EXPECT_EQ(g_Cast, TestLog{"cast 38 by " + std::to_string(caster->GetID()) + "/3 power 1 at " +
                              std::to_string(target->GetID())});
}

TEST(GdSpellCasting, ManaCheatAndTheSpellBooksOfHeroesAndAvatars) {
    SpellCastingFixture f;
    CGdPlayerBase* human = f.NewPlayer(0);
    CGdPlayerBase* computer = f.NewPlayer(CGdPlayerBase::kComputerPlayerType);
    ASSERT_TRUE(human && computer && human->GetRPGData());
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    f.services.cost = 10.0f;

    Caster* avatar = f.NewCaster(human->GetID());
    f.services.tasks[avatar->GetID()] = 3;
    auto* memory = new CGdAspectSpellMemory(*avatar, {{2, 1.0f}});
    auto* mana = new CGdAspectMana(*avatar, 40.0f, 0.0f, 0.0f);
    mana->ModifyCurrent(40.0f);
    // The cheat spares the mana and the recast, but the spell book is still written.
    human->SetManaCheat(1);
    CastSpellAtTarget(avatar->GetID(), 2, 2.0f, At(target), 1);
    EXPECT_EQ(mana->GetCurrent(), 40.0f);
    EXPECT_EQ(memory->GetSpells().at(2).EndStep, 0u);  // no recast under the cheat
    // The book entry comes before the cast line, so the charge is made before the spell is
    // created.
    ASSERT_EQ(g_Cast.size(), 2u);
    EXPECT_EQ(g_Cast[0], "book avatar 2 520");  // 20 steps at power 2
    human->SetManaCheat(0);

    g_Cast.clear();
    Caster* hero = f.NewCaster(human->GetID());
    f.services.tasks[hero->GetID()] = 2;
    // The 4 given here is the position that the book line repeats.
    new CGdAspectHeroFigure(*hero, 4);
    new CGdAspectSpellMemory(*hero, {{2, 1.0f}});
    ChargeSpellCast(hero->GetID(), 2, 1.0f);
    EXPECT_EQ(g_Cast, TestLog{"book hero 4 2 510"});

    // A computer player's hero keeps no book; nor does a unit.
    g_Cast.clear();
    Caster* computerHero = f.NewCaster(computer->GetID());
    f.services.tasks[computerHero->GetID()] = 2;
    new CGdAspectSpellMemory(*computerHero, {{2, 1.0f}});
    ChargeSpellCast(computerHero->GetID(), 2, 1.0f);
    Caster* unit = f.NewCaster(human->GetID());
    // Task 4 is neither the hero's 2 nor the avatar's 3, so the human owner's book stays
    // untouched.
    f.services.tasks[unit->GetID()] = 4;
    new CGdAspectSpellMemory(*unit, {{2, 1.0f}});
    ChargeSpellCast(unit->GetID(), 2, 1.0f);
    EXPECT_TRUE(g_Cast.empty());
}

TEST(GdSpellCasting, HeroesAvatarsAndSpellMemoriesCanUseSpells) {
    SpellCastingFixture f;
    // Tasks 2 and 3 suffice without any spell, but only in category 1; with category 2 the same
    // task 2 does not. One listed spell is enough in either category.
    const struct {
        uint32_t category;
        uint32_t task;
        bool withSpell;
        bool expected;
    } cases[] = {{1, 2, false, true}, {1, 3, false, true},  {1, 4, false, false},
                 {1, 1, true, true},  {2, 2, false, false}, {2, 0, true, true}};
    for (const auto& c : cases) {
        TestEntity* owner = NewEntity(c.category);
        f.services.tasks[owner->GetID()] = c.task;
        std::vector<CGdAspectSpellMemory::SListedSpell> spells;
        if (c.withSpell) spells.push_back({9, 1.0f});
        // A local aspect, destroyed at the end of each round while its owner still exists.
        CGdAspectSpellMemory memory(*owner, spells);
        EXPECT_EQ(memory.CanUseSpells(), c.expected) << c.category << " " << c.task;
    }
}
