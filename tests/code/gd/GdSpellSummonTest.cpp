// The summon and pet spells in the stepped spell world: pets and their mana, the unit-count limit, the
// lifetime and die-too effects, demons, raised corpses, and the records of the lasting ones.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdAspectAttributes.h"
#include "GdAspectSpellMemory.h"
#include "GdBitGrid.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManager.h"
#include "GdPlayer.h"
#include "GdSpellCreatePet.h"
#include "GdSpellFactory.h"
#include "GdSpellSummon.h"
#include "GdSpellSummonEffects.h"
#include "GdSpellTestKit.h"

namespace {
enum : uint32_t {
    kBoundPet = 352,    // pet unit, holds 2 × level argument of mana
    kAssistPet = 353,   // flag 0x2: lives 12 s and casts will power on itself
    kSelfSpell = 349,   // will power
    kDemons = 131,      // warriors, three at once
    kRaiseDead = 108,   // up to 5 corpses within 10, level cap 10, 30 s
    kResurrect = 106,
};

class SummonTest : public SpellWorldTest {
protected:
    // Key 30 holds a lifetime in seconds, at ten steps a second: 12 becomes 120 steps for the
    // assist pet and 30 becomes 300 for a raised corpse. The effect spells and 95 are listed too,
    // because the summon spells link them to figures on their own.
    std::vector<FmtSpellRecord> SpellRecords() override {
        FmtSpellRecord assist = SpellTestRecord(kAssistPet, 0, {{29, kPetUnit}, {30, 12}, {19, kSelfSpell}});
        assist.flags1 = CGdSpellCreatePet::kSpellFlagAssist;
        // Shared by both corpse spells, so a difference in what they raise comes from the spell
        // and not from its parameters.
        const std::vector<SSpellTestParameter> raise = {{10, 10}, {17, 5}, {29, kWarriorUnit}, {22, 10}, {30, 30}};
        return {assist,
                SpellTestRecord(kBoundPet, 0, {{29, kPetUnit}, {3, 2, 4}}),
                SpellTestRecord(kSelfSpell, 0, {{9, 25}, {21, 3000}}),
                SpellTestRecord(kDemons, 0, {{29, kWarriorUnit}, {46, 2}}),
                SpellTestRecord(kRaiseDead, 0, raise),
                SpellTestRecord(kResurrect, 0, raise),
                SpellTestRecord(CGdSpellLimitLifetimeEffect::kSpellId, 0),
                SpellTestRecord(CGdSpellLimitUnitCountEffect::kSpellId, 0),
                SpellTestRecord(CGdSpellDieTooEffect::kSpellId, 0),
                SpellTestRecord(95, 0)};
    }
    // The player has to exist before the caster, which takes its owner id from it. The caster's
    // level of 10 is what the mana of a bound pet is reckoned from.
    void SetUp() override {
        SpellWorldTest::SetUp();
        CGdPathManager::Create(64, 64, CGdBitGrid(64, 64)).ApplyPendingBlocking(0);
        player = NewPlayer(1);
        caster = NewFigure(kCasterUnit, 2, player->GetID(), CGdFigure::TASK_WARRIOR, 1);
        caster->SetPosition(CMatVector3(20.0f, 0.0f, 20.0f));
        caster->SetLevel(10);
    }
    void TearDown() override {
        SpellWorldTest::TearDown();
        CGdPathManager::Destroy();
    }
    // The source is a plain id, so a test can name a caster that does not exist. A spell that was
    // made is watched from the start, and its wakes are recorded by the steps that follow. The
    // result may be null.
    CGdEntity* CastBy(uint32_t source, uint32_t spellId, const CGdTarget& target) {
        CGdEntity* spell = CGdSpellFactory::GetInstance().Create(source, 1, 1.0f, spellId, target);
        if (spell) Watch(*spell);
        return spell;
    }
    CGdSpellCreatePet* CastPet(uint32_t spellId, const CGdEntity& master, uint32_t source) {
        return dynamic_cast<CGdSpellCreatePet*>(CastBy(source, spellId, TargetOf(master)));
    }
    // Looks the pet up anew by the id the spell keeps, so it gives null once that entity has left
    // the world.
    CGdFigure* PetOf(const CGdSpellCreatePet& spell) {
        return dynamic_cast<CGdFigure*>(Admin().GetEntity(spell.GetPet()));
    }
    static float Held(const CGdEntity& entity) { return entity.GetAspectMana()->GetReservedPet(); }
    // Finds the spell with this id that is linked to the entity, by way of the administration. The
    // first link is taken if there are several. Null means no link, a linked entity that is gone,
    // or one that is not a T.
    template <typename T>
    T* LinkOf(const CGdEntity& entity, uint32_t spellId) {
        std::vector<uint32_t> links;
        if (!entity.CollectSpellLinks(spellId, links)) return nullptr;
        return dynamic_cast<T*>(Admin().GetEntity(links.front()));
    }
    // Counts the living, so a figure drops out when it dies even while its entity is still there.
    // Ids from 200 up are not looked at.
    size_t FiguresOfTeam(uint8_t team) {
        size_t count = 0;
        for (uint32_t id = 1; id < 200; ++id) {
            auto* figure = dynamic_cast<CGdFigure*>(Admin().GetEntity(id));
            if (figure && figure->IsAlive() && figure->GetTeam() == team) ++count;
        }
        return count;
    }
    // The last hit of an upward walk through the ids, so the highest id below 200 counts as the
    // newest. The dead are not skipped; a test looking for a raised figure relies on its id being
    // higher than the others.
    CGdFigure* NewestFigure() {
        CGdFigure* newest = nullptr;
        for (uint32_t id = 1; id < 200; ++id) {
            if (auto* figure = dynamic_cast<CGdFigure*>(Admin().GetEntity(id))) newest = figure;
        }
        return newest;
    }
    // A caster without a spell memory counts as not blocked.
    bool IsBlocked(uint32_t spellId) {
        auto* memory = dynamic_cast<CGdAspectSpellMemory*>(caster->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
        return memory && memory->IsSpellUnavailable(spellId);
    }

    CGdPlayer* player = nullptr;
    CGdFigure* caster = nullptr;
};

// Uses the same format argument of 2 as ReadSummonRecord, so that both directions of a round trip
// agree.
std::string SummonRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}

// The caller owns the result and has to delete it. A record with a wrong version comes out as an
// exception, not as null.
CGdEntity* ReadSummonRecord(const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
}
}  // namespace

