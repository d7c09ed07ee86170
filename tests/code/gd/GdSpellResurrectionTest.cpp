// The spells that bring a player's figures back: the hero fetched to the avatar, the party resurrection, and the
// corpse spells with the drain that soul exchange leaves on its unit, in the stepped spell world.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdAspectHeroFigure.h"
#include "GdBitGrid.h"
#include "GdPathManager.h"
#include "GdPlayerTestKit.h"
#include "GdSpellAwaken.h"
#include "GdSpellFactory.h"
#include "GdSpellSummonHero.h"
#include "GdSpellTestKit.h"

namespace {
// SpellRecords adds no record for kRsResurrectionToo, and the spell that comes of casting it
// answers to kRsResurrection.
enum : uint32_t {
    kRsSummonHero = 76,
    kRsResurrection = 38,
    kRsResurrectionToo = 424,
    kRsAwaken = 392,
    kRsSoulExchange = 393,  // into a titan, drained by 394
    kRsSoulDrain = 394,     // 7 every 500 ms
    kRsQuickDrain = 436,    // 50 ms: every step
    kRsOtherRace = 4,
    kRsOtherRaceUnit = 140,
};

class ResurrectionTest : public SpellWorldTest {
protected:
    // Adds one race and one unit of that race to the base tables, found by chunk id. The awaken
    // test builds its corpse of another race from them. A chunk that the base tables lack is
    // passed over silently, and its entry with it.
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = SpellWorldTest::Tables();
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9004) {
                FmtRace race;
                race.id = kRsOtherRace;
                chunk.entries.push_back(FmtBlob(race));
            } else if (chunk.id == 9006) {
                FmtUnitBase base = FigureUnitBase(kRsOtherRaceUnit, 2);
                base.race = kRsOtherRace;
                FmtUnitRTSPart part;
                part.slotWeight = 2;
                chunk.entries.push_back(FmtBlob(base, part));
            }
        }
        return tables;
    }
    // Soul exchange names the new unit under key 29 and the spell it leaves there under 19. The
    // drains carry their interval in milliseconds under 12 and their damage under 13. A step is
    // 100 ms, so 500 becomes 5 steps, while 50 still becomes 1.
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kRsSummonHero, 0),
                SpellTestRecord(kRsResurrection, 0),
                SpellTestRecord(kRsAwaken, 0),
                SpellTestRecord(kRsSoulExchange, 0, {{29, kTitanUnit}, {19, kRsSoulDrain}}),
                SpellTestRecord(kRsSoulDrain, 0, {{12, 500}, {13, 7}}),
                SpellTestRecord(kRsQuickDrain, 0, {{12, 50}, {13, 7}})};
    }
    // The reader and the path manager are put in place before the saved player is read and the
    // first figure is made. The player has to exist before Own is called, since Own takes the
    // owner's id from it.
    void SetUp() override {
        SpellWorldTest::SetUp();
        IGdRPGDataReader::Set(&reader);
        CGdPathManager::Create(64, 64, block).ApplyPendingBlocking(0);
        TestPlayerRecord record;
        record.team = 1;
        record.rpgLevel = 9;  // units at 3 × 10 / 5 = 6
        record.warriorLimit = 10;
        player = ReadSavedPlayer(record);
        ASSERT_NE(player, nullptr);
        rpg = static_cast<TestRPGData*>(player->GetRPGData());
        rpg->avatarUnit = kAvatarUnit;
        rpg->heroUnit = kHeroUnit;
        caster = Own(kCasterUnit, 2, CGdFigure::TASK_WARRIOR, 20.0f, 20.0f);
    }
    // The base goes down first, so whatever its teardown runs still finds the reader and the path
    // manager. The global reader pointer is cleared before the fixture, which owns the reader, is
    // destroyed.
    void TearDown() override {
        SpellWorldTest::TearDown();
        IGdRPGDataReader::Set(nullptr);
        CGdPathManager::Destroy();
    }
    // A figure of the player at (x, 0, z).
    CGdFigure* Own(uint32_t unit, uint32_t kind, uint32_t task, float x, float z) {
        CGdFigure* figure = NewFigure(unit, kind, player->GetID(), task, 1);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        return figure;
    }
    // Dead, and rotting in its running job.
    static CGdFigure* Kill(CGdFigure* figure) {
        // Sets the flag directly and not through jobs.KillFigure, so the corpse is there without a
        // death being played through. The cast is unchecked and needs a figure whose job manager
        // is a RecordingJobManager.
        figure->AddFlags(CGdFigure::FLAG_DEAD);
        auto& corpseJobs = static_cast<RecordingJobManager&>(figure->GetJobManager());
        corpseJobs.running = true;
        corpseJobs.current = {1, true, 11, 0};
        return figure;
    }
    // Creating the spell already casts it: the tests check the outcome straight afterwards,
    // without a step. A refused cast still returns a spell, so a test for refusal has to look at
    // the world and not just at this pointer.
    CGdSpellBase* CastBy(const CGdEntity& source, uint32_t spellId, const CGdEntity& target) {
        return dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(source.GetID(), 1, 1.0f, spellId, TargetOf(target)));
    }
    // Ids are walked upwards and the last hit is kept, so the highest id counts as the newest.
    // Corpses are included, and a figure with an id of 400 or more would be missed.
    CGdFigure* NewestFigure() {
        CGdFigure* newest = nullptr;
        for (uint32_t id = 1; id < 400; ++id) {
            if (auto* figure = dynamic_cast<CGdFigure*>(Admin().GetEntity(id))) newest = figure;
        }
        return newest;
    }
    static float Percent(const CGdAspectAttributesBase* attribute) {
        return attribute->GetCurrent() / attribute->GetMaximum() * 100.0f;
    }

    CGdBitGrid block{64, 64};
    TestRPGReader reader;
    CGdPlayerBase* player = nullptr;
    TestRPGData* rpg = nullptr;
    CGdFigure* caster = nullptr;
};
}  // namespace

