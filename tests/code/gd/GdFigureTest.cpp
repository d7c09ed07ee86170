#include <gtest/gtest.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectAttributes.h"
#include "GdAspectCollision.h"
#include "GdAspectCombat.h"
#include "GdAspectHate.h"
#include "GdAspectHeroFigure.h"
#include "GdAspectNPCTag.h"
#include "GdEntityTestKit.h"
#include "GdFigureAttackManager.h"
#include "GdFigureTestKit.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"

namespace {
// A figure's map record as the factory reads it: category, sub-category, the entity part without aspects,
// the positioned part (version 9) and the figure part as written by `figurePart`.
std::string MapFigureRecord(const FmtBlobWriter& figurePart) {
    FmtBlobWriter w;
    w.U32(1).U32(0).U8(2).U16(0);
    w.U8(9).F32(4.0f).F32(0.0f).F32(6.0f).F32(4.0f).F32(0.0f).F32(6.0f).F32(0.0f).F32(0.5f).F32(0.0f);
    return w.Data() + figurePart.Data();
}

float Current(const CGdFigure& figure, int32_t type) {
    return static_cast<const CGdAspectAttributesBase*>(figure.GetAspect(type))->GetCurrent();
}

class FigureListenerLog : public CGdFigureListener {
public:
    void OnOwnerChanged(CGdFigure*, uint32_t previous) override { log.push_back("owner " + std::to_string(previous)); }
    void OnDied(CGdFigure*, uint32_t value) override { log.push_back("died " + std::to_string(value)); }
    void OnHit(CGdFigure*, uint32_t attacker, uint32_t, CGdDamageList& damage, uint32_t) override {
        log.push_back("hit by " + std::to_string(attacker) + " " + std::to_string(int(damage[0].amount)));
    }
    uint32_t OnFigureCreated(CGdFigure*, uint32_t a, uint32_t b) override { return a + b + answer; }
    std::vector<std::string> log;
    uint32_t answer = 0;
};
}  // namespace

TEST_F(FigureTest, NewFigureIsSetUpFromItsUnitRecord) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    EXPECT_EQ(figure->GetCategory(), CGdEntity::CATEGORY_FIGURE);
    EXPECT_EQ(figure->GetUnitID(), CResUnitID(kWarriorUnit, 2));
    EXPECT_EQ(figure->GetRace(), kRace);
    EXPECT_EQ(figure->GetLevel(), 1);
    EXPECT_FLOAT_EQ(figure->GetRotationSpeed(), 90.0f * 0.017453292f);
    EXPECT_EQ(figure->GetWalkSpeedWalk(), 2.0f);  // no walk table: the database's fallback
    EXPECT_EQ(figure->GetScaling(), 1.5f);
    EXPECT_EQ(figure->GetSize(), 3.0f);
    EXPECT_EQ(figure->GetRadiusType(), 2);
    // The collision cylinder has the unit's radius, and the figure reports it rather than the start value.
    EXPECT_EQ(figure->GetCylinderRadius(), 1.2f);
    EXPECT_EQ(figure->GetBoundingBox().max.x, 1.2f);
    EXPECT_EQ(figure->GetWorldPosition().y, 0.0f);  // on the ground: no world, height 0
    for (int32_t type : {CGdAspect::TYPE_ARMOR_CLASS, CGdAspect::TYPE_HEALTH, CGdAspect::TYPE_MANA,
                         CGdAspect::TYPE_COLLISION, CGdAspect::TYPE_ATTACKABLE, CGdAspect::TYPE_HATE,
                         CGdAspect::TYPE_SPELL_MEMORY}) {
        EXPECT_TRUE(figure->HasAspect(type)) << type;
    }
    EXPECT_EQ(Current(*figure, CGdAspect::TYPE_HEALTH), 100.0f);
    EXPECT_EQ(figure->GetAttackManager().GetBaseAttacks().size(), 1u);
    EXPECT_EQ(jobs.log, (FigureLog{"idle"}));

    // A unit without attacks or spells gets no spell memory; the listed units start without mana.
    EXPECT_FALSE(NewFigure(kWorkerUnit, 2, 0, 1)->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    CGdFigure* caster = NewFigure(kCasterUnit);
    EXPECT_TRUE(caster->HasAspect(CGdAspect::TYPE_SPELL_MEMORY));
    EXPECT_EQ(caster->GetSpellPower(33), 1.0f);
    EXPECT_EQ(caster->GetSpellPower(34), 1.0f);
    CGdFigure* empty = NewFigure(kEmptyManaUnit);
    EXPECT_EQ(Current(*empty, CGdAspect::TYPE_MANA), 0.0f);
    EXPECT_TRUE(static_cast<CGdAspectAttributesBase*>(empty->GetAspect(CGdAspect::TYPE_MANA))->IsRegenerationBlocked());
}