// The lifetime effect is due at start + 120, from the record's 12 seconds. The test steps one
// further and then finds the pet dead and its spell gone.
TEST_F(SummonTest, AnAssistPetCannotBeAttackedCastsOnItselfAndDiesAfterItsLifetime) {
    const uint32_t start = Now();
    CGdSpellCreatePet* spell = CastPet(kAssistPet, *caster, caster->GetID());
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsPetAssist());
    EXPECT_FALSE(spell->IsPetBound());
    CGdFigure* pet = PetOf(*spell);
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(spell->IsListening());
    EXPECT_FALSE(pet->HasAspect(CGdAspect::TYPE_ATTACKABLE));
    EXPECT_NE(pet->GetFigureFlags() & 0x20, 0u);
    auto* self = LinkOf<CGdSpellBase>(*pet, kSelfSpell);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetSourceID(), pet->GetID());
    auto* lifetime = LinkOf<CGdSpellLimitLifetimeEffect>(*pet, CGdSpellLimitLifetimeEffect::kSpellId);
    ASSERT_NE(lifetime, nullptr);
    EXPECT_EQ(EventsOf(*lifetime),
              (std::vector<std::pair<uint32_t, uint8_t>>{{start + 120, CGdSpellLimitLifetimeEffect::kKey}}));
    EXPECT_EQ(Held(*caster), 0.0f);

    SpellHitLog& hits = SpellHitLog::On(*pet);
    const uint32_t id = spell->GetID();
    StepTo(start + 121);
    // The lifetime ends with a single hit in the caster's name: hit kind 3 with one damage part of
    // kind 3 and amount 64000.
    EXPECT_EQ(hits.hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " 3 3:64000"}));
    EXPECT_FALSE(pet->IsAlive());
    // The pet's death ended its spell.
    EXPECT_FALSE(Exists(id));
}

