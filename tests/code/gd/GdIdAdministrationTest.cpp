/*
 * Exercises the registry that hands out entity ids and finds entities by id, category and tag,
 * along with its listeners, chunked saves and desync dumps. Most tests take a TestGameData, fill
 * its administration through NewEntity and compare return values or a text log. Save tests write
 * through SaveToBytes into memory, and load tests read such bytes, or hand-built chunks, back
 * through OpenBytes. Before loading they destroy the administration's singleton, so that
 * game.Admin() starts empty and nothing from the saving side can make a check pass. Ids are handed
 * out in order of creation, so the expected logs and records can name them as plain numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdEntityTestKit.h"
#include "GdLoadProgress.h"
#include "MatVector3.h"
#include "TestMessageBox.h"
#include "TestReferenceCrc.h"
#include "TestTempDir.h"

namespace {
// Logs every notification it gets and runs an optional action first.
class LoggingListener : public CGdIdAdministrationListener {
public:
    // The log is held by reference, so it has to outlive the listener; tests that share one log
    // between listeners tell them apart by the name put before each entry.
    LoggingListener(TestLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void OnStateChange(uint32_t state, uint32_t previous) override {
        Log("state " + std::to_string(state) + "<-" + std::to_string(previous));
    }
    void OnMapTeardown() override { Log("teardown"); }
    void OnEntityCreate(CGdEntity* e) override { Log("create " + std::to_string(e->GetID())); }
    void OnEntityDestroy(CGdEntity* e) override { Log("destroy " + std::to_string(e->GetID())); }
    // The tag is logged in the spelling it arrives with, which lets the tag test see that
    // differing case is passed on unchanged.
    void OnTagAdded(const char* tag, uint32_t id) override {
        Log(std::string("tag ") + tag + " " + std::to_string(id));
    }
    void OnCommandEvent() override { Log("command"); }
    void OnTeamChange(CGdEntity* e, uint32_t previous) override {
        Log("team " + std::to_string(e->GetID()) + " " + std::to_string(previous));
    }
    // Coordinates are cut to whole numbers and the height is left out: (3, 0, 4) with spell 7
    // gives "at 7 3,4".
    void OnSpellEffectAtPosition(uint32_t spell, const CMatVector3& p) override {
        Log("at " + std::to_string(spell) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.z)));
    }
    // The three floats are logged as one sum with six decimals, and the strength in whole tenths:
    // 1.25, 2, 3 and 0.5 give "e20 6.250000 5".
    void OnSpellEvent20(float x, float height, float z, double strength) override {
        Log("e20 " + std::to_string(x + height + z) + " " + std::to_string(int(strength * 10)));
    }
    std::function<void()> action;

private:
    // The entry goes into the log before the action runs, so whatever the action sets off is
    // logged after it.
    void Log(const std::string& text) {
        m_Log.push_back(m_Name + ": " + text);
        if (action) action();
    }
    TestLog& m_Log;
    std::string m_Name;
};

// Counts the progress calls of a load, so that a test can check their number without any display.
class CountingProgress : public CGdLoadProgress {
public:
    void OnProgress() override { ++calls; }
    int calls = 0;
};

// When `links` is given, its own chunks are written behind the entities' chunks into the same
// file; they can only be complete once Save has gone through all entities.
std::string SaveToBytes(CGdIdAdministration& admin, int mode, CGdListenerLoadSaveSave* links = nullptr) {
    CBaseMemoryStreamOutput file;
    {
        // The writer lives in an inner scope so that it is destroyed before the bytes are taken;
        // anything its destructor still writes is then part of the result.
        CCnkFileOutput writer(&file, 0, 0, false);
        admin.Save(writer, mode, links);
        if (links) links->AllEntitiesSaved(writer);
    }
    return Bytes(file);
}

// The reader takes over the stream through the unique_ptr, so callers only have to keep the
// reader.
std::unique_ptr<CCnkFileInput> OpenBytes(const std::string& bytes) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "test");
}

// Keeps the order of the file, since the tests compare the sequence of chunks and not just the
// set.
std::vector<std::pair<uint16_t, uint16_t>> ChunkIdsAndVersions(const std::string& bytes) {
    std::vector<std::pair<uint16_t, uint16_t>> result;
    for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(bytes).chunks)
        result.emplace_back(chunk.id, chunk.version);
    return result;
}

// Builds the expected bytes of a bare entity by hand, independently of the code that saves it. The
// record holds no id, because maps do not store one. Version 2 with a subcategory takes 4 + 4 + 1
// + 2 = 11 bytes; version 1 without one takes 4 + 1 + 4 = 9.
std::string EntityRecord(uint32_t category, uint32_t subCategory, bool withSubCategory, uint8_t version = 2) {
    FmtBlobWriter w;
    w.U32(category);
    if (withSubCategory) w.U32(subCategory);
    w.U8(version);
    // No aspects: version 1 counts them in 32 bits, version 2 in 16.
    return version == 1 ? w.U32(0).Data() : w.U16(0).Data();
}
}  // namespace

TEST(GdIdAdministration, IdsStartAtOneAndRestartAfterClear) {
    TestGameData game;
    EXPECT_EQ(game.Admin().GetNewID(), 1u);
    EXPECT_EQ(game.Admin().GetNewID(), 2u);
    // These two take ids 3 and 4, so the 1 expected at the end can only come from the restart in
    // Clear.
    NewEntity(CGdEntity::CATEGORY_FIGURE);
    NewEntity(CGdEntity::CATEGORY_WORLD);
    game.Admin().Clear();
    EXPECT_EQ(game.Admin().GetWorldEntity(), nullptr);
    EXPECT_TRUE(game.Admin().IsCategoryEmpty(CGdEntity::CATEGORY_FIGURE));
    EXPECT_EQ(game.Admin().GetNewID(), 1u);
}

TEST(GdIdAdministration, RunningOutOfIdsIsReportedAndGivesZero) {
    TestMessageBoxRecorder boxes;
    // The argument is the first id to be given, here also the last one: 0xFFFFFFFD still goes out,
    // and from then on GetNewID answers 0.
    CGdIdAdministration admin(0xFFFFFFFDu);
    EXPECT_EQ(admin.GetNewID(), 0xFFFFFFFDu);
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_EQ(admin.GetNewID(), 0u);
    // Asked a second time to show that the counter stays exhausted and does not wrap round to
    // small ids already in use.
    EXPECT_EQ(admin.GetNewID(), 0u);
    // Each failed call opens its own message box, hence two for two calls.
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_NE(boxes.Requests()[0].text.find(".\\GdIdAdministration.cpp\n[288]"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("CGdIdAdministration::GetNewID: no more ID's left..."),
              std::string::npos);
    // There is no TestGameData in this test, so the trigger manager's singleton is dropped by hand
    // and not left to the next test.
    CGdTriggerManager::DestroyTheInstance();
}

TEST(GdIdAdministration, RegistriesByIdAndCategory) {
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    // The world gets id 1 and the figure id 2. The world is counted in its category but is not
    // found by id, so it has to be fetched through GetWorldEntity.
    TestEntity* world = NewEntity(CGdEntity::CATEGORY_WORLD);
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE, 3);
    EXPECT_EQ(admin.GetWorldEntity(), world);
    EXPECT_EQ(admin.GetEntity(world->GetID()), nullptr);
    EXPECT_FALSE(admin.Exists(world->GetID()));
    EXPECT_EQ(admin.GetCategoryCount(CGdEntity::CATEGORY_WORLD), 1u);
    // The lookup goes by the id alone: category 5 and subcategory 5 are both wrong for this figure
    // and it is found all the same.
    EXPECT_EQ(admin.GetEntityByRef(CGdEntityRef(5, 5, figure->GetID())), figure);

    struct Case {
        CGdEntityRef ref;
        bool valid;
    };
    // Unlike GetEntityByRef, IsRefValid compares all three parts. A subcategory of 0 is no
    // wildcard, and even the world's own reference 8/0/1 is refused, because the world cannot be
    // found by id.
    for (const Case& c : std::vector<Case>{{{1, 3, 2}, true},
                                           {{1, 0, 2}, false},
                                           {{2, 3, 2}, false},
                                           {{1, 3, 9}, false},
                                           {{8, 0, 1}, false}}) {
        EXPECT_EQ(admin.IsRefValid(c.ref), c.valid)
            << c.ref.Category << "/" << c.ref.SubCategory << "/" << c.ref.ID;
    }

    // The map starts with a stale entry to show that GetCategoryMap replaces the contents, even
    // when the category has no entities.
    CGdIdAdministration::EntityMap map{{77, nullptr}};
    EXPECT_TRUE(admin.GetCategoryMap(map, CGdEntity::CATEGORY_WATER).empty());
    EXPECT_TRUE(admin.IsCategoryEmpty(CGdEntity::CATEGORY_WATER));
    EXPECT_EQ(admin.GetFigureMap(map), (CGdIdAdministration::EntityMap{{2, figure}}));

    // Deleting an entity takes it out of the registry, so the world pointer must not be left
    // dangling.
    delete world;
    EXPECT_EQ(admin.GetWorldEntity(), nullptr);
}

TEST(GdIdAdministration, TheLaterOfTwoEntitiesWithOneIdStays) {
    TestGameData game;
    // Takes id 1, the same id that the record below carries behind its version byte.
    TestEntity* first = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // A save game may name one id twice: the later registration wins, and keeps its place when the first
    // goes.
    const std::string record =
        FmtBlobWriter().U32(1).U32(0).U8(2).U32(1).U16(0).U16(0).U8(1).U16(0).U16(0).Data();
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    // Mode 2 reads a save game, where the entity takes its id from the stream; in a map it would
    // get a fresh one and there would be no clash.
    CGdEntity* twin = game.entities.CreateFromStream(in, 2, nullptr, false);
    EXPECT_EQ(game.Admin().GetEntity(1), twin);
    // The removal has to compare the entity and not just the id, otherwise deleting the first
    // would unregister its twin.
    delete first;
    EXPECT_EQ(game.Admin().GetEntity(1), twin);
    EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 1u);
}

TEST(GdIdAdministration, QueriesThroughTheEntityClasses) {
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    TestEntity* dead = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // Has the same link pair as `match` and a lower id, so it would be found first if dead figures
    // were not passed over.
    dead->figureLinks = std::make_pair(4u, 5u);
    dead->alive = false;
    TestEntity* other = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // Agrees in the first number only, so both parts of the pair must be compared.
    other->figureLinks = std::make_pair(4u, 6u);
    TestEntity* match = NewEntity(CGdEntity::CATEGORY_FIGURE);
    match->figureLinks = std::make_pair(4u, 5u);
    EXPECT_EQ(admin.FindFigureByLink(4, 5), match);
    // The order of the two numbers counts: 4, 5 is not found as 5, 4.
    EXPECT_EQ(admin.FindFigureByLink(5, 4), nullptr);

    // With no player at all the answer is 0, the same as for players without a value.
    EXPECT_EQ(admin.GetFirstHumanPlayerValue(), 0u);
    NewEntity(CGdEntity::CATEGORY_PLAYER);
    NewEntity(CGdEntity::CATEGORY_PLAYER)->humanValue = 9;
    NewEntity(CGdEntity::CATEGORY_PLAYER)->humanValue = 3;
    // The first player has no value set and is skipped. Of the other two the earlier one counts,
    // so the result is 9 and not the smaller 3.
    EXPECT_EQ(admin.GetFirstHumanPlayerValue(), 9u);

    // Only real buildings have locators to check; other entities of the category are passed over.
    NewEntity(CGdEntity::CATEGORY_BUILDING);
    admin.CheckBuildingsAfterLoad();
}

TEST(GdIdAdministration, TagsIgnoreCaseAndKeepTheFirstEntity) {
    TestLog log;
    // Declared before the game data and therefore destroyed after it, so the administration does
    // not hold a dead listener while it shuts down.
    LoggingListener listener(log, "L");
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    admin.AddListener(&listener, "L");
    TestEntity* a = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* b = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // Drops the two "create" entries, leaving the log to the tag calls.
    log.clear();
    admin.AddTag("pl_Hero", a->GetID());
    // The tag is already taken by `a`, ignoring case. The listeners are told of the call all the
    // same, but the lookup below still gives the first entity.
    admin.AddTag("PL_HERO", b->GetID());
    EXPECT_EQ(log, (TestLog{"L: tag pl_Hero 1", "L: tag PL_HERO 2"}));
    EXPECT_EQ(admin.GetEntityByTag("pl_hero"), a);
    admin.RemoveTag("Pl_Hero");
    EXPECT_EQ(admin.GetEntityByTag("pl_Hero"), nullptr);
    // A tag may name an id that has no entity; the lookup then gives null and reports nothing.
    admin.AddTag("ghost", 99);
    EXPECT_EQ(admin.GetEntityByTag("ghost"), nullptr);
    admin.RemoveListener(&listener);
}

TEST(GdIdAdministration, RenameTagReplacesTheTagAspectAndPlayerKitTags) {
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    TestEntity* npc = NewEntity(CGdEntity::CATEGORY_FIGURE);
    // The aspect attaches itself to the entity in its constructor, which is why no pointer is
    // kept; GetAspect finds it again below.
    new CGdAspectNPCTag(*npc, "Old");
    TestEntity* kit = NewEntity(CGdEntity::CATEGORY_PLAYER_KIT);
    new CGdAspectPlayerKit(*kit, "Old");
    TestEntity* otherKit = NewEntity(CGdEntity::CATEGORY_PLAYER_KIT);
    // "Older" begins with "Old", so it would be changed too if the rename matched only the start
    // of a tag.
    new CGdAspectPlayerKit(*otherKit, "Older");

    // Renaming an unknown tag has to leave everything as it is, and must not give any entity the
    // tag "X".
    admin.RenameTag("Missing", "X");
    admin.RenameTag("Old", "New");
    EXPECT_EQ(admin.GetEntityByTag("Old"), nullptr);
    EXPECT_EQ(admin.GetEntityByTag("New"), npc);
    // The cast goes without a check, so this helper is only for entities that carry a player kit
    // aspect.
    auto kitOf = [](const CGdEntity* e) {
        return static_cast<CGdAspectPlayerKit*>(e->GetAspect(CGdAspect::TYPE_PLAYER_KIT))->GetPlayerKit();
    };
    // The tag lives in two places, the lookup table and the aspect on the entity; both have to
    // change, or a later save would bring the old name back.
    EXPECT_EQ(static_cast<CGdAspectNPCTag*>(npc->GetAspect(CGdAspect::TYPE_NPC_TAG))->GetNPCTag(), "New");
    EXPECT_EQ(kitOf(kit), "New");
    EXPECT_EQ(kitOf(otherKit), "Older");
}

TEST(GdIdAdministration, ListenersAreToldOverACopy) {
    TestLog log;
    LoggingListener first(log, "A");
    LoggingListener second(log, "B");
    LoggingListener late(log, "C");
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    admin.AddListener(&first, "A");
    admin.AddListener(&second, "B");
    // A removes itself and registers C while it is told; B is still told, C only from the next event on.
    first.action = [&] {
        admin.RemoveListener(&first);
        // The list is B, C once A has left and C has joined at the end, which gives the order of
        // the later entries.
        admin.AddListener(&late, "C");
        first.action = nullptr;
    };
    // Delivery goes over the list as it was at the start, A and B. Walking the live list while A
    // takes itself out could skip B or tell C too early.
    admin.NotifyCommandEvent();
    TestEntity* player = NewEntity(CGdEntity::CATEGORY_PLAYER);
    admin.NotifyTeamChange(player, 4);
    EXPECT_EQ(log, (TestLog{"A: command", "B: command", "B: create 1", "C: create 1", "B: team 1 4",
                            "C: team 1 4"}));
    EXPECT_FALSE(admin.HasListener(&first));
    EXPECT_TRUE(admin.HasListener(&late));

    log.clear();
    // A listener may be registered twice. The list is now B, C, B; removing B takes away the first
    // entry and leaves C, B, so C is told first from here on.
    admin.AddListener(&second, "B again");
    admin.RemoveListener(&second);  // the first entry only
    admin.RemoveListener(&first);   // not registered: nothing happens
    admin.NotifySpellEffectAtPosition(7, CMatVector3(3, 0, 4));
    admin.NotifySpellEvent20(1.25f, 2.0f, 3.0f, 0.5);
    EXPECT_EQ(log, (TestLog{"C: at 7 3,4", "B: at 7 3,4", "C: e20 6.250000 5", "B: e20 6.250000 5"}));
    admin.RemoveListener(&second);
    admin.RemoveListener(&late);
}

TEST(GdIdAdministration, StateChangesAndTeardown) {
    TestLog log;
    LoggingListener listener(log, "L");
    {
        // The game data ends with this scope, while the log and the listener outside it still
        // stand to receive the teardown notifications.
        TestGameData game;
        CGdIdAdministration& admin = game.Admin();
        EXPECT_EQ(admin.GetState(), CGdIdAdministration::STATE_READY);
        admin.AddListener(&listener, "L");
        admin.SetState(CGdIdAdministration::STATE_EDITOR);
        NewEntity(CGdEntity::CATEGORY_FIGURE);
        NewEntity(CGdEntity::CATEGORY_WORLD);
    }
    // On shutdown the state changes first, then the teardown is announced, and only then do the
    // entities go, by ascending id. A listener can therefore still reach the entities when it
    // hears of the teardown.
    EXPECT_EQ(log, (TestLog{"L: state 8<-7", "L: create 1", "L: create 2", "L: state 6<-8", "L: teardown",
                            "L: destroy 1", "L: destroy 2"}));
}

TEST(GdIdAdministration, ClockDeletesFlaggedSpellsAfterAStep) {
    TestGameData game;
    TestLog log;
    TestEntity* keep = NewEntity(CGdEntity::CATEGORY_SPELL);
    TestEntity* done = NewEntity(CGdEntity::CATEGORY_SPELL);
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    done->flagged = true;
    figure->flagged = true;  // only spells are looked at
    // With the log attached the entity records its trigger call and its destruction, which shows
    // the order of the two.
    done->log = &log;
    game.Clock().TriggerAddEveryStep(done, 1);
    game.Clock().SetStep(1);
    game.Clock().TriggerRun();
    // The trigger of entity 2 still runs in the step and the deletion comes after it, so an entity
    // is not destroyed in the middle of its own call.
    EXPECT_EQ(log, (TestLog{"trigger 2/1", "~2"}));
    EXPECT_EQ(game.Admin().GetEntity(keep->GetID()), keep);
    EXPECT_EQ(game.Admin().GetEntity(figure->GetID()), figure);
    // `done` has been deleted and must not be touched any more, so its id is written out as 2.
    EXPECT_EQ(game.Admin().GetEntity(2), nullptr);
    // The destroyed spell leaves no trigger behind, although it was set to repeat every step.
    EXPECT_EQ(EventCount(game.Clock()), 0u);
}

TEST(GdIdAdministration, MapSaveWritesTheChunksInOrder) {
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    admin.GetTeamManager().AddTeam("tm_Red", {1, 2, 0});
    // Listed in the order of the chunks expected below, which start with the team chunk 1014:
    // category 8 goes to 1000, 3 to 1001 and 16 to 1002.
    const std::vector<uint32_t> categories = {8,  7,  11, 14, 3,  5, 2,  1,  13, 10,
                                              17, 18, 19, 16, 15, 4, 20, 21, 22, 6};
    // The subcategory is the category plus 100, so a record in the wrong chunk shows at once: the
    // world must appear as 8, 108 and the first object as 3, 103.
    for (uint32_t category : categories) NewEntity(category, category + 100);
    TestEntity* chest = NewEntity(CGdEntity::CATEGORY_OBJECT, 3);
    new CGdAspectLoot(*chest);
    TestEntity* full = NewEntity(CGdEntity::CATEGORY_OBJECT, 3);
    // An aspect of the same type that does have content. It stays in the record as count 1, type 6
    // and the value 2, while the empty loot of the chest leaves a count of 0.
    new TestAspect(*full, CGdAspect::TYPE_LOOT, 2);

    const std::string bytes = SaveToBytes(admin, 1);
    const std::vector<std::pair<uint16_t, uint16_t>> expectedChunks = {
        {1014, 1}, {1000, 2}, {1013, 2}, {1015, 2}, {1016, 2}, {1001, 2}, {1003, 2},
        {1006, 3}, {1007, 2}, {1008, 2}, {1004, 2}, {1010, 2}, {1011, 2}, {1012, 2},
        {1002, 1}, {1009, 1}, {1018, 1}, {1020, 1}, {1021, 1}, {1022, 1}, {1024, 1}};
    EXPECT_EQ(ChunkIdsAndVersions(bytes), expectedChunks);
    const FmtCnkFile file = FmtCnkReadFile(bytes);
    // The team chunk holds just what the team manager writes by itself, with no header of the
    // administration around it.
    CBaseMemoryStreamOutput teams;
    admin.GetTeamManager().Save(teams);
    EXPECT_EQ(file.chunks[0].payload, Bytes(teams));
    EXPECT_EQ(file.chunks[1].payload, EntityRecord(8, 108, true));
    // Objects by ascending id; the empty loot aspect is gone from the map and from the entity.
    EXPECT_EQ(file.chunks[5].payload, EntityRecord(3, 103, true) +
                                          FmtBlobWriter().U32(3).U32(3).U8(2).U16(0).Data() +
                                          FmtBlobWriter().U32(3).U32(3).U8(2).U16(1).U16(6).U32(2).Data());
    // Saving a map changes the live entity as well: the empty aspect is really removed and not
    // merely left out of the file.
    EXPECT_FALSE(chest->HasAspect(CGdAspect::TYPE_LOOT));
}

TEST(GdIdAdministration, MapLoadReadsEveryChunkKindInOrder) {
    TestGameData game;
    // Written independently: current and older chunk versions, an unknown version, and the spell chunk.
    const std::vector<FmtCnkChunk> chunks = {
        Chunk(1007, 1, EntityRecord(1, 0, false) + EntityRecord(1, 0, false, 1)),
        Chunk(1006, 3, EntityRecord(2, 5, true)),
        Chunk(1000, 2, EntityRecord(8, 0, true)),
        Chunk(1001, 9, EntityRecord(3, 0, true)),  // a version nobody reads
        Chunk(1002, 1, EntityRecord(16, 4, true)),
        Chunk(1024, 1, EntityRecord(6, 0, true)),
        Chunk(1017, 1, FmtBlobWriter().U32(500).Data()),  // maps ignore it
        Chunk(1014, 1, FmtBlobWriter().U8(4).U16(0).U16(1).Str("TM_A").U8(3).U8(4).U32(0).Data()),
    };
    // The chunks are deliberately out of order, with figures before the world and the teams last,
    // so the order of the calls below can only come from the loader.
    const std::string bytes = FmtCnkWriteFile({}, chunks);
    auto reader = OpenBytes(bytes);
    CountingProgress progress;
    game.Admin().Load(*reader, 1, nullptr, &progress);
    // Progress is reported 21 times for a file of 8 chunks. That is the number of chunk kinds a
    // map save writes, so kinds absent from the file count too.
    EXPECT_EQ(progress.calls, 21);
    // No "entity 3" appears, because the object chunk has version 9 and is skipped whole. The two
    // figures from the version 1 chunk go through the old reader, which expects no subcategory.
    EXPECT_EQ(game.entities.calls, (TestLog{"entity 8", "entity 2", "entity 1 old", "entity 1 old", "spell",
                                            "entity 16", "entity 6"}));
    // The file spells the name "TM_A"; team names are found without regard to case, as tags are.
    EXPECT_EQ(game.Admin().GetTeamManager().FindTeam("tm_a").id, 3u);
    EXPECT_NE(game.Admin().GetWorldEntity(), nullptr);
    EXPECT_EQ(game.Admin().GetCategoryCount(CGdEntity::CATEGORY_FIGURE), 2u);
    // Six entities were read and got ids 1 to 6, so the next is 7. Had chunk 1017 been used,
    // counting would go on from its 500.
    EXPECT_EQ(game.Admin().GetNewID(), 7u);

    // Starts again with an empty administration, or the check for a missing world would see the
    // one loaded above.
    CGdIdAdministration::DestroyTheInstance();
    auto empty = OpenBytes(FmtCnkWriteFile({}, {}));
    game.Admin().Load(*empty, 1, nullptr, nullptr);  // nothing there, nothing to call
    EXPECT_TRUE(game.Admin().IsCategoryEmpty(CGdEntity::CATEGORY_WORLD));
}

TEST(GdIdAdministration, SaveGameRoundTripKeepsIdsAndNextId) {
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    NewEntity(CGdEntity::CATEGORY_WORLD);
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE, 6);
    TestEntity* chest = NewEntity(CGdEntity::CATEGORY_OBJECT);
    new TestAspect(*chest, CGdAspect::TYPE_LOOT, 1);
    TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    figure->GetSpellLinks() = {{spell->GetID(), 0, 33}};
    // These two ids, 5 and 6, are used up without an entity, so the highest saved id is 4 while
    // the next free one is 7.
    admin.GetNewID();
    admin.GetNewID();
    CGdListenerLoadSaveSave saver;
    const std::string bytes = SaveToBytes(admin, 2, &saver);
    std::vector<uint16_t> ids;
    for (const auto& [id, version] : ChunkIdsAndVersions(bytes)) ids.push_back(id);
    // Compared with a map, a save game adds 1017 after the entity chunks; the listener links 2000
    // and 2001 come from the saver and close the file.
    EXPECT_EQ(
        ids, (std::vector<uint16_t>{1014, 1000, 1013, 1015, 1016, 1001, 1003, 1006, 1007, 1008, 1004, 1010,
                                    1011, 1012, 1002, 1009, 1018, 1020, 1021, 1022, 1024, 1017, 2000, 2001}));

    CGdIdAdministration::DestroyTheInstance();
    auto reader = OpenBytes(bytes);
    CGdListenerLoadSaveLoad loader(*reader);
    game.Admin().Load(*reader, 2, &loader, nullptr);
    // Called after Load, when every saved entity exists again and links between them can be
    // resolved.
    loader.AllEntitiesLoaded();
    CGdIdAdministration& loaded = game.Admin();
    ASSERT_NE(loaded.GetEntity(2), nullptr);
    // The whole reference survives, including the id, so the spell link to id 4 below still points
    // to the same spell.
    EXPECT_EQ(loaded.GetEntity(2)->GetRef(), CGdEntityRef(1, 6, 2));
    EXPECT_EQ(loaded.GetEntity(2)->GetSpellLinks(), (std::vector<CGdEntity::SSpellLink>{{4, 0, 33}}));
    EXPECT_TRUE(loaded.GetEntity(3)->HasAspect(CGdAspect::TYPE_LOOT));
    EXPECT_EQ(loaded.GetEntity(4)->GetCategory(), uint32_t(CGdEntity::CATEGORY_SPELL));
    EXPECT_EQ(loaded.GetWorldEntity()->GetID(), 1u);
    // Only the saved counter can give 7; going by the entities alone, the next id would be 5.
    EXPECT_EQ(loaded.GetNewID(), 7u);
}

TEST(GdIdAdministration, NextIdAndLinkSourceOnlyInSaveGames) {
    // Only a save game (mode 2) keeps chunk 1017 and this object's listener-link source; other modes
    // neither write nor read them.
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        TestGameData game;
        // Uses up id 1, so there is a counter worth saving that these modes must still leave out.
        game.Admin().GetNewID();
        CGdListenerLoadSaveSave saver;
        const std::string bytes = SaveToBytes(game.Admin(), mode, &saver);
        std::vector<uint16_t> ids;
        for (const auto& [id, version] : ChunkIdsAndVersions(bytes)) ids.push_back(id);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), uint16_t(1017)), 0);
        for (const FmtCnkReadChunk& chunk : FmtCnkReadFile(bytes).chunks) {
            // The saver writes its chunks in these modes too; what is missing is the
            // administration's own id inside them.
            if (chunk.id == 2000) {
                EXPECT_EQ(chunk.payload, "");  // no source id announced
            }
        }

        CGdIdAdministration::DestroyTheInstance();
        // An empty id stream: reading a source id from it would throw.
        auto reader = OpenBytes(FmtCnkWriteFile(
            {}, {Chunk(1017, 1, FmtBlobWriter().U32(500).Data()), Chunk(2000, 1, ""), Chunk(2001, 1, "")}));
        CGdListenerLoadSaveLoad loader(*reader);
        EXPECT_NO_THROW(game.Admin().Load(*reader, mode, &loader, nullptr));
        // The 500 in chunk 1017 was passed over and counting starts at 1.
        EXPECT_EQ(game.Admin().GetNewID(), 1u);
    }
}

namespace {
// The text file output ends its lines with CR LF.
std::string GdAdminCrlf(std::string text) {
    // Inserting the CR moves the LF one place on, so the search goes on at `at + 2`, right behind
    // the pair. From "a\nb" the LF is found at 1 and the next search starts at 3; starting at 1
    // again would find the same LF for ever.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    return text;
}
}  // namespace

TEST(GdIdAdministration, EachDesyncDumpWritesItsCategoryIntoItsFile) {
    TestTempDir dir;
    // Points the home folder at the temporary one, where the dumps are then read back from.
    TestScopedHome home(dir.Path());
    TestGameData game;
    using Dump = void (CGdIdAdministration::*)(uint32_t) const;
    const struct {
        Dump dump;
        const char* file;
        uint32_t category;
    } cases[] = {
        {&CGdIdAdministration::DesyncAIGroupDump, "DesyncAIGroupDump7.txt", 14},
        {&CGdIdAdministration::DesyncClanDump, "DesyncClanDump7.txt", 11},
        {&CGdIdAdministration::DesyncBuildingDump, "DesyncBuildingDump7.txt", 2},
        {&CGdIdAdministration::DesyncFigureDump, "DesyncFigureDump7.txt", 1},
        {&CGdIdAdministration::DesyncObjectDump, "DesyncObjectDump7.txt", 3},
        {&CGdIdAdministration::DesyncObjectResourceDump, "DesyncObjectResourceDump7.txt", 5},
        {&CGdIdAdministration::DesyncPlayerDump, "DesyncPlayerDump7.txt", 7},
        {&CGdIdAdministration::DesyncProjectileDump, "DesyncProjectileDump7.txt", 15},
        {&CGdIdAdministration::DesyncSpellDump, "DesyncSpellDump7.txt", 16},
        {&CGdIdAdministration::DesyncWorldDump, "DesyncWoldDump7.txt", 8},
    };
    std::vector<uint32_t> ids;
    // All entities exist before the first dump runs, so a dump that picked the wrong category
    // would show another id or more than one entity.
    for (const auto& c : cases) ids.push_back(NewEntity(c.category)->GetID());
    for (const auto& c : cases) (game.Admin().*c.dump)(7);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint32_t category = cases[i].category, id = ids[i];
        SCOPED_TRACE(cases[i].file);
        // A bare entity's dump: its feed is the reference, the counts of abilities, aspects and spells.
        const std::string feed = FmtBlobWriter().U32(category).U32(0).U32(id).U32(0).U32(0).U32(0).Data();
        const std::string crc = std::to_string(TestReferenceCrc(feed));
        std::string expected = "# Entity #\nCrc: " + crc + "\nID: " + std::to_string(id) +
                               "\nCategory/SubCategory: " + std::to_string(category) +
                               ", 0\nvAbility size: 0\nvAspect size: 0\nvSpell size: 0\n# \\Entity #\n";
        // The figure dump alone adds a running total after each figure; with a single figure the
        // total equals its own checksum.
        if (category == CGdEntity::CATEGORY_FIGURE) expected += "Total Crc: " + crc + "\n";
        EXPECT_EQ(dir.ReadFile(cases[i].file), GdAdminCrlf(expected));
    }
}

TEST(GdIdAdministration, DesyncDumps) {
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    TestEntity* a = NewEntity(CGdEntity::CATEGORY_FIGURE);
    TestEntity* b = NewEntity(CGdEntity::CATEGORY_FIGURE);
    NewEntity(CGdEntity::CATEGORY_BUILDING);
    admin.DesyncFigureDump(12);
    admin.DesyncBuildingDump(12);
    admin.DesyncSpellDump(3);
    admin.DesyncWorldDump(12);

    // One checksum runs through both figures, so the second "Total Crc" covers the first figure as
    // well. That shows at which figure two machines begin to differ.
    CBaseChecksum32 total;
    CBaseStringTextOutput expected;
    for (TestEntity* e : {a, b}) {
        // The figure goes into the total before its dump is written, so the line below the dump
        // already includes it.
        e->Crc(total);
        e->DebugDump(expected);
        expected << "Total Crc: " << total.GetRegister() << "\n";
    }
    auto crlf = [](std::string text) {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, "\r");
        return text;
    };
    EXPECT_EQ(dir.ReadFile("DesyncFigureDump12.txt"), crlf(expected.GetText()));
    CBaseStringTextOutput building;
    // The last argument turns the running total off, as the dumps of all categories but figures
    // do.
    admin.DumpCategory(CGdEntity::CATEGORY_BUILDING, building, false);
    EXPECT_EQ(dir.ReadFile("DesyncBuildingDump12.txt"), crlf(building.GetText()));
    EXPECT_EQ(building.GetText().find("Total Crc"), std::string::npos);
    // There are no spells and no world here, and such dumps hold no text at all, not even a
    // header.
    EXPECT_EQ(dir.ReadFile("DesyncSpellDump3.txt"), "");
    EXPECT_EQ(dir.ReadFile("DesyncWoldDump12.txt"), "");
}
