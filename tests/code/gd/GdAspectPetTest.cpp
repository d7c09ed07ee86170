/*
 * Checks how figures with a pet or follower aspect walk after another figure, and what those
 * aspects save, load, checksum and dump. The walking tests set the figure's job and the path map's
 * answers, run a check through Trigger or by advancing the step clock, then compare the job log
 * with the expected goto text. Logs are cleared before a check so that only its own effects count.
 * Mode 1 is the map file and mode 2 the save game. The last test takes both aspects and a player
 * through one save and reload.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectFactory.h"
#include "GdAspectFollower.h"
#include "GdAspectHate.h"
#include "GdAspectPet.h"
#include "GdAspectSpellMemory.h"
#include "GdFigureTestKit.h"
#include "GdGameServices.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerTestKit.h"
#include "TestMessageBox.h"

namespace {
// Spell 9 summons a pet that never hates (flag 0x2); every other spell a pet of PetType 1.
class PetSpells : public IGdResMain {
public:
    uint32_t SpellGetOrderValue(uint32_t) const override { return 0; }
    uint8_t SpellGetFlags(uint32_t spellId) const override { return spellId == 9 ? 0x2 : 0x1; }
};

// One check of an idle test: the figure's job, the path map's answers and whether a walk starts.
struct SWalkCase {
    bool idle;
    bool sameSector;
    float length;
    bool walks;
};

// The fixture owns the spell table that IGdResMain points to, so the pointer is set after the base
// set-up and cleared again before the base tear-down, while the table still exists.
class PetTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        IGdResMain::Set(&spells);
    }
    void TearDown() override {
        IGdResMain::Set(nullptr);
        FigureTest::TearDown();
    }
    CGdFigure* NewPet(uint32_t task = CGdFigure::TASK_PET) { return NewFigure(kNpcUnit, 1, 0, task); }
    RecordingJobManager& JobsOf(CGdFigure* figure) { return static_cast<RecordingJobManager&>(figure->GetJobManager()); }
    // Only the third field of the current job separates the two states: 1 counts as idle, 7 as
    // busy. A job is running in both, so an aspect has to look at which job it is and not just at
    // whether one runs.
    void SetIdle(CGdFigure* figure, bool idle) {
        JobsOf(figure).running = true;
        JobsOf(figure).current = {1, true, idle ? 1u : 7u, 0};
    }
    // Builds the log line of a walk to an entity. Only the target and the maximum distance vary,
    // so a change to the other goto arguments fails the walk tests too. Target 12 with 5.0 gives
    // "goto entity 12 2.0 5.0 6 1 0".
    std::string GotoText(uint32_t target, float max) {
        char text[64];
        std::snprintf(text, sizeof text, "goto entity %u 2.0 %.1f 6 1 0", target, max);
        return text;
    }
    // Creates an aspect on the owner through the factory, as a load does, and expects the record
    // to be used up to its last byte. The cast is unchecked, so T must match the type word at the
    // start of the bytes. The result can be null, as it is for the map records of both aspects.
    template <typename T>
    T* Load(CGdFigure& owner, const std::string& bytes, int mode) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        auto* aspect = IGdAspectFactory::Get().CreateFromStream(owner, in, mode, nullptr);
        // A stream that cannot tell how many bytes remain counts as having 1 left, so it fails the
        // check as well.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        return static_cast<T*>(aspect);
    }

    PetSpells spells;
};
}  // namespace

// A pet starts back only when it is idle, shares its master's sector and has a path longer than
// 3.0 to go; flight adds a shortcut for large distances.
TEST_F(PetTest, IdlePetWalksBackByPathLengthSectorAndFlight) {
    CGdFigure* master = NewFigure(kWarriorUnit);
    CGdFigure* pet = NewPet();
    pet->SetPosition(CMatVector3(12.0f, 0.0f, 20.0f));
    auto* aspect = new CGdAspectPet(*pet, 5, master->GetID());
    EXPECT_EQ(aspect->GetPetType(), 1u);
    EXPECT_EQ(aspect->GetMaster(), master);
    SetIdle(pet, true);

    // The first two cases differ only in length and show that the limit is exclusive: 3.0 stays,
    // 3.5 walks. The third repeats 3.5 with another sector, and the fourth is a busy pet 9.0 away,
    // so either condition alone must stop the walk.
    const SWalkCase cases[] = {
        {true, true, 3.0f, false}, {true, true, 3.5f, true}, {true, false, 3.5f, false}, {false, true, 9.0f, false}};
    for (const SWalkCase& c : cases) {
        SetIdle(pet, c.idle);
        paths.sameSector = c.sameSector;
        paths.pathLength = [&](float, float, float, float) { return c.length; };
        paths.rangeAsked.clear();
        jobs.log.clear();
        EXPECT_EQ(aspect->Trigger(CGdAspectPet::kKey), 1);
        EXPECT_EQ(jobs.log, c.walks ? FigureLog{GotoText(master->GetID(), 5.0f)} : FigureLog{}) << c.length;
        if (c.idle && c.sameSector) {
            // The path length is asked for exactly once, with the range 0 to 5, whether or not a
            // walk follows. The 5 is also the maximum distance in the goto.
            EXPECT_EQ(paths.rangeAsked, (std::vector<std::pair<float, float>>{{0.0f, 5.0f}}));
        }
    }

    // A flying pet more than 5 away walks without asking the path map; at 5 it asks as usual.
    pet->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
    SetIdle(pet, true);
    // With the sector answer negative, a pet that asked the path map would stay. The master stands
    // at x 10, so at 15.5 the pet is 5.5 away and must walk on distance alone. At 15.0 it is
    // exactly 5 away, takes the ordinary check and stops at the sector answer, before any length
    // is asked for.
    paths.sameSector = false;
    for (float x : {15.5f, 15.0f}) {
        pet->SetPosition(CMatVector3(x, 0.0f, 20.0f));
        jobs.log.clear();
        paths.rangeAsked.clear();
        aspect->Trigger(CGdAspectPet::kKey);
        EXPECT_EQ(jobs.log, x > 15.0f ? FigureLog{GotoText(master->GetID(), 5.0f)} : FigureLog{}) << x;
        EXPECT_TRUE(paths.rangeAsked.empty());
    }
}

// Nothing calls Trigger here; the constructor must schedule the first check itself and each check
// the next. Created at step 0, the pet would check at steps 1 and 11, and the run to step 10 shows
// that nothing happens in between.
TEST_F(PetTest, PetChecksOneStepAfterCreationThenEveryTenSteps) {
    CGdFigure* master = NewFigure(kWarriorUnit);
    CGdFigure* pet = NewPet();
    new CGdAspectPet(*pet, 5, master->GetID());
    SetIdle(pet, true);
    paths.pathLength = [](float, float, float, float) { return 4.0f; };
    jobs.log.clear();
    const uint32_t start = CGdTriggerManager::GetInstance().GetStep();
    RunTo(start + 1);
    EXPECT_EQ(jobs.log.size(), 1u);
    RunTo(start + 10);
    EXPECT_EQ(jobs.log.size(), 1u);
    RunTo(start + 11);
    EXPECT_EQ(jobs.log.size(), 2u);
}

// The pet registers as a listener on its master, which is how a change of the master's owner
// reaches it.
TEST_F(PetTest, PetFollowsItsMastersOwnerAndStartsTheRecastWhenItGoes) {
    CGdPlayer* first = NewPlayer(3);
    CGdPlayer* second = NewPlayer(4);
    CGdFigure* master = NewFigure(kCasterUnit, 2, first->GetID());
    CGdFigure* pet = NewPet();
    auto* aspect = new CGdAspectPet(*pet, 33, master->GetID());
    EXPECT_TRUE(master->HasListener(static_cast<CGdFigureListener*>(aspect)));

    // The pet's owner and team are compared only after both calls, so the test requires the final
    // state and does not tell which call passes the team on.
    master->SetTeam(4);
    master->SetOwner(second->GetID(), 0);
    EXPECT_EQ(pet->GetOwnerID(), second->GetID());
    EXPECT_EQ(pet->GetTeam(), 4);

    // The recast is kept in the master's spell memory, not in the pet's. The spell stays available
    // while the pet aspect exists, and deleting the aspect is what makes it unavailable.
    auto* memory = static_cast<CGdAspectSpellMemory*>(master->GetAspect(CGdAspect::TYPE_SPELL_MEMORY));
    ASSERT_NE(memory, nullptr);
    RunTo(5);
    EXPECT_FALSE(memory->IsSpellUnavailable(33));
    delete aspect;
    EXPECT_TRUE(memory->IsSpellUnavailable(33));
    EXPECT_FALSE(master->HasListener(static_cast<CGdFigureListener*>(aspect)));
}

// A bad master does not stop construction; the aspect is still built and a message is reported.
// The recorder keeps its requests, so the counts 1, 2 and 3 and the indexes below depend on the
// order of these steps.
TEST_F(PetTest, MissingOrUnhandledMasterIsReported) {
    TestMessageBoxRecorder reports;
    CGdFigure* pet = NewPet();
    new CGdAspectPet(*pet, 9, 4711);
    ASSERT_EQ(reports.Requests().size(), 1u);
    EXPECT_NE(reports.Requests()[0].text.find(
                  "CGdAspectPet::CGdAspectPet: master not found (PetType: 2 / Master: 4711 / SpellID: 9)"),
              std::string::npos);
    EXPECT_NE(reports.Requests()[0].text.find("[39]"), std::string::npos);

    // This id does resolve to an entity, but to a player, which a pet cannot listen to. That takes
    // a different branch from the unknown id 4711 and names the entity's category instead of the
    // spell.
    CGdPlayer* player = NewPlayer(1);
    CGdFigure* other = NewPet();
    auto* aspect = new CGdAspectPet(*other, 5, player->GetID());
    ASSERT_EQ(reports.Requests().size(), 2u);
    EXPECT_NE(reports.Requests()[1].text.find("CGdAspectPet::CGdAspectPet: unhandled listener type (ID: " +
                                            std::to_string(player->GetID()) + " / Category: 7 / SubCategory: 0)"),
              std::string::npos);
    // Detaching meets the same unsuitable master, so the destructor adds a report of its own.
    delete aspect;
    ASSERT_EQ(reports.Requests().size(), 3u);
    EXPECT_NE(reports.Requests()[2].text.find("[97]"), std::string::npos);
}

// The spell decides whether the pet can hate, while the master's level and the figure's own task
// decide which level it takes.
TEST_F(PetTest, PetHateAndLevelFollowItsKindAndMaster) {
    CGdFigure* enemy = NewFigure(kWarriorUnit);
    CGdFigure* master = NewFigure(kWarriorUnit);
    master->SetLevel(10);

    CGdFigure* passive = NewPet();
    // Spell 9 gives the pet type 2. The same AddHateHigh call that leaves 5.0 on the pet of spell
    // 5 further down must leave 0 here.
    new CGdAspectPet(*passive, 9, master->GetID());
    auto* hate = static_cast<CGdAspectHate*>(passive->GetAspect(CGdAspect::TYPE_HATE));
    hate->AddHateHigh(enemy->GetRef());
    EXPECT_EQ(hate->GetHate(enemy->GetRef()), 0.0f);

    CGdFigure* angry = NewPet();
    new CGdAspectPet(*angry, 5, master->GetID());
    hate = static_cast<CGdAspectHate*>(angry->GetAspect(CGdAspect::TYPE_HATE));
    hate->AddHateHigh(enemy->GetRef());
    EXPECT_EQ(hate->GetHate(enemy->GetRef()), 5.0f);

    // Level 10 × 0.8 rounded; only a figure doing the pet's task takes it.
    angry->ApplyUnitData();
    EXPECT_EQ(angry->GetLevel(), 8);
    // This figure carries the same aspect and has the same master, but its task is a warrior's, so
    // ApplyUnitData leaves it at level 1 and not at 8.
    CGdFigure* notPet = NewPet(CGdFigure::TASK_WARRIOR);
    new CGdAspectPet(*notPet, 5, master->GetID());
    notPet->ApplyUnitData();
    EXPECT_EQ(notPet->GetLevel(), 1);
}

// A map file gets just the type word 26, from which no aspect is created on loading. The save game
// holds the base part, a version byte of 2, the master, the spell and the pet type as one byte.
TEST_F(PetTest, PetRecordOnlyInSaveGames) {
    CGdFigure* master = NewFigure(kWarriorUnit);
    CGdFigure* pet = NewPet();
    auto* aspect = new CGdAspectPet(*pet, 9, master->GetID());

    CBaseMemoryStreamOutput map, save, base;
    aspect->Save(map, 1, nullptr);
    EXPECT_EQ(BytesOf(map), FmtBlobWriter().U16(26).Data());
    CGdListenerLoadSaveSave links;
    aspect->Save(save, 2, &links);
    aspect->CGdAspect::Save(base, 2, nullptr);
    EXPECT_EQ(BytesOf(save), BytesOf(base) + FmtBlobWriter().U8(2).U32(master->GetID()).U32(9).U8(2).Data());
    EXPECT_EQ(BytesOf(links.GetIdStream()), FmtBlobWriter().U32(1).U32(2).Data());

    CGdFigure* other = NewPet();
    auto* loaded = Load<CGdAspectPet>(*other, BytesOf(save), 2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMasterID(), master->GetID());
    EXPECT_EQ(loaded->GetSpellID(), 9u);
    EXPECT_EQ(loaded->GetPetType(), 2u);
    EXPECT_EQ(Load<CGdAspectPet>(*other, BytesOf(map), 1), nullptr);

    // The record carries version 1 where 2 is expected. The factory normally reads the two-byte
    // type word before it calls the constructor, so a direct call has to skip those bytes itself.
    std::string wrong = BytesOf(base) + FmtBlobWriter().U8(1).Data();
    CBaseMemoryStreamInput wrongIn(wrong.data(), uint32_t(wrong.size()), false);
    wrongIn.Seek(2);
    EXPECT_EQ(ErrorOf([&] { CGdAspectPet(*other, wrongIn, 2, nullptr); }), "CGdAspectPet: save-file wrong version!");

    // SpellID is not part of the checksum; the dump's checksum is the base part's alone.
    CBaseChecksum32 crc, expected, baseCrc;
    aspect->Crc(crc);
    aspect->CGdAspect::Crc(expected);
    aspect->CGdAspect::Crc(baseCrc);
    expected << uint32_t(2) << master->GetID();
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());
    CBaseStringTextOutput baseDump, dump;
    aspect->CGdAspect::DebugDump(baseDump);
    aspect->DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# CGdAspectPet #\nCrc: " + std::to_string(baseCrc.GetRegister()) + "\n" +
                                  baseDump.GetText() + "Master: " + std::to_string(master->GetID()) +
                                  "\nSpellID: 9\nPetType: 2\n# \\CGdAspectPet #\n");
}

// Each pair is the search distance and the maximum distance of one class, 0 to 4. Class 3, used by
// the walking test below, gives 3 and 5.
TEST_F(PetTest, FollowerDistanceClasses) {
    CGdFigure* leader = NewFigure(kWarriorUnit);
    CGdFigure* figure = NewFigure(kWarriorUnit);
    const std::pair<float, float> expected[] = {{5.0f, 7.0f}, {8.0f, 11.0f}, {12.0f, 18.0f}, {3.0f, 5.0f}, {0.0f, 0.0f}};
    for (uint32_t c = 0; c < 5; ++c) {
        // The follower lives on the stack, so it is destroyed at the end of a pass and the figure
        // does not carry two of them at once.
        CGdAspectFollower follower(*figure, leader->GetID(), leader->GetID(), c, 0);
        EXPECT_EQ(follower.GetSearchDistance(), expected[c].first) << c;
        EXPECT_EQ(follower.GetMaxDistance(), expected[c].second) << c;
    }
}

// Class 3 searches beyond 3.0, so a path of 4.0 starts a walk and 2.5 does not. The 5.0 in the
// goto text is the maximum distance of that class.
TEST_F(PetTest, IdleFollowerWalksBeyondItsSearchDistanceAndBusyOnesStayScheduled) {
    CGdFigure* chased = NewFigure(kWarriorUnit);
    CGdFigure* figure = NewFigure(kWarriorUnit);
    new CGdAspectFollower(*figure, chased->GetID(), chased->GetID(), 3, 1);
    const SWalkCase cases[] = {
        {true, true, 4.0f, true}, {true, true, 2.5f, false}, {true, false, 4.0f, false}, {false, true, 40.0f, false}};
    // The first check falls one step after creation and later ones follow at intervals of 10. From
    // step 0 the four cases run at 1, 11, 21 and 31, and the closing check at 41, with step 40
    // still quiet.
    uint32_t step = CGdTriggerManager::GetInstance().GetStep() + 1;
    for (const SWalkCase& c : cases) {
        SetIdle(figure, c.idle);
        paths.sameSector = c.sameSector;
        paths.pathLength = [&](float, float, float, float) { return c.length; };
        paths.betweenAsked.clear();
        jobs.log.clear();
        RunTo(step);
        EXPECT_EQ(jobs.log, c.walks ? FigureLog{GotoText(chased->GetID(), 5.0f)} : FigureLog{}) << c.length;
        if (c.idle && c.sameSector) {
            // The follower asks for the path between the two entities by id, from itself to the
            // chased figure, where the pet asks with a range.
            EXPECT_EQ(paths.betweenAsked, (std::vector<std::pair<uint32_t, uint32_t>>{{figure->GetID(), chased->GetID()}}));
        }
        step += 10;
    }
    // The busy one was scheduled again: the next check walks.
    SetIdle(figure, true);
    paths.sameSector = true;
    paths.pathLength = [](float, float, float, float) { return 4.0f; };
    jobs.log.clear();
    RunTo(step - 1);
    EXPECT_TRUE(jobs.log.empty());
    RunTo(step);
    EXPECT_EQ(jobs.log.size(), 1u);
}

// The save game is written as version 3, and version 2 is still read. The ids 41 and 42 need not
// belong to existing entities for any of this.
TEST_F(PetTest, FollowerRecordsVersionsAndBareMapType) {
    CGdFigure* figure = NewFigure(kWarriorUnit);
    auto* follower = new CGdAspectFollower(*figure, 41, 42, 1, 1);
    CBaseMemoryStreamOutput map, save, base;
    follower->Save(map, 1, nullptr);
    EXPECT_EQ(BytesOf(map), FmtBlobWriter().U16(16).Data());
    // The factory reads the map record as the bare type and nothing more.
    EXPECT_EQ(Load<CGdAspectFollower>(*figure, BytesOf(map), 1), nullptr);

    follower->Save(save, 2, nullptr);
    follower->CGdAspect::Save(base, 2, nullptr);
    // After the version byte come master, chased, the auto-follower value, then the maximum before
    // the search distance. The class is not stored, only the two distances it led to: class 1
    // gives 11 and 8.
    EXPECT_EQ(BytesOf(save),
              BytesOf(base) + FmtBlobWriter().U8(3).U32(41).U32(42).U32(1).F32(11.0f).F32(8.0f).Data());
    auto* loaded = Load<CGdAspectFollower>(*figure, BytesOf(save), 2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetAutoFollower(), 1);
    EXPECT_EQ(loaded->GetMaxDistance(), 11.0f);
    EXPECT_EQ(loaded->GetSearchDistance(), 8.0f);

    // Version 2 has no auto-follower field, so the distances follow straight after the ids and the
    // value falls back to 0.
    const std::string v2 = BytesOf(base) + FmtBlobWriter().U8(2).U32(41).U32(42).F32(7.0f).F32(5.0f).Data();
    auto* old = Load<CGdAspectFollower>(*figure, v2, 2);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetChased(), 42u);
    EXPECT_EQ(old->GetAutoFollower(), 0);
    EXPECT_EQ(old->GetMaxDistance(), 7.0f);

    // The factory creates no follower from a map record, so calling the constructor directly is
    // the way to reach its map branch. Both inputs start behind the type word: for the map only
    // the version byte 4 is left, and for the save game substr drops the two type bytes.
    for (int mode : {1, 2}) {
        const std::string wrong = (mode == 1 ? std::string() : BytesOf(base).substr(2)) + FmtBlobWriter().U8(4).Data();
        CBaseMemoryStreamInput in(wrong.data(), uint32_t(wrong.size()), false);
        EXPECT_EQ(ErrorOf([&] { CGdAspectFollower(*figure, in, mode, nullptr); }),
                  mode == 1 ? "CGdAspectFollower: map-file wrong version!" : "CGdAspectFollower: save-file wrong version!");
    }

    CBaseChecksum32 crc, expected;
    follower->Crc(crc);
    follower->CGdAspect::Crc(expected);
    // The checksum takes the fields in the order of the save record, without the version byte.
    expected << uint32_t(41) << uint32_t(42) << int32_t(1) << 11.0f << 8.0f;
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());
    CBaseStringTextOutput baseDump, dump;
    follower->CGdAspect::DebugDump(baseDump);
    follower->DebugDump(dump);
    // This dump prints the follower's complete checksum, unlike the pet's dump, which prints that
    // of the base part.
    EXPECT_EQ(dump.GetText(), "# AspectFollower #\nCrc: " + std::to_string(crc.GetRegister()) + "\n" +
                                  baseDump.GetText() +
                                  "Master: 41\nChased: 42\nAutoFollower: 1\nMaxDistance: 11\nSearchDistance: 8\n"
                                  "# \\AspectFollower #\n");
}

// A player with id 300 is read first, because the master and the follower are created with that
// owner. The state is then dumped, saved, destroyed, loaded and dumped again.
TEST_F(PetTest, SaveGameWithPetsFollowersAndPlayersRoundTrips) {
    TestRPGReader reader;
    IGdRPGDataReader::Set(&reader);
    TestPlayerRecord record;
    record.id = 300;
    record.team = 2;
    const std::string playerBytes = record.Write();
    CBaseMemoryStreamInput playerIn(playerBytes.data(), uint32_t(playerBytes.size()), false);
    IGdEntityFactory::Get().CreateFromStream(playerIn, 2, nullptr, false);
    CGdFigure* master = NewFigure(kWarriorUnit, 2, 300);
    CGdFigure* pet = NewPet();
    new CGdAspectPet(*pet, 9, master->GetID());
    CGdFigure* follower = NewFigure(kWarriorUnit, 2, 300);
    new CGdAspectFollower(*follower, master->GetID(), master->GetID(), 2, 1);
    // Ids are kept because the reload creates new objects; the dump looks its entities up afresh
    // and can therefore run on both sides of it.
    const uint32_t ids[] = {300, master->GetID(), pet->GetID(), follower->GetID()};
    // The player whole, the pet and follower aspects (a loaded figure makes its collision aspect anew, at
    // another place of its aspect list).
    auto dumps = [&] {
        CBaseStringTextOutput out;
        Admin().GetEntity(ids[0])->DebugDump(out);
        Admin().GetEntity(ids[2])->GetAspect(CGdAspect::TYPE_PET)->DebugDump(out);
        Admin().GetEntity(ids[3])->GetAspect(CGdAspect::TYPE_FOLLOWER)->DebugDump(out);
        return out.GetText();
    };
    const std::string before = dumps();

    CBaseMemoryStreamOutput file;
    {
        // The writer and the save listener end with this block, before the bytes of the file are
        // taken. AllEntitiesSaved has to follow Save, with the same listener and writer.
        CCnkFileOutput writer(&file, 0, 0, false);
        CGdListenerLoadSaveSave saver;
        Admin().Save(writer, 2, &saver);
        saver.AllEntitiesSaved(writer);
    }
    // Without this the second dump could find the old entities and pass without anything having
    // been loaded.
    CGdIdAdministration::DestroyTheInstance();
    const std::string bytes = BytesOf(file);
    CCnkFileInput chunks(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "t");
    CGdListenerLoadSaveLoad loader(chunks);
    Admin().Load(chunks, 2, &loader, nullptr);
    // The listener link between pet and master is checked only after this closing call, when both
    // figures exist whatever order they were loaded in.
    loader.AllEntitiesLoaded();
    EXPECT_EQ(dumps(), before);

    auto* newMaster = dynamic_cast<CGdFigure*>(Admin().GetEntity(ids[1]));
    auto* newPet = static_cast<CGdAspectPet*>(Admin().GetEntity(ids[2])->GetAspect(CGdAspect::TYPE_PET));
    ASSERT_TRUE(newMaster && newPet);
    EXPECT_TRUE(newMaster->HasListener(static_cast<CGdFigureListener*>(newPet)));
    EXPECT_EQ(newPet->GetPetType(), 2u);
    auto* newFollower =
        static_cast<CGdAspectFollower*>(Admin().GetEntity(ids[3])->GetAspect(CGdAspect::TYPE_FOLLOWER));
    ASSERT_NE(newFollower, nullptr);
    EXPECT_EQ(newFollower->GetSearchDistance(), 12.0f);
    auto* player = dynamic_cast<CGdPlayerBase*>(Admin().GetEntity(300));
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->GetRPGDataHolder(), nullptr);
    // The reader is local to this test, so the global pointer must not outlive it.
    IGdRPGDataReader::Set(nullptr);
}