TEST_F(SummonTest, ABoundPetGivesItsManaBackWhereItWasHeldAtTheSameLevel) {
    // The caster (level 10) summons for a friend: 2 × int(10 × 0.8 + 0.5) = 16 is held on the caster.
    CGdFigure* master = Figure(25.0f, 20.0f, 1, 3);
    // The master already has 30 set aside on its own account. Should the spell hold or return its
    // 16 on the wrong figure, this number would change.
    master->GetAspectMana()->ModifyReservedPet(30.0f);
    CGdSpellCreatePet* spell = CastPet(kBoundPet, *master, caster->GetID());
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsPetBound());
    CGdFigure* pet = PetOf(*spell);
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->GetOwnerID(), master->GetOwnerID());
    EXPECT_EQ(Held(*caster), 16.0f);
    EXPECT_EQ(Held(*master), 30.0f);
    SpellHitLog& hits = SpellHitLog::On(*pet);

    // Gives the full 16 back to the caster, strikes the pet with a hit that has no attacker, and
    // stops listening to the pet.
    spell->End();
    EXPECT_EQ(Held(*caster), 0.0f);
    EXPECT_EQ(Held(*master), 30.0f);
    EXPECT_EQ(hits.hits, (std::vector<std::string>{"0 1 3:300000"}));
    EXPECT_FALSE(pet->HasListener(static_cast<CGdFigureListener*>(spell)));
}

// 9999 stands for a caster that is not there, so nobody can hold the mana and the spell notes
// holder 0. Ending it must not fall back on the master, whose 30 stay as they were.
TEST_F(SummonTest, ABoundPetWithoutItsCasterHoldsAndGivesBackNothing) {
    CGdFigure* master = Figure(25.0f, 20.0f, 1, 3);
    master->GetAspectMana()->ModifyReservedPet(30.0f);
    CGdSpellCreatePet* spell = CastPet(kBoundPet, *master, 9999);
    ASSERT_NE(spell, nullptr);
    ASSERT_NE(PetOf(*spell), nullptr);
    EXPECT_EQ(spell->GetReservedOn(), 0u);
    spell->End();
    EXPECT_EQ(Held(*master), 30.0f);
}

// In the editor End lets go of the pet without killing it, and the 16 points stay held on the
// caster. In the running game the same call gives them back.
TEST_F(SummonTest, EndingAPetSpellInTheEditorOnlyLeavesThePet) {
    CGdSpellCreatePet* spell = CastPet(kBoundPet, *caster, caster->GetID());
    ASSERT_NE(spell, nullptr);
    CGdFigure* pet = PetOf(*spell);
    ASSERT_NE(pet, nullptr);
    Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    spell->End();
    // Back to the running state at once, so the checks and the teardown do not run as in the
    // editor.
    Admin().SetState(CGdIdAdministration::STATE_READY);
    EXPECT_TRUE(pet->IsAlive());
    EXPECT_FALSE(pet->HasListener(static_cast<CGdFigureListener*>(spell)));
    EXPECT_EQ(Held(*caster), 16.0f);
}