TEST_F(FigureTest, LevelsFollowTheOwnerAndTheAvatar) {
    // SetLevel (1) changes only the level; the first other level is kept as the base level.
    CGdFigure* npc = NewFigure(kNpcUnit, 1);
    npc->SetLevel(1);
    EXPECT_FALSE(npc->IsBaseLevelSet());
    npc->SetLevel(15);
    EXPECT_EQ(npc->GetBaseLevel(), 15);
    EXPECT_EQ(npc->GetLevel(), 15);
    EXPECT_EQ(Current(*npc, CGdAspect::TYPE_HEALTH), 100.0f);  // no avatar: nothing re-derived

    // NPCs follow the avatar: avatar level + base level - 10, at most 30, at least 1.
    CGdFigure* avatar = NewFigure(kAvatarUnit, 4, 0, CGdFigure::TASK_AVATAR);
    EXPECT_EQ(avatar->GetLevel(), 20);
    Admin().AddTag("pl_HumanAvatar", avatar->GetID());
    npc->AdjustLevelToAvatar();
    EXPECT_EQ(npc->GetLevel(), 25);
    EXPECT_EQ(Current(*npc, CGdAspect::TYPE_HEALTH), 25 * 100.0f);
    avatar->SetLevel(30);
    npc->AdjustLevelToAvatar();
    EXPECT_EQ(npc->GetLevel(), 30);
    CGdFigure* weak = NewFigure(kNpcUnit, 1);
    weak->SetLevel(2);
    avatar->SetLevel(3);
    weak->AdjustLevelToAvatar();
    EXPECT_EQ(weak->GetLevel(), 1);

    // RTS units take their player's unit level: a map player has none, which gives level 1.
    CGdPlayer* player = NewPlayer(2);
    CGdFigure* warrior = NewFigure(kWarriorUnit, 2, player->GetID());
    EXPECT_EQ(warrior->GetLevel(), 1);
}

TEST_F(FigureTest, SetOwnerTellsListenersAndDropsHate) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    CGdFigure* hater = NewFigure(kWarriorUnit);
    static_cast<CGdAspectHate*>(hater->GetAspect(CGdAspect::TYPE_HATE))->AddHateHigh(figure->GetRef());
    FigureListenerLog listener;
    figure->AddListener(&listener, "test");
    figure->SetOwner(0, 0);
    EXPECT_EQ(static_cast<CGdAspectHate*>(hater->GetAspect(CGdAspect::TYPE_HATE))->GetHate(figure->GetRef()), 50.0f);
    figure->SetOwner(9, 4);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"owner 0", "owner 0"}));
    EXPECT_EQ(figure->GetOwnerID(), 9u);
    EXPECT_EQ(figure->GetTeam(), 4);
    EXPECT_EQ(static_cast<CGdAspectHate*>(hater->GetAspect(CGdAspect::TYPE_HATE))->GetHate(figure->GetRef()), 0.0f);
    EXPECT_EQ(figure->NotifyFigureListeners(1, 1), 2u);
    figure->RemoveListener(&listener);
    EXPECT_EQ(figure->NotifyFigureListeners(1, 1), 0u);
}

