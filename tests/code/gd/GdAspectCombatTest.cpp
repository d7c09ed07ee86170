/*
 * Drives the combat aspect on in-memory game data with the clock set to step 1000, so that wake
 * steps, state changes and stored bytes can be checked as exact values. Most tests build a figure,
 * attach an aspect, change it through setters or clock events, and compare the result with a
 * listener log, the clock's schedule or bytes written out by hand. The aspects share static state:
 * a live count, a TurnOffAll value and the CGdCombatValues singleton. The fixture resets the
 * singleton before and after each test, while tests that use TurnOffAll set it themselves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "FsFileSystem.h"
#include "GdAspectCombat.h"
#include "GdAspectFactory.h"
#include "GdAspectHate.h"
#include "GdCombatValues.h"
#include "GdFactoryTestKit.h"
#include "OsPath.h"
#include "TestTempDir.h"

namespace {
// Turns each callback into one word, so a test can compare both which notifications came and their
// order. An aspect that may still notify a recorder has to be destroyed before it, because the
// aspect's own destruction is reported too.
class Recorder : public CGdAspectCombatStateChangeListener {
public:
    void OnCombatStateIdle(CGdAspectCombat*) override { log.push_back("idle"); }
    void OnCombatStateAlert(CGdAspectCombat*) override { log.push_back("alert"); }
    void OnCombatStateFight(CGdAspectCombat*) override { log.push_back("fight"); }
    void OnCombatAspectDestroyed(CGdAspectCombat*) override { log.push_back("destroyed"); }
    TestLog log;
};

// A figure owner whose RTS unit record has the given flag byte.
class UnitFlags : public TestServices {
public:
    uint8_t GetRTSUnitFlags(const CGdEntity& figure) const override {
        // Buildings get 0 whatever flags holds, so pet bits on a building could not have come from
        // this lookup.
        return figure.GetCategory() == CGdEntity::CATEGORY_FIGURE ? flags : 0;
    }
    uint8_t flags = 0;
};

// Resets the shared combat values on both sides, so values loaded by one test cannot reach the
// next. The destructor body runs before the game member is destroyed. Step 1000 is the base for
// the absolute steps expected in the tests.
struct Fixture {
    Fixture() {
        CGdCombatValues::Get().Reset();
        game.Clock().SetStep(1000);
    }
    ~Fixture() { CGdCombatValues::Get().Reset(); }
    FactoryGameData game;
};

// Creates figures until one has an ID of at least the requested number, which relies on IDs
// growing with each new entity. The figures made on the way stay in the game. Callers must ask in
// ascending order: once the IDs have passed the number, the result is simply the next figure.
TestEntity* FigureWithId(uint32_t id) {
    TestEntity* figure = nullptr;
    while (!figure || figure->GetID() < id) figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    return figure;
}

// The steps at which the clock holds key 5 of `combat`.
std::vector<uint32_t> EvaluationSteps(const CGdTriggerManager& clock, const CGdAspectCombat& combat) {
    std::vector<uint32_t> steps;
    for (const auto& [step, events] : clock.GetSchedule()) {
        for (const auto& event : events) {
            // The key has to be compared as well as the trigger, since the same aspect also puts
            // its Leave event on the clock.
            if (event.trigger == &combat && event.key == CGdAspectCombat::kEvaluationKey)
                steps.push_back(step);
        }
    }
    return steps;
}

// An attack that counts as usable: it has a damage entry, and its second range value (9.5) is not
// below the first (2.0). Tests spoil one of these at a time.
CGtAttack SampleAttack() {
    CGtAttack attack;
    attack.SetFightDuration(1200);
    attack.SetWeaponType(3);
    attack.SetRange(0, 2.0f);
    attack.SetRange(1, 9.5f);
    attack.GetDamage().push_back({2, 4.0f, 6.0f});
    return attack;
}

// Lets the expected records embed the attack as its own Save writes it, so these tests do not
// depend on the attack's inner layout.
std::string AttackBytes(const CGtAttack& attack) {
    CBaseMemoryStreamOutput out;
    attack.Save(out);
    return Bytes(out);
}

// A save-game record of `version` after a bare base part (no events).
std::string Record(uint8_t version) {
    FmtBlobWriter w;
    // The base part is six bytes long (2 + 1 + 1 + 2) and its last field is the event count, here
    // zero. The version byte therefore sits at index 6, where a later test overwrites it.
    w.U16(5).U8(1).U8(1).U16(0);
    w.U8(version).I32(1).I32(0).U32(0).U32(0x10004).U32(8).I32(1).I32(1).I32(0).I32(1);
    // Later versions only add fields: version 2 the forced-attack value, version 3 the blocked
    // list and version 4 this TurnOffAll value. It sits in the middle of the record, so a reader
    // that misjudges the version would misread everything behind it.
    if (version >= 4) w.U32(3);
    w.F32(2.5f).U32(0).Bytes(AttackBytes(SampleAttack()));
    w.U32(1).U32(0).U32(40).F32(3.0f).F32(4.0f);  // BestCombat target
    w.U32(2).U32(0).U32(41).F32(5.0f).F32(6.0f);  // UserTarget
    if (version >= 2) w.I32(1);
    w.U32(2).U32(40).U32(990).U32(45).U32(995);  // sensed
    if (version >= 3) w.U32(1).U32(1).U32(0).U32(46).U32(998);
    return w.Data();
}
}  // namespace

// The first wake step is the current step + 1 + owner ID % 10. At step 1000, ID 7 gives 1001 + 7 =
// 1008, ID 10 gives 1001, and ID 17 shares 1008 with ID 7.
TEST(GdAspectCombat, NewAspectsWakeSpreadOverTenStepsThenEveryTen) {
    Fixture f;
    TestEntity* seven = FigureWithId(7);
    auto* a = new CGdAspectCombat(*seven);
    TestEntity* ten = FigureWithId(10);
    auto* b = new CGdAspectCombat(*ten);
    TestEntity* seventeen = FigureWithId(17);
    auto* c = new CGdAspectCombat(*seventeen);
    EXPECT_EQ(EvaluationSteps(f.game.Clock(), *a), std::vector<uint32_t>{1008});
    EXPECT_EQ(EvaluationSteps(f.game.Clock(), *b), std::vector<uint32_t>{1001});
    EXPECT_EQ(EvaluationSteps(f.game.Clock(), *c), std::vector<uint32_t>{1008});
    EXPECT_EQ(a->GetState(), CGdAspectCombat::STATE_IDLE);
    EXPECT_EQ(a->IsOn(), 1);
    EXPECT_EQ(a->GetTrigger(), 1);
    EXPECT_EQ(a->GetSwitchOffCount(), 0u);

    // Running the event re-arms it ten steps ahead (1001 + 10 = 1011) without adding the ID again,
    // so each owner keeps its place in the cycle.
    f.game.Clock().SetStep(1001);
    f.game.Clock().TriggerRun();
    EXPECT_EQ(EvaluationSteps(f.game.Clock(), *b), std::vector<uint32_t>{1011});
    EXPECT_EQ(b->GetTriggerActive(), 0);

    // Switched off twice, on once: still off; the second switch-on schedules with the owner's spread again.
    c->SwitchCombat(0);
    c->SwitchCombat(0);
    // Switching off removes the event that was already waiting at 1008.
    EXPECT_TRUE(EvaluationSteps(f.game.Clock(), *c).empty());
    c->SwitchCombat(1);
    EXPECT_EQ(c->IsOn(), 0);
    EXPECT_TRUE(EvaluationSteps(f.game.Clock(), *c).empty());
    c->SwitchCombat(1);
    EXPECT_EQ(c->IsOn(), 1);
    // The clock now stands at 1001, so the spread gives 1001 + 1 + 7 = 1009 rather than the
    // earlier 1008.
    EXPECT_EQ(EvaluationSteps(f.game.Clock(), *c), std::vector<uint32_t>{1009});
    // Switched off, an evaluation no longer re-arms.
    c->SwitchCombat(0);
    // Called directly because nothing is scheduled any more. The evaluation itself has to respect
    // the switch, or one late call would start the cycle again.
    c->Trigger(CGdAspectCombat::kEvaluationKey);
    EXPECT_TRUE(EvaluationSteps(f.game.Clock(), *c).empty());
}

TEST(GdAspectCombat, RTSUnitRecordGivesThePetBits) {
    Fixture f;
    UnitFlags units;
    IGdEntityClasses::Set(&units);
    const struct {
        uint8_t flags;
        uint32_t expected;
    } cases[] = {{0x00, 0}, {0x10, 0x10000}, {0x20, 0x20000}, {0x3F, 0x30000}};
    // Only bits 0x10 and 0x20 of the record byte count, and they move up to 0x10000 and 0x20000.
    // For 0x3F the low four bits are dropped and both pet bits remain, giving 0x30000. The flags
    // are set before each aspect is built, because the constructor is what reads them.
    for (const auto& c : cases) {
        units.flags = c.flags;
        TestEntity figure(CGdEntity::CATEGORY_FIGURE);
        CGdAspectCombat combat(figure);
        EXPECT_EQ(combat.GetAttributeFlags(), c.expected) << int(c.flags);
        TestEntity building(CGdEntity::CATEGORY_BUILDING);
        CGdAspectCombat buildingCombat(building);
        EXPECT_EQ(buildingCombat.GetAttributeFlags(), 0u);
    }
}

TEST(GdAspectCombat, StatesTellTheListeners) {
    Fixture f;
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    auto* combat = new CGdAspectCombat(*figure);
    Recorder recorder;
    combat->AddStateChangeListener(&recorder, "recorder");
    EXPECT_TRUE(combat->HasStateChangeListener(&recorder));
    EXPECT_EQ(figure->GetAspectCombat(), combat);

    // States are single bits. A combined value such as 3 or 12 is stored as given but told to
    // nobody. The owner's combat state follows the bits 4 and 8 alone, so 12 sets it although no
    // listener hears of it.
    const struct {
        uint32_t state;
        const char* told;
        bool combatStateSet;
    } cases[] = {{1, "idle", false},  {2, "alert", false}, {4, "fight", true}, {8, "fight", true},
                 {16, "idle", false}, {3, nullptr, false}, {12, nullptr, true}};
    for (const auto& c : cases) {
        recorder.log.clear();
        combat->SetState(c.state);
        EXPECT_EQ(combat->GetState(), c.state);
        EXPECT_EQ(recorder.log, c.told ? TestLog{c.told} : TestLog{}) << c.state;
        EXPECT_EQ(figure->IsCombatStateSet(), c.combatStateSet) << c.state;
    }

    // Hate raised by any change puts the owner into Fight.
    combat->SetState(CGdAspectCombat::STATE_IDLE);
    recorder.log.clear();
    // The hate aspect is never handed to the combat aspect. Both hang on the same figure, and that
    // is how the raised hate reaches it.
    CGdAspectHate hate(*figure);
    hate.AddHateLow(CGdEntityRef(CGdEntity::CATEGORY_FIGURE, 0, 77));
    EXPECT_EQ(combat->GetState(), CGdAspectCombat::STATE_FIGHT);
    EXPECT_EQ(recorder.log, TestLog{"fight"});

    // A stop leaves Fight for Leave, Idle five steps later.
    combat->GetUserTarget().Ref = CGdEntityRef(CGdEntity::CATEGORY_FIGURE, 0, 77);
    combat->SetUserForceAttack(1);
    combat->GetBestCombat().Spell = 12;
    recorder.log.clear();
    combat->StopCombat();
    EXPECT_EQ(combat->GetState(), CGdAspectCombat::STATE_LEAVE);
    EXPECT_EQ(combat->GetUserTarget().Ref, CGdEntityRef());
    EXPECT_EQ(combat->GetUserForceAttack(), 0);
    EXPECT_EQ(combat->GetBestCombat().Spell, 0u);
    // The stop happened at step 1000, so the Leave event is due at 1005.
    f.game.Clock().SetStep(1005);
    f.game.Clock().TriggerRun();
    EXPECT_EQ(combat->GetState(), CGdAspectCombat::STATE_IDLE);
    // Leave reports itself as idle and the real Idle reports again, hence two entries for one
    // stop.
    EXPECT_EQ(recorder.log, (TestLog{"idle", "idle"}));
    // Key 78 outside Leave changes nothing.
    combat->SetState(CGdAspectCombat::STATE_ALERT);
    combat->Trigger(CGdAspectCombat::kLeaveKey);
    EXPECT_EQ(combat->GetState(), CGdAspectCombat::STATE_ALERT);

    recorder.log.clear();
    // Deleted by hand while the recorder still exists. The aspect must also detach from its figure
    // and clear the figure's combat state, or the figure would keep a dangling pointer and look as
    // if it were still fighting.
    delete combat;
    EXPECT_EQ(recorder.log, TestLog{"destroyed"});
    EXPECT_EQ(figure->GetAspectCombat(), nullptr);
    EXPECT_FALSE(figure->IsCombatStateSet());
}

TEST(GdAspectCombat, ForgetEntityDropsOnlyThatEntity) {
    Fixture f;
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    CGdAspectCombat combat(figure);
    const CGdEntityRef hidden(CGdEntity::CATEGORY_FIGURE, 0, 50);
    const CGdEntityRef other(CGdEntity::CATEGORY_FIGURE, 0, 51);
    // The two targets name different entities, so forgetting one shows that the other is left
    // alone. Losing the best target also drops the attack and rank chosen for it, since they mean
    // nothing without that target.
    combat.GetBestCombat().Target.Ref = hidden;
    combat.GetBestCombat().Target.X = 7.0f;
    combat.GetBestCombat().Attack = SampleAttack();
    combat.GetBestCombat().Rank = 3.0f;
    combat.GetUserTarget().Ref = other;
    combat.ForgetEntity(hidden);
    EXPECT_EQ(combat.GetBestCombat().Target.Ref, CGdEntityRef());
    EXPECT_EQ(combat.GetBestCombat().Target.X, 7.0f);  // the position stays
    EXPECT_EQ(combat.GetBestCombat().Rank, 0.0f);
    EXPECT_TRUE(combat.GetBestCombat().Attack.GetDamage().empty());
    EXPECT_EQ(combat.GetUserTarget().Ref, other);
    combat.ForgetEntity(other);
    EXPECT_EQ(combat.GetUserTarget().Ref, CGdEntityRef());
}

TEST(GdAspectCombat, OptionsHaveAnAttackOrASpell) {
    Fixture f;
    TestEntity* target = NewEntity(CGdEntity::CATEGORY_FIGURE);
    CGdCombatOption option;
    EXPECT_FALSE(option.HasAttack());
    EXPECT_FALSE(option.HasSpell());
    // The target must be a registered entity: an option counts only while its reference still
    // leads to one.
    option.Target.Ref = target->GetRef();
    option.Attack = SampleAttack();
    EXPECT_TRUE(option.HasAttack());
    option.Attack.SetRange(1, 1.0f);  // below the first range value
    EXPECT_FALSE(option.HasAttack());
    // With the range no longer reversed, the empty damage list is what has to make the attack
    // unusable.
    option.Attack.SetRange(1, 2.0f);
    option.Attack.GetDamage().clear();
    EXPECT_FALSE(option.HasAttack());
    option.Spell = 4;
    EXPECT_TRUE(option.HasSpell());
    // No entity has ID 999, so the spell no longer counts even though its number is still set.
    option.Target.Ref = CGdEntityRef(CGdEntity::CATEGORY_FIGURE, 0, 999);  // gone
    EXPECT_FALSE(option.HasSpell());
}

// The first aspect loads the values file and later ones reuse the result. When the live count
// falls to zero the values are unloaded and TurnOffAll is cleared, so the next aspect reads the
// file afresh.
TEST(GdAspectCombat, SharedValuesLiveAsLongAsTheLastAspect) {
    CFsFileSystem::GetInstance();
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    const auto writeStickiness = [&](const char* value) {
        dir.WriteFile(
            "base/data/AI/AiCombatValues.xml",
            std::string("<CombatValues><Value StickinessTarget=\"") + value + "\"/></CombatValues>\n");
        // The new file has to be found by a fresh lookup, not through a path resolved earlier.
        os::ForgetResolvedPaths();
    };
    Fixture f;
    writeStickiness("0.75");
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    auto first = std::make_unique<CGdAspectCombat>(figure);
    EXPECT_EQ(CGdCombatValues::Get().GetStickinessTarget(), 0.75f);
    writeStickiness("0.5");
    auto second = std::make_unique<CGdAspectCombat>(figure);
    EXPECT_EQ(CGdCombatValues::Get().GetStickinessTarget(), 0.75f);  // read once
    CGdAspectCombat::SetTurnOffAll(1);
    // One aspect is still alive, so TurnOffAll must survive this. Only the second reset brings the
    // count to zero.
    first.reset();
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 1u);
    second.reset();
    EXPECT_EQ(CGdAspectCombat::GetLiveCount(), 0u);
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 0u);
    EXPECT_FALSE(CGdCombatValues::Get().IsLoaded());
    CGdAspectCombat third(figure);
    // The 0.5 written earlier shows up only now, because this is the first aspect built after the
    // unload.
    EXPECT_EQ(CGdCombatValues::Get().GetStickinessTarget(), 0.5f);

    // A combat aspect read from a stream starts with TurnOffAll cleared.
    CGdAspectCombat::SetTurnOffAll(1);
    auto in = InputOf("");
    CGdAspectCombat read(figure, in, 1, nullptr);
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 0u);
}

TEST(GdAspectCombat, SaveGameRecordRoundTrip) {
    Fixture f;
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    auto* combat = new CGdAspectCombat(*figure);
    combat->SetState(CGdAspectCombat::STATE_HOLD);
    combat->SetAttributeFlags(0x1234);
    combat->SetBestTargetSet(1);
    combat->SetBestAttackSet(1);
    combat->SetManualAttack(1);
    combat->SetUserForceAttack(1);
    combat->GetBestCombat().Rank = 1.5f;
    combat->GetBestCombat().Spell = 33;
    combat->GetBestCombat().Attack = SampleAttack();
    combat->GetBestCombat().Target.Ref = CGdEntityRef(1, 0, 40);
    combat->GetBestCombat().Target.X = 3.0f;
    combat->GetUserTarget().Ref = CGdEntityRef(2, 0, 41);
    // Entered with 45 before 40 on purpose. The container is a map, so the record lists 40 first.
    combat->GetSensed() = {{45, 995}, {40, 990}};
    combat->GetBlocked().push_back({CGdEntityRef(1, 0, 46), 998});
    CGdAspectCombat::SetTurnOffAll(7);

    CBaseMemoryStreamOutput save;
    combat->Save(save, 2, nullptr);
    // Unlike the bare records above, this base part carries one event: the step at which the new
    // aspect first wakes and its key 5.
    const std::string head =
        FmtBlobWriter().U16(5).U8(1).U8(1).U16(1).U32(1001 + figure->GetID() % 10).U8(5).Data();
    FmtBlobWriter own;
    own.U8(4).I32(1).I32(0).U32(0).U32(0x1234).U32(8).I32(1).I32(1).I32(1).I32(1).U32(7);
    own.F32(1.5f).U32(33).Bytes(AttackBytes(SampleAttack()));
    own.U32(1).U32(0).U32(40).F32(3.0f).F32(0.0f);  // BestCombat target
    own.U32(2).U32(0).U32(41).F32(0.0f).F32(0.0f);  // UserTarget
    own.I32(1);
    own.U32(2).U32(40).U32(990).U32(45).U32(995);  // sensed
    own.U32(1).U32(1).U32(0).U32(46).U32(998);     // blocked
    EXPECT_EQ(Bytes(save), head + own.Data());

    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    // Cleared so that the 7 expected after loading can only come from the record.
    CGdAspectCombat::SetTurnOffAll(0);
    auto in = InputOf(Bytes(save));
    std::unique_ptr<CGdAspect> loaded(IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), 7u);
    CBaseMemoryStreamOutput again;
    loaded->Save(again, 2, nullptr);
    // Equal bytes mean the pending event was restored at its saved step and not worked out anew
    // from the new owner's ID.
    EXPECT_EQ(Bytes(again), Bytes(save));

    ExpectBareMapRecord(*combat, copyOwner);
    delete combat;
}

TEST(GdAspectCombat, OlderRecordsAndUnknownVersions) {
    Fixture f;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    for (uint8_t version = 1; version <= 4; ++version) {
        // A leftover 9 must not survive any load. Version 4 replaces it with the stored 3, while
        // older records have no such field and end at 0.
        CGdAspectCombat::SetTurnOffAll(9);
        auto in = InputOf(Record(version));
        std::unique_ptr<CGdAspect> aspect(IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr));
        ASSERT_NE(aspect, nullptr);
        EXPECT_TRUE(in.IsEof()) << int(version);
        const auto& combat = static_cast<const CGdAspectCombat&>(*aspect);
        EXPECT_EQ(CGdAspectCombat::GetTurnOffAll(), version >= 4 ? 3u : 0u);
        EXPECT_EQ(combat.GetUserForceAttack(), version >= 2 ? 1 : 0);
        EXPECT_EQ(combat.GetBlocked().size(), version >= 3 ? 1u : 0u);
        EXPECT_EQ(combat.GetState(), 8u);
        EXPECT_EQ(combat.GetAttributeFlags(), 0x10004u);
        EXPECT_EQ(combat.GetSensed(), (std::map<uint32_t, uint32_t>{{40, 990}, {45, 995}}));
        EXPECT_TRUE(combat.GetBestCombat().Attack == SampleAttack());
        EXPECT_EQ(combat.GetBestCombat().Target.Ref, CGdEntityRef(1, 0, 40));
        EXPECT_EQ(combat.GetUserTarget().Y, 6.0f);
    }
    for (uint8_t version : {0, 5}) {
        std::string record = Record(4);
        // The rest stays a valid version 4 record, so only the version byte can cause the error.
        record[6] = char(version);
        auto in = InputOf(record);
        EXPECT_EQ(RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr); }),
                  "CGdAspectCombat::CGdAspectCombat: save, unhandled version! (Version: " +
                      std::to_string(version) + " / Current: 4)");
        // A constructor that throws must leave nothing attached to the owner, since no destructor
        // runs to undo it. The live count checked after the loop must not keep a failed load
        // either.
        EXPECT_TRUE(owner.GetAspects().empty());
    }
    EXPECT_EQ(CGdAspectCombat::GetLiveCount(), 0u);

    // A map-read aspect is Idle and switched off, with nothing scheduled.
    auto map = InputOf("");
    // A map record holds nothing beyond its type, so an empty stream is enough here. The
    // switch-off count of 1 means a single switch-on starts the aspect.
    const CGdAspectCombat mapCombat(owner, map, 1, nullptr);
    EXPECT_EQ(mapCombat.GetState(), CGdAspectCombat::STATE_IDLE);
    EXPECT_EQ(mapCombat.IsOn(), 0);
    EXPECT_EQ(mapCombat.GetSwitchOffCount(), 1u);
    EXPECT_EQ(EventCount(f.game.Clock()), 0u);
}

// Links are stored apart from the aspect record. Saving the aspect registers it as a source, each
// sink is registered by name, and the chunks are written once all are known. Loading goes the same
// way and joins both sides at the end.
TEST(GdAspectCombat, StateListenersComeBackThroughTheLinkChunks) {
    Fixture f;
    // Both recorders are declared before the aspect so that they outlive it.
    Recorder sink;
    Recorder unsaved;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectCombat combat(owner);
    combat.AddStateChangeListener(&sink, "sink");
    combat.AddStateChangeListener(&unsaved, "unsaved");

    CBaseMemoryStreamOutput record;
    CBaseMemoryStreamOutput file;
    {
        CGdListenerLoadSaveSave saver;
        combat.Save(record, 2, &saver);
        // Only this recorder is registered as a sink. The other is a listener too, but it gets no
        // link in the chunks and so is missing after loading.
        saver.SaveSinkInfo(static_cast<CGdAspectCombatStateChangeListener*>(&sink), "sink");
        CCnkFileOutput writer(&file, 0, 0, false);
        saver.AllEntitiesSaved(writer);
    }
    const FmtCnkFile chunks = FmtCnkReadFile(Bytes(file));
    ASSERT_EQ(chunks.chunks.size(), 2u);
    EXPECT_EQ(chunks.chunks[0].payload, FmtBlobWriter().U32(1).U32(1).Data());  // source, then sink
    EXPECT_EQ(chunks.chunks[1].payload,
              FmtBlobWriter().Str("CGdAspectCombat::Save").U32(1).Str("sink").U32(1).Data());

    const std::string bytes = Bytes(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "t");
    CGdListenerLoadSaveLoad loader(reader);
    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    Recorder newSink;
    auto in = InputOf(Bytes(record));
    std::unique_ptr<CGdAspect> loaded(IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, &loader));
    loader.LoadSinkInfo(static_cast<CGdAspectCombatStateChangeListener*>(&newSink), "sink");
    // The sink is registered after the aspect was read, so the pairing has to wait for this call.
    loader.AllEntitiesLoaded();
    const auto& copy = static_cast<const CGdAspectCombat&>(*loaded);
    ASSERT_EQ(copy.GetStateChangeListeners().Size(), 1u);
    EXPECT_TRUE(copy.HasStateChangeListener(&newSink));
    // The original description is not kept: restored listeners all carry the loader's own text.
    EXPECT_STREQ(copy.GetStateChangeListeners().GetEntries()[0].description, "Load");
    combat.RemoveStateChangeListener(&unsaved);
    EXPECT_FALSE(combat.HasStateChangeListener(&unsaved));
}

TEST(GdAspectCombat, ChecksumAndDump) {
    Fixture f;
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    CGdAspectCombat combat(figure);
    combat.SetStyleFlags(0x400);
    combat.SetChangeJobChain(1);
    combat.SetCombatSuppressed(1);
    combat.GetSensed() = {{3, 30}};
    combat.GetBlocked().push_back({CGdEntityRef(2, 0, 6), 60});
    CGdAspectCombat::SetTurnOffAll(5);

    CBaseChecksum32 expected;
    combat.CGdAspect::Crc(expected);
    // The lists come straight after the base part, as plain values: sensed ID and step, then the
    // blocked reference and its step. The casts matter, as the type selects how many bytes each
    // value feeds in.
    expected << uint32_t(3) << uint32_t(30) << uint32_t(2) << uint32_t(0) << uint32_t(6) << uint32_t(60);
    expected << int32_t(1) << int32_t(0) << uint32_t(0) << uint32_t(0) << uint32_t(1) << uint32_t(0x400)
             << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(1) << 0.0f << uint32_t(0);
    combat.GetBestCombat().Attack.Crc(expected);
    combat.GetBestCombat().Target.Crc(expected);
    combat.GetUserTarget().Crc(expected);
    expected << int32_t(0) << int32_t(0) << int32_t(1) << uint32_t(1) << int32_t(1);
    // The shared values are part of each aspect's checksum, so a different values file changes it.
    // The TurnOffAll value of 5 set above appears neither in this sequence nor in the dump.
    CGdCombatValues::Get().Crc(expected);
    CBaseChecksum32 crc;
    combat.Crc(crc);
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());

    CBaseStringTextOutput base;
    combat.CGdAspect::DebugDump(base);
    CBaseStringTextOutput attack;
    combat.GetBestCombat().Attack.DebugDump(attack);
    // One text serves for both targets in the dump, since neither was changed and they print
    // alike.
    CBaseStringTextOutput target;
    combat.GetBestCombat().Target.DebugDump(target);
    CBaseStringTextOutput values;
    CGdCombatValues::Get().DebugDump(values);
    CBaseStringTextOutput dump;
    combat.DebugDump(dump);
    // The blocked line prints the ID first, then the category and step (6 2 60), whereas the
    // checksum takes the category first. Style flags 0x400 appear as 1024.
    EXPECT_EQ(
        dump.GetText(),
        "# AspectCombat #\nCrc: " + std::to_string(crc.GetRegister()) + "\n" + base.GetText() +
            "# AspectCombat #\nTrigger: 1\nTriggerActive: 0\nSwitchOffCount: 0\nAttributeFlags: 0\n"
            "StateFlags: 1\nStyleFlags: 1024\nBestTargetSet: 0\nBestAttackSet: 0\nManualAttack: 0\nOn: 1\n"
            "BestCombat \nRank: 0\nSpell: 0\nAttack : \n" +
            attack.GetText() + "Target : \n" + target.GetText() + "UserTarget : \n" + target.GetText() +
            "UserForceAttack: 0\nManualAttack: 0\nChangeJobChain: 1\nSize m_vBlocked: 1\n"
            "\t Entity: 6 2 60\n" +
            values.GetText() + "# \\AspectCombat #\n");
}