// The whole administration is saved, destroyed and loaded again. Pointers from before do not
// survive this, so the entities are found again by the three ids kept here.
TEST_F(SummonTest, APetSpellKeepsHearingItsPetAfterASaveGame) {
    // A map's player has no save-game record.
    delete player;
    CGdSpellCreatePet* spell = CastPet(kBoundPet, *caster, caster->GetID());
    ASSERT_NE(spell, nullptr);
    const uint32_t spellId = spell->GetID();
    const uint32_t petId = spell->GetPet();
    const uint32_t casterId = caster->GetID();
    CBaseMemoryStreamOutput file;
    {
        // The writer has a block of its own so that it is finished before the bytes are taken from
        // the stream.
        CCnkFileOutput writer(&file, 0, 0, false);
        CGdListenerLoadSaveSave saver;
        Admin().Save(writer, 2, &saver);
        saver.AllEntitiesSaved(writer);
    }
    // From here on the fixture's caster and player must not be used; the checks below go through
    // Admin() instead.
    CGdIdAdministration::DestroyTheInstance();
    const std::string bytes = BytesOf(file);
    CCnkFileInput chunks(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "t");
    CGdListenerLoadSaveLoad loader(chunks);
    Admin().Load(chunks, 2, &loader, nullptr);
    loader.AllEntitiesLoaded();

    auto* read = dynamic_cast<CGdSpellCreatePet*>(Admin().GetEntity(spellId));
    auto* pet = dynamic_cast<CGdFigure*>(Admin().GetEntity(petId));
    CGdEntity* holder = Admin().GetEntity(casterId);
    ASSERT_TRUE(read && pet && holder);
    // Loading has to register the spell with its pet again; without this the death below would not
    // reach it.
    EXPECT_TRUE(pet->HasListener(static_cast<CGdFigureListener*>(read)));
    EXPECT_EQ(Held(*holder), 16.0f);
    // The pet's death reaches the spell, which ends and gives the mana back.
    jobs.KillFigure(*pet, 1);
    EXPECT_TRUE(read->IsEnded());
    EXPECT_EQ(Held(*holder), 0.0f);
}

// Three demons fill the limit: the spell is free before each cast and blocked after the third. The
// limit effect sits on the caster and keeps the list of the demons it counts.
TEST_F(SummonTest, DemonsCountAgainstTheLimitWhichBlocksTheSpellUntilOneDies) {
    CGdFigure* enemy = Figure(30.0f, 20.0f, 2);
    const uint16_t warriors = player->GetWarriorCount();
    const uint32_t start = Now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(IsBlocked(kDemons)) << i;
        // Counted anew before each cast, because the caster and the earlier demons are of team 1
        // as well.
        const size_t before = FiguresOfTeam(1);
        CGdEntity* spell = CastBy(caster->GetID(), kDemons, TargetOf(*enemy));
        ASSERT_NE(spell, nullptr);
        EXPECT_TRUE(dynamic_cast<CGdSpellBase*>(spell)->IsEnded());
        ASSERT_EQ(FiguresOfTeam(1), before + 1) << i;
    }
    EXPECT_TRUE(IsBlocked(kDemons));
    auto* limit = LinkOf<CGdSpellLimitUnitCountEffect>(*caster, CGdSpellLimitUnitCountEffect::kSpellId);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetPossibleUnits(), 0);
    EXPECT_EQ(limit->GetTrackedSpell(), kDemons);

    // Each demon: the caster's side, uncounted, at the enemy, for 600 steps.
    std::vector<uint32_t> ids;
    for (uint32_t id : limit->GetUnits()) {
        auto* demon = dynamic_cast<CGdFigure*>(Admin().GetEntity(id));
        ASSERT_NE(demon, nullptr);
        ids.push_back(demon->GetID());
        EXPECT_EQ(demon->GetOwnerID(), player->GetID());
        EXPECT_EQ(demon->GetTeam(), 1);
        EXPECT_NE(demon->GetFigureFlags() & CGdFigure::FLAG_UNCOUNTED, 0u);
        auto* attack = LinkOf<CGdSpellBase>(*demon, 95);
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->GetAttackThisType(), 3);
        auto* lifetime = LinkOf<CGdSpellLimitLifetimeEffect>(*demon, CGdSpellLimitLifetimeEffect::kSpellId);
        ASSERT_NE(lifetime, nullptr);
        // No step passes between the casts, so the three demons share one end, 600 steps after
        // start.
        EXPECT_EQ(EventsOf(*lifetime),
                  (std::vector<std::pair<uint32_t, uint8_t>>{{start + 600, CGdSpellLimitLifetimeEffect::kKey}}));
    }
    ASSERT_EQ(ids.size(), 3u);

    // Goes through a death that listeners hear of, unlike setting the flag by hand. The middle
    // demon is taken: the other two must keep their order, and one place is free again.
    jobs.KillFigure(*dynamic_cast<CGdFigure*>(Admin().GetEntity(ids[1])), 1);
    EXPECT_FALSE(IsBlocked(kDemons));
    EXPECT_EQ(limit->GetPossibleUnits(), 1);
    EXPECT_EQ(limit->GetUnits(), (std::vector<uint32_t>{ids[0], ids[2]}));
    // Summoned and dead demons leave the owner's population as it was.
    EXPECT_EQ(player->GetWarriorCount(), warriors);
}