// The avatar stands at 20, 20. The near hero is 20 units off and stays there; the far one, 40 off
// along both axes and so about 56.6 away, is fetched.
TEST_F(ResurrectionTest, SummonHeroFetchesAFarHeroBesideTheAvatarAndLeavesANearOneAlone) {
    CGdFigure* avatar = Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 20.0f, 20.0f);
    CGdFigure* near = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 40.0f, 20.0f);
    CGdFigure* far = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 60.0f, 60.0f);
    // Making the figures may have logged jobs, and the checks below compare the whole log.
    jobs.log.clear();
    CGdSpellBase* refused = CastBy(*avatar, kRsSummonHero, *near);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->IsEnded());
    EXPECT_EQ(Ground(*near).x, 40.0f);
    EXPECT_TRUE(jobs.log.empty());

    ASSERT_NE(CastBy(*avatar, kRsSummonHero, *far), nullptr);
    const float distance = Distance(Ground(*far), Ground(*avatar));
    EXPECT_GT(distance, 1.0f);
    EXPECT_LT(distance, 10.5f);
    // Its running jobs give way to one idle chain.
    EXPECT_EQ(jobs.log, std::vector<std::string>{"add idle"});
    // Only the avatar may fetch, and only a hero.
    const CMatVector2 before = Ground(*far);
    ASSERT_NE(CastBy(*caster, kRsSummonHero, *far), nullptr);
    ASSERT_NE(CastBy(*avatar, kRsSummonHero, *caster), nullptr);
    EXPECT_EQ(Ground(*far).x, before.x);
    EXPECT_EQ(Ground(*caster).x, 20.0f);
}

TEST_F(ResurrectionTest, ResurrectionPartySpawnsTheDeadAvatarOrHeroWhereItFell) {
    CGdFigure* hero = Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 22.0f, 20.0f);
    CGdFigure* avatar = Kill(Own(kAvatarUnit, 4, CGdFigure::TASK_AVATAR, 40.0f, 40.0f));
    player->SetAvatarFigure(avatar->GetID());
    CGdFigure* fallen = Kill(Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 50.0f, 30.0f));
    // Swaps the hero aspect for one with position 2, the slot in which the new hero is looked up
    // later. The old aspect is removed first so that the figure does not carry two of the same
    // type.
    fallen->RemoveAspect(CGdAspect::TYPE_HERO_FIGURE);
    new CGdAspectHeroFigure(*fallen, 2);
    // Without its place in the hero list a hero cannot be spawned again.
    CGdFigure* lost = Kill(Own(kHeroUnit, 3, CGdFigure::TASK_HERO, 50.0f, 50.0f));
    lost->RemoveAspect(CGdAspect::TYPE_HERO_FIGURE);
    const uint32_t avatarId = avatar->GetID();

    // The living are left alone; the spell sits on its caster and always carries id 38.
    CGdSpellBase* none = CastBy(*hero, kRsResurrectionToo, *caster);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetSpellID(), kRsResurrection);
    EXPECT_EQ(none->GetTargetRecord().Ref.ID, hero->GetID());
    EXPECT_EQ(player->GetAvatar().Figure, avatarId);

    ASSERT_NE(CastBy(*hero, kRsResurrectionToo, *avatar), nullptr);
    // A new figure takes the avatar's place instead of the old one getting up, so the id must
    // differ while the position stays near the corpse's.
    const auto* spawned = dynamic_cast<CGdFigure*>(Admin().GetEntity(player->GetAvatar().Figure));
    ASSERT_NE(spawned, nullptr);
    EXPECT_NE(spawned->GetID(), avatarId);
    EXPECT_TRUE(spawned->IsAlive());
    EXPECT_EQ(spawned->GetTask(), CGdFigure::TASK_AVATAR);
    EXPECT_LT(Distance(Ground(*spawned), CMatVector2(40.0f, 40.0f)), 10.5f);

    ASSERT_NE(CastBy(*hero, kRsResurrection, *fallen), nullptr);
    const auto* again = dynamic_cast<CGdFigure*>(Admin().GetEntity(player->GetHeroFigure(2)));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsAlive());
    EXPECT_EQ(again->GetTask(), CGdFigure::TASK_HERO);
    EXPECT_LT(Distance(Ground(*again), CMatVector2(50.0f, 30.0f)), 10.5f);

    ASSERT_NE(CastBy(*hero, kRsResurrection, *lost), nullptr);
    // The lost hero must not turn up in any slot: position 2 still holds the hero raised before
    // it, and 0 marks an empty slot.
    for (uint16_t position = 0; position < CGdPlayerBase::kHeroPositions; ++position)
        EXPECT_EQ(player->GetHeroFigure(position), position == 2 ? again->GetID() : 0u) << position;
}