TEST_F(FigureTest, RadiusGrowsBackStepByStep) {
    CGdFigure* figure = NewFigure(kWarriorUnit);  // size class 2
    figure->SetCurrentRadiusType(0);
    figure->SetCurrentRadiusType(0);  // only the first change from full size schedules
    // The null path answer (class 3) lets it grow one class per wake-up until full size.
    RunTo(10);
    EXPECT_EQ(figure->GetCurrentRadiusType(), 1);
    RunTo(20);
    EXPECT_EQ(figure->GetCurrentRadiusType(), 2);
    RunTo(30);
    EXPECT_EQ(figure->GetCurrentRadiusType(), 2);

    // A narrow cell, or another figure too close, keeps it small and asks again 10 steps later (once: a
    // second wake-up at step 60 would grow it twice).
    figure->SetCurrentRadiusType(0);
    paths.llpValue = 0;
    RunTo(40);
    EXPECT_EQ(figure->GetCurrentRadiusType(), 0);
    paths.llpValue = 3;
    paths.overlapping = true;
    RunTo(50);
    EXPECT_EQ(figure->GetCurrentRadiusType(), 0);
    paths.overlapping = false;
    RunTo(60);
    EXPECT_EQ(figure->GetCurrentRadiusType(), 1);
}

TEST_F(FigureTest, SmallOperations) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    figure->SetWalkSpeed(3.0f, false);
    figure->SetWalkSpeed(5.0f, false);
    EXPECT_EQ(figure->GetWalkSpeedLastStep(), 3.0f);
    figure->SetWalkSpeed(7.0f, true);
    EXPECT_EQ(figure->GetWalkSpeedCurrent(), 0.0f);
    EXPECT_EQ(figure->GetWalkSpeedLastStep(), 0.0f);

    figure->AddIncomingSpell(1, 2);
    figure->AddIncomingSpell(3, 4);
    figure->AddIncomingSpell(1, 2);
    figure->RemoveIncomingSpell(5, 6);
    figure->RemoveIncomingSpell(1, 2);
    using S = CGdFigure::SIncomingSpell;
    EXPECT_EQ(figure->GetIncomingSpells(), (std::vector<S>{{3, 4}, {1, 2}}));

    CGdTarget target;
    figure->FillTarget(target);
    EXPECT_EQ(target.Ref, CGdEntityRef(1, 0, figure->GetID()));
    EXPECT_EQ(target.X, 10.0f);
    EXPECT_EQ(target.Y, 20.0f);
}