TEST_F(SummonTest, NoDemonComesForAFlyingTarget) {
    CGdFigure* flyer = Figure(30.0f, 20.0f, 2);
    flyer->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    const size_t before = FiguresOfTeam(1);
    CGdEntity* spell = CastBy(caster->GetID(), kDemons, TargetOf(*flyer));
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(FiguresOfTeam(1), before);
    // The cast is still announced by one link note, but no limit effect is put on the caster, so a
    // summoning that brings no demon does not use up a place.
    EXPECT_EQ(notes.Of("link").size(), 1u);
    EXPECT_FALSE(caster->HasSpellLink(CGdSpellLimitUnitCountEffect::kSpellId));
}

TEST_F(SummonTest, RaiseDeadTurnsACorpseIntoAFigureOfTheCasterUpToTheLevelCap) {
    // Level 30 lies well above the cap of 10, so the raised figure shows whether the cap is
    // applied.
    CGdFigure* corpse = Figure(30.0f, 30.0f, 2, 30);
    corpse->AddFlags(CGdFigure::FLAG_DEAD);
    auto& corpseJobs = static_cast<RecordingJobManager&>(corpse->GetJobManager());
    corpseJobs.running = true;
    corpseJobs.current = {1, true, 11, 0};
    const uint32_t corpseId = corpse->GetID();
    const uint32_t start = Now();
    // A cast on the ground starts from the world as its target and then gets a point, whose Y
    // takes the z coordinate of the world. The corpse at 30, 30 is one unit from it and well
    // within the range of 10.
    CGdTarget point = TargetOf(*world);
    point.X = 31.0f;
    point.Y = 30.0f;
    CGdEntity* spell = CastBy(caster->GetID(), kRaiseDead, point);
    ASSERT_NE(spell, nullptr);
    EXPECT_FALSE(Exists(corpseId));
    CGdFigure* raised = NewestFigure();
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->GetLevel(), 10);
    EXPECT_EQ(raised->GetOwnerID(), player->GetID());
    EXPECT_EQ(raised->GetTeam(), 1);
    EXPECT_EQ(raised->GetFigureFlags() & 0x28, 0x28u);
    // The figure stands up where the corpse lay, not at the point aimed at, which has x = 31.
    EXPECT_EQ(raised->GetWorldPosition().x, 30.0f);
    auto* lifetime = LinkOf<CGdSpellLimitLifetimeEffect>(*raised, CGdSpellLimitLifetimeEffect::kSpellId);
    ASSERT_NE(lifetime, nullptr);
    EXPECT_EQ(EventsOf(*lifetime),
              (std::vector<std::pair<uint32_t, uint8_t>>{{start + 300, CGdSpellLimitLifetimeEffect::kKey}}));
}

TEST_F(SummonTest, ResurrectRaisesOnlyTheCorpsesOfTheCastersFriends) {
    std::vector<uint32_t> corpses;
    for (uint8_t team : {1, 2}) {
        // The corpses lie at x = 31 and 32, 0 and 1 units from the point, so range lets both
        // through and the team has to decide between them.
        CGdFigure* corpse = Figure(30.0f + float(team), 30.0f, team, 4);
        corpse->AddFlags(CGdFigure::FLAG_DEAD);
        auto& corpseJobs = static_cast<RecordingJobManager&>(corpse->GetJobManager());
        corpseJobs.running = true;
        corpseJobs.current = {1, true, 11, 0};
        corpses.push_back(corpse->GetID());
    }
    CGdTarget point = TargetOf(*world);
    point.X = 31.0f;
    point.Y = 30.0f;
    ASSERT_NE(CastBy(caster->GetID(), kResurrect, point), nullptr);
    EXPECT_FALSE(Exists(corpses[0]));
    EXPECT_TRUE(Exists(corpses[1]));
    CGdFigure* raised = NewestFigure();
    ASSERT_NE(raised, nullptr);
    EXPECT_TRUE(raised->IsAlive());
    // Below the cap of 10 the corpse's own level of 4 is kept.
    EXPECT_EQ(raised->GetLevel(), 4);
}