// The refused figures lie 5 to 9 units from the caster, nearer than the corpse that is raised in
// the end at about 11.2, so distance cannot be what stops them.
TEST_F(ResurrectionTest, AwakenRaisesOnlyTheCastersOwnUnitsCorpseWhenThereIsRoom) {
    struct SCase {
        const char* name;
        CGdFigure* corpse;
    };
    CGdFigure* stranger = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_WARRIOR, 1);
    stranger->SetPosition(CMatVector3(25.0f, 0.0f, 20.0f));
    const SCase refused[] = {
        {"another owner", Kill(stranger)},
        {"another race", Kill(Own(kRsOtherRaceUnit, 2, CGdFigure::TASK_WARRIOR, 26.0f, 20.0f))},
        {"an NPC", Kill(Own(kNpcUnit, 1, CGdFigure::TASK_WARRIOR, 27.0f, 20.0f))},
        {"a worker", Kill(Own(kWorkerUnit, 2, CGdFigure::TASK_WORKER, 28.0f, 20.0f))},
        {"a living unit", Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 29.0f, 20.0f)},
    };
    for (const SCase& c : refused) {
        const uint32_t id = c.corpse->GetID();
        ASSERT_NE(CastBy(*caster, kRsAwaken, *c.corpse), nullptr) << c.name;
        EXPECT_TRUE(Exists(id)) << c.name;
    }
    // Two warrior slots are needed: with nine of ten taken the corpse stays.
    CGdFigure* corpse = Kill(Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 30.0f, 25.0f));
    const uint32_t corpseId = corpse->GetID();
    const uint16_t counted = player->GetWarriorCount();
    // Fills the count up to nine, whatever the figures made so far have added. With a limit of 10
    // one slot is left, and the warrior needs two. This relies on counted being at most 9, or the
    // conversion would wrap.
    player->AddWarriorCount(uint16_t(9 - counted));
    ASSERT_NE(CastBy(*caster, kRsAwaken, *corpse), nullptr);
    EXPECT_TRUE(Exists(corpseId));
    // Takes back all nine, those counted earlier as well. The same corpse is then raised, which
    // shows that the lack of room was what held it back.
    player->DecWarriorCount(9);

    ASSERT_NE(CastBy(*caster, kRsAwaken, *corpse), nullptr);
    EXPECT_FALSE(Exists(corpseId));
    CGdFigure* awake = NewestFigure();
    ASSERT_NE(awake, nullptr);
    EXPECT_TRUE(awake->IsAlive());
    EXPECT_EQ(awake->GetUnitID().GetNumber(), kWarriorUnit);
    EXPECT_EQ(awake->GetOwnerID(), player->GetID());
    EXPECT_EQ(awake->GetTeam(), 1);
    EXPECT_EQ(awake->GetLevel(), 6);
    EXPECT_EQ(Ground(*awake).x, 30.0f);
    EXPECT_FLOAT_EQ(Percent(awake->GetAspectHealth()), 20.0f);
    EXPECT_FLOAT_EQ(Percent(awake->GetAspectMana()), 20.0f);
}