TEST_F(FigureTest, MapRecordsOfEveryVersion) {
    struct Case {
        uint8_t version;
        uint32_t unit, kind;
        uint8_t team;
        uint16_t level;
        uint32_t task;
    };
    const Case cases[] = {
        {4, kWorkerUnit, 2, 5, 7, CGdFigure::TASK_WORKER},
        {4, kWarriorUnit, 2, 5, 7, CGdFigure::TASK_WARRIOR},
        {4, kNpcUnit, 1, 6, 9, CGdFigure::TASK_WARRIOR},
        {3, kNpcUnit, 1, 6, 1, CGdFigure::TASK_WARRIOR},
        {2, kWarriorUnit, 2, 1, 1, CGdFigure::TASK_WARRIOR},
        {1, kWorkerUnit, 2, 1, 1, CGdFigure::TASK_WORKER},
    };
    for (const Case& c : cases) {
        FmtBlobWriter part;
        part.U8(c.version).U32(c.unit).U32(c.kind);
        if (c.version >= 3) part.U8(c.team);
        if (c.version == 4) part.U16(c.level);
        if (c.version == 2) part.U16(77);
        CGdFigure* figure = ReadRecord(MapFigureRecord(part), 1);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->GetTeam(), c.team) << int(c.version);
        EXPECT_EQ(figure->GetTask(), c.task) << int(c.version);
        EXPECT_EQ(figure->GetUnitID(), CResUnitID(c.unit, c.kind));
        EXPECT_EQ(figure->GetCylinderRadius(), figure->GetUnitRadius());
        if (c.kind == 1) {
            EXPECT_EQ(figure->GetLevel(), c.level) << int(c.version);
        }
        EXPECT_EQ(figure->IsBaseLevelSet(), c.version == 4);
    }

    // Saved and read again: unit, team and level stay, the level becomes the base level.
    CGdFigure* npc = NewFigure(kNpcUnit, 1, 0, 0, 3);
    npc->SetLevel(12);
    CGdFigure* again = Reread(npc, 1);
    EXPECT_EQ(again->GetLevel(), 12);
    EXPECT_EQ(again->GetBaseLevel(), 12);
    EXPECT_EQ(again->GetTeam(), 3);
    EXPECT_EQ(again->GetTask(), CGdFigure::TASK_WARRIOR);

    // Another version would read the chunk out of step; a unit category other than 1 or 2 is reported and
    // leaves the figure without unit data.
    FmtBlobWriter v5;
    v5.U8(5).U32(kNpcUnit).U32(1).U8(1).U16(1);
    EXPECT_EQ(ErrorOf([&] { ReadRecord(MapFigureRecord(v5), 1); }),
              "CGdFigure::CGdFigure: mapfile: unhandled version (Version: 5)");
    FmtBlobWriter avatar;
    avatar.U8(4).U32(kAvatarUnit).U32(4).U8(1).U16(1);
    CGdFigure* bare = ReadRecord(MapFigureRecord(avatar), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("CGdFigure::CGdFigure: cant create this type of unit out of a map! (ID: 7 / Category: 4)"),
              std::string::npos);
    EXPECT_FALSE(bare->HasAspect(CGdAspect::TYPE_HEALTH));
    EXPECT_EQ(bare->GetCylinderRadius(), 9999.9f);
}

TEST_F(FigureTest, SaveGameRecordsRoundTripAndOlderVersionsRead) {
    CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_WARRIOR, 2);
    figure->SetLevel(4);
    figure->SetBasePoint(1.5f, 2.5f);
    figure->SetConverted(1);
    figure->AddIncomingSpell(8, 9);
    figure->SetCurrentRadiusType(1);
    const uint32_t id = figure->GetID();
    // The first reading puts the collision aspect, which is made anew, behind the saved aspects; from then
    // on the record and its checksum stay the same.
    CGdFigure* again = Reread(figure, 2);
    CBaseMemoryStreamOutput first;
    again->Save(first, 2, nullptr);
    CBaseChecksum32 crc;
    again->Crc(crc);
    again = Reread(again, 2);
    EXPECT_EQ(again->GetID(), id);
    EXPECT_EQ(again->GetBasePoint().x, 1.5f);
    EXPECT_EQ(again->GetLevel(), 4);
    EXPECT_EQ(again->GetBaseLevel(), 4);
    EXPECT_EQ(again->GetConverted(), 1u);
    EXPECT_EQ(again->GetCurrentRadiusType(), 1);
    EXPECT_EQ(again->GetCylinderRadius(), 1.2f);
    EXPECT_EQ(again->GetAttackManager().GetBaseAttacks().size(), 1u);
    EXPECT_EQ(again->GetIncomingSpells().size(), 1u);
    CBaseMemoryStreamOutput second;
    again->Save(second, 2, nullptr);
    EXPECT_EQ(BytesOf(second), BytesOf(first));
    CBaseChecksum32 crcAgain;
    again->Crc(crcAgain);
    EXPECT_EQ(crcAgain.GetRegister(), crc.GetRegister());

    // Versions 4 and 3 lack the base level and Converted; 3 has a vector after the size classes.
    CBaseMemoryStreamOutput positioned;
    static_cast<CGdEntityPositioned*>(again)->CGdEntityPositioned::Save(positioned, 2, nullptr);
    for (uint8_t version : {4, 3}) {
        FmtBlobWriter w;
        w.U8(version).F32(0.0f).F32(0.0f).U32(0).U8(kRace).U8(2).U16(6).U32(0);
        w.U32(kWorkerUnit).U32(2).U8(4);
        for (int i = 0; i < 7; ++i) w.F32(1.0f);
        w.U8(0).F32(1.0f).F32(3.0f).U8(0).U8(2).U8(2);
        if (version == 3) w.F32(0.0f).F32(0.0f).F32(0.0f);
        w.U16(0).U16(0).U8(RecordingJobManager::kMarker);
        delete again;
        again = ReadRecord(BytesOf(positioned) + w.Data(), 2);
        EXPECT_EQ(again->GetLevel(), 6);
        EXPECT_EQ(again->IsBaseLevelSet(), version == 4);
        // Without attacks the task follows the unit: a worker.
        EXPECT_EQ(again->GetTask(), CGdFigure::TASK_WORKER);
    }
    const std::string v5 = BytesOf(positioned) + FmtBlobWriter().U8(5).Data();
    delete again;
    EXPECT_EQ(ErrorOf([&] { ReadRecord(v5, 2); }), "CGdFigure::CGdFigure: savegame: unhandled version (Version: 5)");
}

