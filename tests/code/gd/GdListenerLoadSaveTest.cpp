/*
 * Checks how links between listener lists (the sources) and listeners (the sinks) survive a save,
 * and how a list notifies its entries. While saving, sources and sinks are numbered separately
 * from 1 in the order they are announced; those ids go to chunk 2000 and one record per link goes
 * to chunk 2001. While loading, each announcement takes the next id from chunk 2000, so
 * announcements must come in the order of the save. AllEntitiesLoaded then resolves the records
 * and fills the lists. Many tests build the two chunks by hand, so that records no saver would
 * write can be tried too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "FmtChunkFile.h"
#include "GdBuildingListener.h"
#include "GdEntityTestKit.h"
#include "GdFigureListener.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerListener.h"
#include "TestMessageBox.h"

namespace {
// Overrides nothing and has two interfaces a sink can be announced as. The cast at each call picks
// one of them, and the loader judges by that interface whether a link fits a list.
class PlainListener : public CGdEntityListener, public CGdIdAdministrationListener {};

struct TestList : CGdListenerList<CGdEntityListener> {};

// Takes ids and records straight from the test, so a loader can be fed streams that were never
// saved, such as unknown ids or cut records.
std::unique_ptr<CCnkFileInput> OpenChunks(const std::vector<FmtCnkChunk>& chunks) {
    const std::string bytes = FmtCnkWriteFile({}, chunks);
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "test");
}

// Each string is stored as a 4-byte length and its characters, each id as 4 bytes. Record("src",
// 1, "sink", 7) is therefore 7 + 4 + 8 + 4 = 23 bytes long, the number the stream positions in the
// test of cut records start from.
std::string Record(const std::string& source, uint32_t sourceId, const std::string& sink, uint32_t sinkId) {
    return FmtBlobWriter().Str(source).U32(sourceId).Str(sink).U32(sinkId).Data();
}

// Saves through a fresh saver and returns the chunk file's chunks.
FmtCnkFile Written(CGdListenerLoadSaveSave& saver) {
    CBaseMemoryStreamOutput file;
    {
        // The writer lives in its own scope so that its destructor has run before the stream's
        // bytes are read.
        CCnkFileOutput writer(&file, 0, 0, false);
        saver.AllEntitiesSaved(writer);
    }
    return FmtCnkReadFile(Bytes(file));
}

// Looks for a part of the text, since the reports also carry details such as ids that a caller may
// not want to spell out.
bool Reported(const TestMessageBoxRecorder& boxes, const std::string& text) {
    for (const auto& request : boxes.Requests()) {
        if (request.text.find(text) != std::string::npos) return true;
    }
    return false;
}
}  // namespace

// The loader refuses a file that lacks either chunk, so the saver has to write both even when
// nothing was announced; empty payloads stand for no ids and no links.
TEST(GdListenerLoadSave, EmptySaveStillHasBothChunks) {
    CGdListenerLoadSaveSave saver;
    const FmtCnkFile file = Written(saver);
    ASSERT_EQ(file.chunks.size(), 2u);
    EXPECT_EQ(file.chunks[0].id, 2000);
    EXPECT_EQ(file.chunks[0].version, 1);
    EXPECT_EQ(file.chunks[0].payload, "");
    EXPECT_EQ(file.chunks[1].id, 2001);
    EXPECT_EQ(file.chunks[1].payload, "");
}

TEST(GdListenerLoadSave, SaveGameLinksAreSavedAndAttachedAgain) {
    // Never announces itself as a sink, so its links to the figure and the administration are left
    // out of the records without an error. It is declared before the game data so that it outlives
    // the lists that hold it.
    PlainListener unsaved;
    TestGameData game;
    CGdIdAdministration& admin = game.Admin();
    NewEntity(CGdEntity::CATEGORY_WORLD);
    TestEntity* building = NewEntity(CGdEntity::CATEGORY_BUILDING);
    auto* pet = new TestListeningAspect(*building);
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    figure->AddListener(pet, "pet");
    figure->AddListener(&unsaved, "unsaved");
    admin.AddListener(pet, "pet");
    admin.AddListener(&unsaved, "unsaved");

    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 0, 0, false);
        CGdListenerLoadSaveSave saver;
        // The saver collects ids and links while the entities are written. A link may name a sink
        // that is announced later, so the records can be written only once the administration is
        // done.
        admin.Save(writer, 2, &saver);
        saver.AllEntitiesSaved(writer);
    }
    admin.RemoveListener(&unsaved);
    figure->RemoveListener(pet);  // the pet goes first when the administration is cleared
    const FmtCnkFile chunks = FmtCnkReadFile(Bytes(file));
    // AllEntitiesSaved ran after the administration's own Save, so the two listener chunks are the
    // last two of the file, behind the chunks of the entities.
    ASSERT_GE(chunks.chunks.size(), 2u);
    // World source 1, building source 2, the pet's two sinks, figure source 3, the administration source 4.
    EXPECT_EQ(chunks.chunks[chunks.chunks.size() - 2].payload,
              FmtBlobWriter().U32(1).U32(2).U32(1).U32(2).U32(3).U32(4).Data());
    EXPECT_EQ(chunks.chunks.back().payload,
              Record("CGdEntity::Save", 3, "TestListeningAspect::Save/Entity", 1) +
                  Record("CGdIdAdministration::Save", 4, "TestListeningAspect::Save/Admin", 2));

    // Clears the old entities away, so that what is found under ids 2 and 3 further down was
    // created by the load.
    CGdIdAdministration::DestroyTheInstance();
    const std::string bytes = Bytes(file);
    CCnkFileInput reader(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true),
                         "t");
    // Has to exist before the entities are read, because they draw their ids from it while
    // loading.
    CGdListenerLoadSaveLoad loader(reader);
    CGdIdAdministration& loaded = game.Admin();
    loaded.Load(reader, 2, &loader, nullptr);
    loader.AllEntitiesLoaded();
    CGdEntity* newFigure = loaded.GetEntity(3);
    auto* newPet = dynamic_cast<TestListeningAspect*>(loaded.GetEntity(2)->GetAspect(CGdAspect::TYPE_PET));
    ASSERT_TRUE(newFigure && newPet);
    ASSERT_EQ(newFigure->GetListeners().Size(), 1u);
    EXPECT_EQ(newFigure->GetListeners().GetEntries()[0].listener, static_cast<CGdEntityListener*>(newPet));
    // The description stored in a record serves the reports; a link attached by a load is
    // described as "Load" whatever it was called before.
    EXPECT_STREQ(newFigure->GetListeners().GetEntries()[0].description, "Load");
    EXPECT_TRUE(loaded.HasListener(newPet));
    EXPECT_FALSE(loaded.HasListener(&unsaved));
    // As before the first teardown, the pet leaves the figure's list while both still exist.
    newFigure->RemoveListener(newPet);
}

// Each misuse is reported and the saver carries on, so a faulty caller costs at most its own link.
// The calls below mix valid and faulty announcements, and the written chunks then show which of
// them counted.
TEST(GdListenerLoadSave, SaverReportsMisuseAndGoesOn) {
    TestMessageBoxRecorder boxes;
    TestList list;
    TestList other;
    PlainListener a;
    PlainListener b;
    CGdListenerLoadSaveSave saver;
    saver.SaveSourceInfo(&list, "List");
    // Links may be recorded before their sink is announced; the sink's id is looked up when the
    // file is written.
    saver.SaveLinkInfo(&list, static_cast<CGdEntityListener*>(&a), "List");
    saver.SaveLinkInfo(&list, static_cast<CGdEntityListener*>(&a), "List");    // recorded twice
    saver.SaveLinkInfo(&other, static_cast<CGdEntityListener*>(&b), "Other");  // unknown source: dropped
    saver.SaveSinkInfo(static_cast<CGdEntityListener*>(&b), "B");
    saver.SaveSinkInfo(static_cast<CGdEntityListener*>(&a), "A first");
    saver.SaveSinkInfo(static_cast<CGdEntityListener*>(&a), "A again");  // replaces the first
    saver.SaveSourceInfo(&list, "List again");  // announced twice: the later id holds the links
    saver.SaveLinkInfo(&list, static_cast<CGdEntityListener*>(&a), "List again");
    EXPECT_TRUE(
        Reported(boxes, "CGdListenerLoadSaveSave::SaveLinkInfo: Linkpointer already in list of sourceptr!"));
    EXPECT_TRUE(Reported(boxes, "CGdListenerLoadSaveSave::SaveLinkInfo: Sourceptr not in sourcemap!"));
    EXPECT_TRUE(Reported(boxes, "CGdListenerLoadSaveSave::SaveSinkInfo: Sinkptr alread in sourcemap!"));
    EXPECT_TRUE(Reported(boxes, "CGdListenerLoadSaveSave::SaveSourceInfo: Sourceptr already in sourcemap!"));
    EXPECT_TRUE(Reported(boxes, "CGdListenerLoadSaveSave::SaveSourceInfo: Sourceptr already in linkmap!"));
    EXPECT_TRUE(Reported(boxes, "id: 2)"));
    // One report each for the repeated link, the unknown source and the repeated sink, and two for
    // the repeated source, which is found both among the sources and among the links.
    EXPECT_EQ(boxes.Requests().size(), 5u);

    const FmtCnkFile file = Written(saver);
    // Ids are used up by repeated announcements as well: the list is source 1, b is sink 1, a is
    // sink 2 and then 3, and the list again is source 2. The loader needs one id per announcement,
    // so none may be skipped here.
    EXPECT_EQ(file.chunks[0].payload, FmtBlobWriter().U32(1).U32(1).U32(2).U32(3).U32(2).Data());
    // Announcing the list again gave it an empty set of links: the one recorded under source 1 is
    // gone, and the one recorded afterwards is written with the later ids of both ends.
    EXPECT_EQ(file.chunks[1].payload, Record("List again", 2, "A again", 3));
}

// The ids 1, 7, 2 are dealt out in call order: first becomes source 1, the listener sink 7 and
// second source 2. The first and the last record therefore resolve. The second names sink 8 and
// the third source 5, which nobody announced; each of these gives one report and the loader goes
// on with the next record.
TEST(GdListenerLoadSave, LoaderAttachesKnownLinksAndReportsTheRest) {
    TestMessageBoxRecorder boxes;
    auto file = OpenChunks({Chunk(2000, 1, FmtBlobWriter().U32(1).U32(7).U32(2).Data()),
                            Chunk(2001, 1,
                                  Record("src", 1, "sink", 7) + Record("src", 1, "nosink", 8) +
                                      Record("nosrc", 5, "sink", 7) + Record("src2", 2, "sink", 7))});
    CGdListenerLoadSaveLoad loader(*file);
    TestList first;
    TestList second;
    PlainListener listener;
    loader.LoadSourceInfo(&first, "first");
    loader.LoadSinkInfo(static_cast<CGdEntityListener*>(&listener), "listener");
    loader.LoadSourceInfo(&second, "second");
    loader.AllEntitiesLoaded();
    ASSERT_EQ(first.Size(), 1u);
    EXPECT_EQ(first.GetEntries()[0].listener, &listener);
    EXPECT_STREQ(first.GetEntries()[0].description, "Load");
    EXPECT_EQ(second.Size(), 1u);
    // The reports come in the order of the records, so the unknown sink is the first and the
    // unknown source the second.
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_NE(boxes.Requests()[0].text.find(
                  "CGdListenerLoadSaveLoad::AllEntitiesLoaded: sink id 8, desc nosink not found in sinkmap."),
              std::string::npos);
    EXPECT_NE(
        boxes.Requests()[1].text.find(
            "CGdListenerLoadSaveLoad::AllEntitiesLoaded: sourceid 5, desc nosrc not found in sourcemap."),
        std::string::npos);
    // The id stream is used up: one announcement more than saved is a read error.
    EXPECT_THROW(loader.LoadSourceInfo(&first, "extra"), CBaseStreamException);
}

TEST(GdListenerLoadSave, LoaderReportsMissingChunksThenRefusesToLoadOn) {
    // Reported as a critical error; then opening the chunk fails as a missing chunk does, rather than
    // reading on from an empty stream.
    const std::string ids = FmtBlobWriter().U32(1).Data();
    // Pairs the chunks a file has with the reports expected for it, in order. The constructor
    // looks for both chunks before it throws, so a file with neither gives two reports but still
    // one exception.
    const struct {
        std::vector<FmtCnkChunk> chunks;
        std::vector<std::string> reports;
    } cases[] = {
        {{},
         {"CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerID not existing.",
          "CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerLink not existing."}},
        {{Chunk(2000, 1, ids)}, {"CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerLink not existing."}},
        {{Chunk(2001, 1, Record("a", 1, "b", 1))},
         {"CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerID not existing."}},
        {{Chunk(2000, 2, ids), Chunk(2001, 1, "")},  // another version is no chunk 2000 either
         {"CGdLIstenerLoadSaveLoad::Constructor: Chunk ListenerID not existing."}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        TestMessageBoxRecorder boxes;
        auto file = OpenChunks(cases[n].chunks);
        try {
            CGdListenerLoadSaveLoad loader(*file);
            // Reached only if the constructor returned; without it a loader that accepts the file
            // would pass the test unnoticed.
            ADD_FAILURE() << "loaded on without the chunk";
        } catch (const CCnkException& e) {
            EXPECT_EQ(e.GetCode(), 4);
            EXPECT_EQ(e.GetMessage(), "Chunk not found");
        }
        ASSERT_EQ(boxes.Requests().size(), cases[n].reports.size());
        for (size_t r = 0; r < cases[n].reports.size(); ++r)
            EXPECT_NE(boxes.Requests()[r].text.find(cases[n].reports[r]), std::string::npos);
        // Holds for the file without any chunks alone. Its first report is the one about the ids,
        // and that one is also checked for the source location it prints.
        if (cases[n].reports.size() == 2) {
            EXPECT_NE(boxes.Requests()[0].text.find(".\\GdListenerLoadSaveLoad.cpp\n[19]"), std::string::npos);
        }
    }
}

// A saved link may put a sink only into a list of the interface the sink announced itself as, or of one that
// interface extends: any other list would call the sink as a class it is not (a hostile save game once paired a
// dialog condition's id-administration part with a player kit's entity list, called at the kit's teardown).
// Such a file is refused, naming the record, before any of its links is attached.
TEST(GdListenerLoadSave, ALinkIntoAListOfAnotherInterfaceRefusesTheFile) {
    // One object with each interface that a case announces, so the cases differ in the pointer
    // type given to LoadSinkInfo and not in the object behind it.
    struct Everything : CGdFigureListener, CGdBuildingListener, CGdPlayerListener, CGdIdAdministrationListener {};
    Everything sink;
    using FAnnounce = std::function<void(CGdListenerLoadSaveLoad&)>;
    const FAnnounce figure = [&](CGdListenerLoadSaveLoad& l) { l.LoadSinkInfo(static_cast<CGdFigureListener*>(&sink), "s"); };
    const FAnnounce building = [&](CGdListenerLoadSaveLoad& l) { l.LoadSinkInfo(static_cast<CGdBuildingListener*>(&sink), "s"); };
    const FAnnounce player = [&](CGdListenerLoadSaveLoad& l) { l.LoadSinkInfo(static_cast<CGdPlayerListener*>(&sink), "s"); };
    const FAnnounce admin = [&](CGdListenerLoadSaveLoad& l) {
        l.LoadSinkInfo(static_cast<CGdIdAdministrationListener*>(&sink), "s");
    };
    const FAnnounce entity = [&](CGdListenerLoadSaveLoad& l) {
        // The cast goes through the figure interface to name one particular entity base. The sink
        // is then known as an entity listener and no more, so a figure list must refuse it
        // although the object does have the figure interface.
        l.LoadSinkInfo(static_cast<CGdEntityListener*>(static_cast<CGdFigureListener*>(&sink)), "s");
    };
    // The values index the array of lists in the loop below, so both must keep the same order.
    enum EList { ENTITIES, POSITIONED, FIGURES, PLAYER_BASES, ADMINISTRATION };
    const struct {
        const char* name;
        FAnnounce announce;
        EList list;
        // True where the list's interface is the announced one or one that it extends. A link down
        // to a more special interface (entity into figure) or across to a sibling (building into
        // figure) does not fit.
        bool fits;
    } cases[] = {
        {"figure into entity", figure, ENTITIES, true},
        {"figure into positioned", figure, POSITIONED, true},
        {"figure into figure", figure, FIGURES, true},
        {"player into entity", player, ENTITIES, true},
        {"administration into administration", admin, ADMINISTRATION, true},
        {"administration into entity", admin, ENTITIES, false},
        {"entity into figure", entity, FIGURES, false},
        {"building into figure", building, FIGURES, false},
        {"player into player base", player, PLAYER_BASES, false},
        {"figure into administration", figure, ADMINISTRATION, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGdListenerList<CGdEntityListener> entities;
        CGdListenerList<CGdEntityPositionedListener> positioned;
        CGdListenerList<CGdFigureListener> figures;
        CGdListenerList<CGdPlayerBaseListener> playerBases;
        CGdListenerList<CGdIdAdministrationListener> administration;
        CGdListenerListBase* const lists[] = {&entities, &positioned, &figures, &playerBases, &administration};
        // A good link first, into a list of the sink's own interface: it too stays unattached on refusal.
        PlainListener good;
        TestList goodList;
        // The ids follow the announcements below: the good list is source 1, the good sink is sink
        // 1, the list under test is source 2 and the sink under test is sink 2. The valid record
        // stands ahead of the one in question.
        auto file = OpenChunks({Chunk(2000, 1, FmtBlobWriter().U32(1).U32(1).U32(2).U32(2).Data()),
                                Chunk(2001, 1, Record("good", 1, "good", 1) + Record("list", 2, "sink", 2))});
        CGdListenerLoadSaveLoad loader(*file);
        loader.LoadSourceInfo(&goodList, "good");
        loader.LoadSinkInfo(static_cast<CGdEntityListener*>(&good), "good");
        loader.LoadSourceInfo(lists[c.list], "list");
        c.announce(loader);
        // Counts over the five candidate lists, so a link that ended up in a wrong one shows as
        // well; the good list is checked on its own.
        const auto attached = [&] {
            return entities.Size() + positioned.Size() + figures.Size() + playerBases.Size() + administration.Size();
        };
        if (c.fits) {
            loader.AllEntitiesLoaded();
            EXPECT_EQ(attached(), 1u);
            EXPECT_EQ(goodList.Size(), 1u);
            continue;
        }
        try {
            loader.AllEntitiesLoaded();
            ADD_FAILURE() << "attached";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "CGdListenerLoadSaveLoad::AllEntitiesLoaded: sink id 2, desc sink does not listen to "
                         "source id 2, desc list.");
        }
        EXPECT_EQ(attached(), 0u);
        // The good record comes first in the stream, so attaching record by record would have left
        // one entry here. Zero shows that the records were checked as a whole before the first
        // link was made.
        EXPECT_EQ(goodList.Size(), 0u);
    }
}

TEST(GdListenerLoadSave, CutOrCorruptRecordsStopTheReading) {
    const std::string good = Record("src", 1, "sink", 7);
    struct Case {
        const char* name;
        std::string tail;  // after one good record
        // The position is where the read that fails would begin, counted from the start of the
        // stream with the good record's 23 bytes included. For "no sink id" that is 23 + 7 + 4 + 8
        // = 42, which is also the size, so nothing is left for the 4 bytes of the id.
        std::string report;
    };
    // The huge source length must not be added to the position in 32 bits: 27 + 4294967280 would
    // wrap round to 11, which looks as if it fitted into the 32 bytes there are.
    const std::vector<Case> cases = {
        {"three bytes", "abc", "(size: 26, position: 23, needed: 2x 4 bytes)"},
        {"huge source length", FmtBlobWriter().U32(0xFFFFFFF0u).Str("x").Data(),
         "(size: 32, position: 27, needed: 2x 4294967280 bytes)"},
        {"no source id", FmtBlobWriter().Str("src").Data(), "(size: 30, position: 30, needed: 2x 4 bytes)"},
        {"huge sink length", FmtBlobWriter().Str("src").U32(1).U32(1000).Str("sink").Data(),
         "(size: 46, position: 38, needed: 2x 1000 bytes)"},
        {"no sink id", FmtBlobWriter().Str("src").U32(1).Str("sink").Data(),
         "(size: 42, position: 42, needed: 2x 4 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMessageBoxRecorder boxes;
        auto file = OpenChunks(
            {Chunk(2000, 1, FmtBlobWriter().U32(1).U32(7).Data()), Chunk(2001, 1, good + c.tail)});
        CGdListenerLoadSaveLoad loader(*file);
        TestList list;
        PlainListener listener;
        loader.LoadSourceInfo(&list, "list");
        loader.LoadSinkInfo(static_cast<CGdEntityListener*>(&listener), "listener");
        // Unlike a link of the wrong interface, a damaged record does not throw: it is reported
        // once, reading ends there, and the links before it are attached.
        loader.AllEntitiesLoaded();
        EXPECT_EQ(list.Size(), 1u);  // the good record before the damage
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_NE(
            boxes.Requests()[0].text.find(
                "CGdListenerLoadSaveLoad::AllEntitiesLoaded: Not enough data left in linkstream " + c.report),
            std::string::npos)
            << boxes.Requests()[0].text;
    }
}

// Listeners may change the list while it is notifying. Here a removes itself and adds c, and b
// removes itself, so a and b are told once each and c, which was added during the round, has to
// wait for the next one.
TEST(GdListenerList, FanOutOverACopy) {
    struct Counting : CGdEntityListener {
        int destroyed = 0;
        std::function<void()> action;
        void OnEntityDestroyed(CGdEntity*) override {
            ++destroyed;
            if (action) action();
        }
    };
    CGdListenerList<CGdEntityListener> list;
    Counting a, b, c;
    list.Add(&a, "a");
    list.Add(&b, "b");
    a.action = [&] {
        list.Remove(&a);
        list.Add(&c, "c");
    };
    b.action = [&] { list.Remove(&b); };
    list.Notify([](CGdEntityListener& l) { l.OnEntityDestroyed(nullptr); });
    // The sum alone could hide c being told in place of b, so the line after it checks c
    // separately.
    EXPECT_EQ(a.destroyed + b.destroyed + c.destroyed, 2);
    EXPECT_EQ(c.destroyed, 0);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_TRUE(list.Has(&c));
}

// A listener that takes a later one out (and deletes it, as a visual does with the effects under it) while it
// is told: the removed one is not called from the copy.
TEST(GdListenerList, OneRemovedByAnEarlierListenerIsNotCalled) {
    struct Owner : CGdEntityListener {
        std::function<void()> action;
        void OnEntityDestroyed(CGdEntity*) override { action(); }
    };
    struct Owned : CGdEntityListener {
        int told = 0;
        void OnEntityDestroyed(CGdEntity*) override { ++told; }
    };
    CGdListenerList<CGdEntityListener> list;
    Owner owner;
    // Lives on the heap so that it is really deleted during the round; a call to it from the copy
    // would reach freed memory.
    auto owned = std::make_unique<Owned>();
    Owned last;
    list.Add(&owner, "owner");
    list.Add(owned.get(), "owned");
    list.Add(&last, "last");
    owner.action = [&] {
        // The removal has to come before the deletion, as Notify can skip only what is no longer
        // in the list.
        list.Remove(owned.get());
        owned.reset();
    };
    list.Notify([](CGdEntityListener& l) { l.OnEntityDestroyed(nullptr); });
    // The round goes on past the removed entry to the listeners behind it.
    EXPECT_EQ(last.told, 1);
    EXPECT_EQ(list.Size(), 2u);
}

// A reader that tries one reading of a stretch of records and then another takes back what the first
// announced: the second reads the same ids again, and a sink only the first announced is never attached.
TEST(GdListenerLoadSave, ARolledBackReadingLeavesNoAnnouncement) {
    TestMessageBoxRecorder boxes;
    const std::unique_ptr<CCnkFileInput> file = OpenChunks(
        {{2000, 0, 1, FmtBlobWriter().U32(1).U32(2).U32(3).Data()},
         {2001, 0, 1, Record("List", 1, "kept", 2) + Record("List", 1, "dropped", 3)}});
    CGdListenerLoadSaveLoad loader(*file);
    TestList list;
    PlainListener tried, dropped, kept;
    loader.LoadSourceInfo(&list, "List");
    // Taken after the list was announced, so source id 1 lies before the mark and stays valid
    // through the rollback.
    const CGdListenerLoadSaveLoad::SMark mark = loader.Mark();
    loader.LoadSinkInfo(static_cast<CGdEntityListener*>(&tried), "tried");
    loader.LoadSinkInfo(static_cast<CGdEntityListener*>(&dropped), "dropped");
    // Sets the id stream back to just behind the 1. The tried sink had taken 2 and the dropped one
    // 3; now kept takes 2 and the first record leads to it, while 3 belongs to nobody and its
    // record is reported.
    loader.Rollback(mark);
    loader.LoadSinkInfo(static_cast<CGdEntityListener*>(&kept), "kept");
    loader.AllEntitiesLoaded();
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.GetEntries()[0].listener, static_cast<CGdEntityListener*>(&kept));
    EXPECT_TRUE(Reported(boxes, "sink id 3, desc dropped not found in sinkmap."));
    // The listeners are declared after the list and so are destroyed before it; the link is taken
    // out while both ends exist.
    list.Remove(&kept);
}

// A sink leaves the lists it knows of (a job chain finds its figure by id and removes itself once); a save
// game may link it into another object's list as well, or into one list twice. Whatever the records say,
// once the sink is deleted no list holds it, the lists' own listeners stay and are told, and a list deleted
// before the sink (or a copy of it) is not touched by the sink's going.
TEST(GdListenerLoadSave, ADeletedSinkIsInNoListALoadPutItIn) {
    using FigureList = CGdListenerList<CGdFigureListener>;
    struct Told : CGdFigureListener {
        int told = 0;
        void OnEntityDestroyed(CGdEntity*) override { ++told; }
    };
    // Models a sink that cleans up after itself for the one list it knows. Its destructor does
    // nothing about the links a load made elsewhere, so those have to be undone without its help.
    struct KnowsItsTarget : CGdFigureListener {
        explicit KnowsItsTarget(FigureList& list) : target(list) {}
        ~KnowsItsTarget() override { target.Remove(this); }
        void OnEntityDestroyed(CGdEntity*) override {}
        FigureList& target;
    };
    // The values plus one are the source ids in the records, so their order must match the order
    // in which the lists are announced to the loader.
    enum EList { OWN, OTHER, ENTITY };  // the sink's target, another figure's list, an entity list
    const struct {
        const char* name;
        std::vector<EList> links;
        bool otherGoesFirst;
        bool copyOther;
    } cases[] = {
        {"its own and another object's list", {OWN, OTHER}, false, false},
        {"another object's list only", {OTHER}, false, false},
        {"twice into its own list", {OWN, OWN}, false, false},
        {"twice into another list", {OTHER, OTHER, OWN}, false, false},
        {"a list of the interface it extends", {ENTITY, OWN}, false, false},
        {"the other list goes first", {OWN, OTHER, ENTITY}, true, false},
        {"a copy of the other list", {OTHER, ENTITY}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FigureList own;
        auto other = std::make_unique<FigureList>();
        CGdListenerList<CGdEntityListener> entity;
        Told bystander;
        own.Add(&bystander, "run time");
        other->Add(&bystander, "run time");
        entity.Add(&bystander, "run time");
        std::string records;
        // Turns the case into link records. {OTHER, OTHER, OWN}, for example, gives the source ids
        // 2, 2 and 1, each paired with sink 1.
        for (const EList list : c.links) records += Record("list", uint32_t(list) + 1, "sink", 1);
        auto file = OpenChunks({Chunk(2000, 1, FmtBlobWriter().U32(1).U32(2).U32(3).U32(1).Data()),
                                Chunk(2001, 1, records)});
        auto* sink = new KnowsItsTarget(own);
        {
            // The loader is gone before the sink is deleted, so the cleanup cannot depend on it
            // still being there.
            CGdListenerLoadSaveLoad loader(*file);
            loader.LoadSourceInfo(&own, "own");
            loader.LoadSourceInfo(other.get(), "other");
            loader.LoadSourceInfo(&entity, "entity");
            loader.LoadSinkInfo(static_cast<CGdFigureListener*>(sink), "sink");
            loader.AllEntitiesLoaded();
        }
        // Three entries are the bystander's, one per list, and each record adds one more. Repeated
        // records count twice: {OTHER, OTHER, OWN} makes six.
        EXPECT_EQ(own.Size() + other->Size() + entity.Size(), 3 + c.links.size());
        std::unique_ptr<FigureList> copy;
        // Copied while the sink is still linked, so the copy holds it too although no record ever
        // named the copy.
        if (c.copyOther) copy = std::make_unique<FigureList>(*other);
        // Freed ahead of the sink, whose destruction must then leave this list alone.
        if (c.otherGoesFirst) other.reset();
        delete sink;
        std::vector<CGdListenerList<CGdEntityListener>*> entityLists{&entity};
        std::vector<FigureList*> figureLists{&own};
        if (other) figureLists.push_back(other.get());
        if (copy) figureLists.push_back(copy.get());
        const auto onlyBystander = [&](const auto& list) {
            return list.Size() == 1 && list.GetEntries()[0].listener == &bystander;
        };
        bool clean = onlyBystander(entity);
        for (FigureList* list : figureLists) clean = clean && onlyBystander(*list);
        // Stops the test before the lists are notified, since notifying a list that still holds
        // the sink would call a deleted object.
        ASSERT_TRUE(clean) << "a list still holds the deleted sink";
        for (FigureList* list : figureLists) list->Notify([](CGdFigureListener& l) { l.OnEntityDestroyed(nullptr); });
        entity.Notify([](CGdEntityListener& l) { l.OnEntityDestroyed(nullptr); });
        // The bystander is told once per remaining list, the entity list being the extra one:
        // normally 3, 2 if the other list went first and 4 if it was copied.
        EXPECT_EQ(bystander.told, int(figureLists.size() + 1));
    }
}