TEST_F(ResurrectionTest, SoulExchangeMakesADrainedUnitOfAnotherType) {
    CGdFigure* corpse = Kill(Own(kWarriorUnit, 2, CGdFigure::TASK_WARRIOR, 30.0f, 25.0f));
    const uint32_t corpseId = corpse->GetID();
    ASSERT_NE(CastBy(*caster, kRsSoulExchange, *corpse), nullptr);
    EXPECT_FALSE(Exists(corpseId));
    CGdFigure* exchanged = NewestFigure();
    ASSERT_NE(exchanged, nullptr);
    EXPECT_EQ(exchanged->GetUnitID().GetNumber(), kTitanUnit);
    // Comparing with the full mask demands that bits 0x20 and 0x08 are both set; a plain test for
    // non-zero would pass with one of them.
    EXPECT_EQ(exchanged->GetFigureFlags() & 0x28, 0x28u);
    EXPECT_EQ(exchanged->GetOwnerID(), player->GetID());
    EXPECT_EQ(exchanged->GetLevel(), 6);
    auto* drain = LinkOf<CGdSpellSoulExchangeDOT>(*exchanged, kRsSoulDrain);
    ASSERT_NE(drain, nullptr);
    EXPECT_EQ(drain->GetSourceID(), 0u);
    EXPECT_EQ(drain->GetTriggerSteps(), 5u);
    EXPECT_EQ(drain->GetDamageDOT(), 7.0f);
}

// With an interval of 5 the hits fall at start, start + 5 and start + 10; with 1 at start, start +
// 1 and start + 2. That makes three before the victim is killed, and no fourth may follow.
TEST_F(ResurrectionTest, TheDrainTicksAtCastingAndThenEveryStepsUntilItsTargetDies) {
    const struct {
        uint32_t spellId;
        uint32_t every;
    } cases[] = {{kRsSoulDrain, 5}, {kRsQuickDrain, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spellId);
        CGdFigure* victim = Figure(30.0f, 30.0f, 2);
        SpellHitLog& hits = SpellHitLog::On(*victim);
        const uint32_t start = Now();
        auto* drain = dynamic_cast<CGdSpellSoulExchangeDOT*>(CGdSpellFactory::GetInstance().Create(
            0, 0, 1.0f, c.spellId, TargetOf(*victim)));
        ASSERT_NE(drain, nullptr);
        const uint32_t drainId = drain->GetID();
        // Step notes wakes for watched spells alone, so this has to come before the first StepTo.
        Watch(*drain);
        wakes.clear();
        EXPECT_EQ(hits.hits, std::vector<std::string>{"0 3 8:7"});
        StepTo(start + 2 * c.every);
        EXPECT_EQ(hits.hits.size(), 3u);
        EXPECT_EQ(wakes, (std::vector<SWake>{{drainId, start + c.every, 94}, {drainId, start + 2 * c.every, 94}}));
        // Nothing ends the drain by hand. By its next due step, start + 15 for the slower one, it
        // has to be gone by itself without striking again.
        jobs.KillFigure(*victim, 1);
        StepTo(start + 3 * c.every);
        EXPECT_FALSE(Exists(drainId));
        EXPECT_EQ(hits.hits.size(), 3u);
    }
}

TEST_F(ResurrectionTest, TheDrainsRecordRoundTripsAndRefusesOtherVersions) {
    CGdFigure* victim = Figure(30.0f, 30.0f, 2);
    CGdEntity* drain = CGdSpellFactory::GetInstance().Create(0, 0, 2.0f, kRsSoulDrain, TargetOf(*victim));
    ASSERT_NE(drain, nullptr);
    CBaseMemoryStreamOutput out;
    drain->Save(out, 2, nullptr);
    const std::string bytes = BytesOf(out);
    CBaseChecksum32 before;
    drain->Crc(before);
    CBaseStringTextOutput dump;
    drain->DebugDump(dump);
    EXPECT_NE(dump.GetText().find("TriggerSteps: 5\nDamageDOT: 7\n# \\CGdSpellSoulExchangeDOT #"), std::string::npos);
    // The record brings the drain back under its old id, so the original is removed before
    // reading.
    delete drain;
    {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        std::unique_ptr<CGdEntity> read(CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr));
        CBaseMemoryStreamOutput again;
        read->Save(again, 2, nullptr);
        EXPECT_EQ(BytesOf(again), bytes);
        CBaseChecksum32 after;
        read->Crc(after);
        EXPECT_EQ(after.GetRegister(), before.GetRegister());
    }
    std::string wrong = bytes;
    // The drain's own part fills the last nine bytes and starts with its version, so this changes
    // the version and leaves the rest as saved.
    wrong[wrong.size() - 9] = 2;
    CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
    try {
        delete CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CGdSpellSoulExchangeDOT::CGdSpellSoulExchangeDOT: savefile: wrong version!");
    }
}