TEST_F(FigureTest, SaveGameFiguresCarryTheirJobChainsAndRefuseAForeignBlock) {
    IGdJobs::Set(nullptr);
    CGdFigure* figure = NewFigure(kWarriorUnit);
    CBaseMemoryStreamOutput out;
    figure->Save(out, 2, nullptr);
    delete figure;
    // The system's job service: the saved idle chain comes back, started.
    figure = ReadRecord(BytesOf(out), 2);
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(figure->GetJobManager().GetJobChainCount(), 1u);
    EXPECT_TRUE(figure->GetJobManager().IsCurrentJobIdle());
    delete figure;
    IGdJobs::Set(&jobs);
    figure = NewFigure(kWarriorUnit);
    CBaseMemoryStreamOutput saved;
    figure->Save(saved, 2, nullptr);
    delete figure;
    IGdJobs::Set(nullptr);
    // The recording block's marker byte is no manager version.
    EXPECT_EQ(ErrorOf([&] { ReadRecord(BytesOf(saved), 2); }), "CGdJobManager::Load: wrong version! (Version: 90)\n");
}

TEST_F(FigureTest, DumpEndsWithItsRule) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    FigureListenerLog listener;
    figure->AddListener(&listener, "test");
    CBaseStringTextOutput dump;
    figure->DebugDump(dump);
    const std::string text = dump.GetText();
    EXPECT_EQ(text.rfind("# CGdFigure #\nCrc: ", 0), 0u);
    EXPECT_NE(text.find("UnitID: id, category: 100, 2\n"), std::string::npos);
    EXPECT_NE(text.find("CylinderRadius: 1.2\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 105), "# \\CGdFigure #\n" + std::string(89, '-') + "\n");
    figure->RemoveListener(&listener);
}

TEST_F(FigureTest, CombatAspectAndJobStates) {
    CGdFigure* warrior = NewFigure(kWarriorUnit);
    CGdFigure* worker = NewFigure(kWorkerUnit, 2, 0, CGdFigure::TASK_WORKER);
    ASSERT_TRUE(warrior->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_FALSE(worker->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_TRUE(NewFigure(kCasterUnit)->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_TRUE(NewFigure(kAvatarUnit, 4, 0, CGdFigure::TASK_AVATAR)->HasAspect(CGdAspect::TYPE_COMBAT));
    // The RTS record's flags 0x10 and 0x20 mark a figure that fights for its pet master.
    const auto* pet = static_cast<const CGdAspectCombat*>(NewFigure(kPetUnit)->GetAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_EQ(pet->GetAttributeFlags() & 0x30000u, 0x30000u);
    EXPECT_EQ(static_cast<const CGdAspectCombat*>(warrior->GetAspect(CGdAspect::TYPE_COMBAT))->GetAttributeFlags() &
                  0x30000u,
              0u);

    // A go-to job in state 2 or 4 is no state to act in; in state 1 only with combat switched on.
    struct Case {
        uint32_t jobType, jobState;
        bool warriorReady, workerReady;
    };
    const Case cases[] = {{2, 2, false, false}, {2, 4, false, false}, {2, 1, true, false}, {2, 3, true, true},
                          {5, 2, true, true}};
    for (const Case& c : cases) {
        for (CGdFigure* figure : {warrior, worker}) {
            auto& chains = static_cast<RecordingJobManager&>(figure->GetJobManager());
            chains.running = true;
            chains.current = {2, true, c.jobType, c.jobState};
        }
        EXPECT_EQ(warrior->CheckState(), c.warriorReady) << c.jobType << "/" << c.jobState;
        EXPECT_EQ(worker->CheckState(), c.workerReady) << c.jobType << "/" << c.jobState;
    }
    static_cast<RecordingJobManager&>(warrior->GetJobManager()).current = {2, true, 7, 5};
    EXPECT_TRUE(warrior->IsInCombatJob());
    static_cast<RecordingJobManager&>(warrior->GetJobManager()).current = {1, true, 7, 5};
    EXPECT_FALSE(warrior->IsInCombatJob());

    // A corpse: dead, lying in job 11, without abilities 93 and 54 and without loot.
    auto& chains = static_cast<RecordingJobManager&>(worker->GetJobManager());
    chains.current = {3, true, 11, 0};
    EXPECT_FALSE(worker->IsCorpse());
    worker->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_TRUE(worker->IsCorpse());
    new TestAbility(*worker, 54);
    EXPECT_FALSE(worker->IsCorpse());
}

TEST_F(FigureTest, FigureListenersComeBackThroughTheLinkChunks) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    FigureListenerLog sink;
    figure->AddListener(&sink, "sink");
    CBaseMemoryStreamOutput record;
    CBaseMemoryStreamOutput file;
    {
        CGdListenerLoadSaveSave saver;
        figure->Save(record, 2, &saver);
        saver.SaveSinkInfo(static_cast<CGdFigureListener*>(&sink), "sink");
        CCnkFileOutput writer(&file, 0, 0, false);
        saver.AllEntitiesSaved(writer);
    }
    figure->RemoveListener(&sink);
    delete figure;

    const std::string bytes = BytesOf(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "t");
    CGdListenerLoadSaveLoad loader(reader);
    const std::string saved = BytesOf(record);
    CBaseMemoryStreamInput in(saved.data(), uint32_t(saved.size()), false);
    auto* copy = dynamic_cast<CGdFigure*>(IGdEntityFactory::Get().CreateFromStream(in, 2, &loader, false));
    ASSERT_NE(copy, nullptr);
    FigureListenerLog newSink;
    loader.LoadSinkInfo(static_cast<CGdFigureListener*>(&newSink), "sink");
    loader.AllEntitiesLoaded();
    EXPECT_TRUE(copy->HasListener(static_cast<const CGdFigureListener*>(&newSink)));
    copy->SetOwner(3, 0);
    EXPECT_EQ(newSink.log, (std::vector<std::string>{"owner 0"}));
    copy->RemoveListener(&newSink);
}

namespace {
// Frenzy spells report a fight-speed bonus.
class FrenzySpells : public RecordingSpells {
public:
    float GetFightSpeedBonusPercent(const CGdEntity&) const override { return 20.0f; }
};
}  // namespace

TEST_F(FigureTest, AttacksScaleWithTheLevelAndSetTheTimeFactors) {
    CGdFigure* warrior = NewFigure(kWarriorUnit);
    warrior->SetLevel(3);
    warrior->ApplyUnitData();
    EXPECT_EQ(warrior->GetAttackManager().GetBaseAttacks()[0].GetDamage()[0].amount1, 30.0f);
    EXPECT_EQ(warrior->GetAspectHealth()->GetBase(), 300.0f);

    // Melee attacks both with and without a second parameter value set flag 0x4000.
    EXPECT_FALSE(warrior->GetFigureFlags() & CGdFigure::FLAG_MIXED_ATTACKS);
    std::vector<CGtAttack> attacks = warrior->GetAttackManager().GetBaseAttacks();
    attacks.push_back(attacks[0]);
    attacks.back().SetSubType(2);
    warrior->GetAttackManager().SetAttacks(attacks);
    warrior->UpdateAttackFlags();
    EXPECT_TRUE(warrior->GetFigureFlags() & CGdFigure::FLAG_MIXED_ATTACKS);
    attacks.back().SetWeaponType(3);  // ranged attacks do not count
    warrior->GetAttackManager().SetAttacks(attacks);
    warrior->UpdateAttackFlags();
    EXPECT_FALSE(warrior->GetFigureFlags() & CGdFigure::FLAG_MIXED_ATTACKS);

    // Time factors apply with flag 0x800 only; the last speed ability wins; a frenzy takes 1 % per unit.
    new TestAbility(*warrior, 61);
    EXPECT_EQ(warrior->GetTimeFactor(), 1.0f);
    warrior->AddFlags(CGdFigure::FLAG_TIME_FACTORS);
    EXPECT_EQ(warrior->GetTimeFactor(), 2.0f);
    new TestAbility(*warrior, 64);
    EXPECT_EQ(warrior->GetTimeFactor(), 0.66f);
    FrenzySpells spells;
    IGdSpellEntities::Set(&spells);
    auto* frenzy = new TestPlaced(CGdEntity::CATEGORY_SPELL, CMatVector3());
    Admin().AddEntity(frenzy);
    auto* rapid = new TestPlaced(CGdEntity::CATEGORY_SPELL, CMatVector3());
    Admin().AddEntity(rapid);
    warrior->GetSpellLinks().push_back({frenzy->GetID(), 0, 360});
    EXPECT_EQ(warrior->GetTimeFactor(), float(double(0.66f) - 20.0 * 0.01));
    // With a ranged attack and a rapid-fire spell, hits come faster still.
    warrior->GetSpellLinks().push_back({rapid->GetID(), 0, 297});
    EXPECT_EQ(warrior->GetHitTimeFactor(), float(double(warrior->GetTimeFactor()) * 0.7142857f));
    warrior->GetSpellLinks().clear();
}

TEST_F(FigureTest, HeroesKnowTheirPlace) {
    CGdFigure* hero = CGdFigure::CreateAndRegister(CMatVector3(1.0f, 0.0f, 1.0f), 0, Unit(kHeroUnit, 3),
                                                   CGdFigure::TASK_HERO, 1, 4);
    const auto* aspect = static_cast<const CGdAspectHeroFigure*>(hero->GetAspect(CGdAspect::TYPE_HERO_FIGURE));
    ASSERT_NE(aspect, nullptr);
    EXPECT_EQ(aspect->GetHeroPosition(), 4);
    // Heroes take no attacks from their records but fight.
    EXPECT_FALSE(hero->GetAttackManager().HasAttacks());
    EXPECT_TRUE(hero->HasAspect(CGdAspect::TYPE_COMBAT));
    EXPECT_FALSE(NewFigure(kWarriorUnit)->HasAspect(CGdAspect::TYPE_HERO_FIGURE));
}