TEST_F(SummonTest, DieTooStrikesItsCasterWhenItEndsWhileTheGameRuns) {
    CGdFigure* bound = Figure(25.0f, 20.0f, 1);
    auto* spell = dynamic_cast<CGdSpellBase*>(CastBy(caster->GetID(), CGdSpellDieTooEffect::kSpellId, TargetOf(*bound)));
    ASSERT_NE(spell, nullptr);
    SpellHitLog& hits = SpellHitLog::On(*caster);
    EXPECT_FALSE(spell->IsEnded());
    spell->End();
    // A second End must not strike again: the log holds one hit, which names the caster as its own
    // attacker.
    spell->End();
    EXPECT_EQ(hits.hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " 3 3:64000"}));

    // Deleting the bound figure in the editor ends the spell from its destructor; the caster is left alone.
    CGdFigure* edited = Figure(26.0f, 20.0f, 1);
    // A fresh pair is used, since the first caster has already been hit.
    CGdFigure* binder = Figure(22.0f, 20.0f, 1);
    ASSERT_NE(CastBy(binder->GetID(), CGdSpellDieTooEffect::kSpellId, TargetOf(*edited)), nullptr);
    SpellHitLog& binderHits = SpellHitLog::On(*binder);
    Admin().SetState(CGdIdAdministration::STATE_EDITOR);
    delete edited;
    Admin().SetState(CGdIdAdministration::STATE_READY);
    EXPECT_TRUE(binderHits.hits.empty());
    EXPECT_TRUE(binder->IsAlive());
}

TEST_F(SummonTest, RecordsRoundTripAndRefuseOtherVersions) {
    CGdFigure* enemy = Figure(30.0f, 20.0f, 2);
    CGdEntity* pet = CastPet(kBoundPet, *caster, caster->GetID());
    ASSERT_NE(CastBy(caster->GetID(), kDemons, TargetOf(*enemy)), nullptr);
    // The limit effect is not cast directly; it is picked up from the caster, where summoning the
    // demon put it.
    CGdEntity* limit = LinkOf<CGdEntity>(*caster, CGdSpellLimitUnitCountEffect::kSpellId);
    CGdEntity* lifetime = CGdSpellLimitLifetimeEffect::Place(caster->GetID(), 1, 1.0f, *enemy, Now() + 5);
    CGdEntity* dieToo = CastBy(caster->GetID(), CGdSpellDieTooEffect::kSpellId, TargetOf(*enemy));
    // partSize counts back from the end of the record to the version byte of the spell's own part:
    // for the pet, bytes[size - 21] is overwritten. The sizes fit the records as set up here.
    // Where it is 0, the text is a label for messages and no error is expected.
    struct {
        CGdEntity* spell;
        size_t partSize;  // 0: no record of its own
        const char* text;
    } cases[] = {
        {pet, 21, "CGdSpellCreatePet::CGdSpellCreatePet: savefile: wrong version!"},
        {limit, 17, "CGdSpellLimitUnitCountEffect::CGdSpellLimitUnitCountEffect: savefile: wrong version!"},
        {lifetime, 0, "CGdSpellLimitLifetimeEffect"},
        {dieToo, 0, "CGdSpellDieTooEffect"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.spell, nullptr) << c.text;
        const std::string bytes = SummonRecordOf(*c.spell);
        CBaseChecksum32 before;
        c.spell->Crc(before);
        // A save game reads the spell back under its id, so the original goes first.
        delete c.spell;
        {
            // Destroyed at the end of the block, so that the altered record is not read while the
            // copy still has the id.
            std::unique_ptr<CGdEntity> read(ReadSummonRecord(bytes));
            EXPECT_EQ(SummonRecordOf(*read), bytes) << c.text;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << c.text;
        }
        if (c.partSize == 0) continue;
        std::string wrong = bytes;
        wrong[wrong.size() - c.partSize] = 9;
        try {
            delete ReadSummonRecord(wrong);
            ADD_FAILURE() << c.text << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}
