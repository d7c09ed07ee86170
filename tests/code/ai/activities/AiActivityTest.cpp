/*
 * Checks how an AI activity and the group that holds it are saved, read back, checksummed and
 * dumped, and how the shared walk home decides between done, running and failed. The helpers turn
 * objects into byte strings, so a test can compare a record with one built field by field, or
 * patch a few bytes and read it again. Groups read from such bytes register themselves in the one
 * ID administration, so a test deletes the saved group before its copy is read. The walk tests run
 * on recording services from the kit: they set what a figure is doing, then compare the orders
 * that land in the shared event log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AiChiefsServices.h"
#include "AiGroupTestKit.h"
#include "BaseChecksum32.h"
#include "GdAspectCombat.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "GdFactoryTestKit.h"
#include "TestMessageBox.h"

namespace ai_group_test {
namespace {

// The string is built from pointer and size, so the zero bytes inside a record survive and two
// records can be compared with ==.
std::string AiActivityRecordOf(const CAiActivity& activity) {
    CBaseMemoryStreamOutput out;
    activity.Save(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

std::string AiActivityDumpOf(const CAiActivity& activity) {
    CBaseStringTextOutput text;
    activity.DebugDump(text);
    return text.GetText();
}

// The qualified call skips the group's own Save and writes just the base entity's part. Tests use
// it as the known prefix of a group record and to work out offsets behind it.
std::string AiGroupEntityPart(const CAiGroup& group) {
    CBaseMemoryStreamOutput out;
    group.CGdEntity::Save(out, 2, nullptr);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The mode is the one the bytes were saved with: 1 for a map, 2 for a save game. The result is
// null if the factory made something other than a group; otherwise the caller deletes it.
CAiGroup* ReadAiGroupRecord(const std::string& bytes, int mode) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return dynamic_cast<CAiGroup*>(IGdEntityFactory::Get().CreateFromStream(in, mode, nullptr, false));
}

std::string AiActivityMapOfWorld() {
    CBaseMemoryStreamOutput file;
    {
        // The writer has its own scope so that it is destroyed before the buffer is read; whatever
        // it still writes on closing is then part of the returned bytes.
        CCnkFileOutput writer(&file, 1, 1, false);
        CGdIdAdministration::GetInstance().Save(writer, 1, nullptr);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// Loads into the global administration on top of what is there, so callers clear it first. The
// chunk reader takes over the memory stream, which reads from the caller's string.
void AiActivityLoadMap(const std::string& bytes) {
    CCnkFileInput in(std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "ai.map");
    CGdIdAdministration::GetInstance().Load(in, 1, nullptr, nullptr);
}

class AiActivityTest : public GroupTest {};

TEST_F(AiActivityTest, BaseRecordChecksumAndDump) {
    // The clock must be moved before the activity is constructed: the 7 comes back as the start
    // time in the record, the checksum and the dump.
    RunFor(7);
    CAiActivityNone none(CGdEntityRef(11, 0, 42));
    none.SetGotoTarget(CMatVector2(1.5f, -2.0f));
    const std::string record = AiActivityRecordOf(none);
    // The layout is a version byte, the type, the clan reference as three words, the goto target
    // and the start time: 1 + 4 + 12 + 8 + 4 = 29 bytes.
    EXPECT_EQ(record, FmtBlobWriter().U8(1).I32(1).U32(11).U32(0).U32(42).F32(1.5f).F32(-2.0f).U32(7).Data());
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    const CAiActivityNone read(in);
    EXPECT_EQ(AiActivityRecordOf(read), record);
    EXPECT_EQ(read.GetClanRef(), CGdEntityRef(11, 0, 42));

    // Another version keeps the constructor's values and reads nothing more.
    const std::string other = FmtBlobWriter().U8(2).I32(1).U32(11).Data();
    CBaseMemoryStreamInput otherIn(other.data(), uint32_t(other.size()), false);
    const CAiActivityNone unread(otherIn);
    EXPECT_EQ(unread.GetType(), 0);
    EXPECT_EQ(unread.GetClanRef(), CGdEntityRef());
    EXPECT_EQ(unread.GetStarttime(), 0u);
    // Just the version byte has been consumed; the 8 bytes after it stay in the stream. Whoever
    // reads on after an unknown version therefore starts at the type, not behind the record.
    EXPECT_EQ(otherIn.Tell(), 1u);

    CBaseChecksum32 crc;
    none.Crc(crc);
    // The checksum runs over the same fields in the same order as the record, but without the
    // version byte, so a field added to one has to be added to the other for this to hold.
    const std::string fields = FmtBlobWriter().I32(1).U32(11).U32(0).U32(42).F32(1.5f).F32(-2.0f).U32(7).Data();
    EXPECT_EQ(crc.GetRegister(), CBaseChecksum32(fields.data(), uint32_t(fields.size()), 0).GetRegister());
    // The dump opens its heading twice, once before the checksum and once before the fields, and
    // closes it once. Whole floats print without decimals, so -2.0 appears as -2.
    EXPECT_EQ(AiActivityDumpOf(none), "# CAiActivity #\nCrc: " + std::to_string(crc.GetRegister()) +
                                          "\n# CAiActivity #\nType: 1\nm_GotoTarget x: 1.5\nm_GotoTarget y: -2\n"
                                          "Starttime: 7\n# \\CAiActivity #\n");
}

TEST_F(AiActivityTest, FactoryBuildsRegisteredKindsAndNothingOutsideTheFamily) {
    CAiActivityFactory& factory = CAiActivityFactory::Instance();
    // The range takes in one number below the family and one above it. Those two give null, while
    // a number inside the range without a class raises an error, so callers can tell the cases
    // apart.
    for (int32_t kind = 0; kind <= 17; ++kind) {
        SCOPED_TRACE(kind);
        // The base record of the kind, then own records of a version nobody reads (a subclass's too: the
        // construction and attack kinds have two levels).
        const std::string record =
            FmtBlobWriter().U8(1).I32(kind).U32(11).U32(0).U32(1).F32(0.0f).F32(0.0f).U32(0).U8(0).U8(0).Data();
        CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
        if (kind == 0 || kind == 17) {
            EXPECT_EQ(factory.Create(kind, in), nullptr);
        } else if (CAiActivityFactory::HasClass(kind)) {
            const std::unique_ptr<CAiActivity> made = factory.Create(kind, in);
            ASSERT_NE(made, nullptr);
            // The type is taken from the base record, which was written with the same kind, so a
            // class registered under the wrong number would not be noticed by this line alone.
            EXPECT_EQ(made->GetType(), kind);
        } else {
            EXPECT_EQ(RuntimeErrorOf([&] { factory.Create(kind, in); }),
                      "CAiActivityFactory: no class is built for activity kind (Kind: " + std::to_string(kind) + ")\n");
        }
    }
    EXPECT_TRUE(CAiActivityFactory::HasClass(CAiActivity::KIND_NONE));
    // The factory goes with the AI data store.
    CAiDataStore::DestroyInstance();
    // This has to stay at the end of the test: the reference taken at the top must not be used
    // once the store has been destroyed.
    EXPECT_FALSE(CAiActivityFactory::HasInstance());
}

// Walks one group through the outcomes of GoHome in sequence. Each step builds on the figures and
// job states left by the one before, so the order of the blocks matters.
TEST_F(AiActivityTest, GoHome) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_POOL, 0, std::make_unique<CAiActivityNone>(clan->GetRef()));
    CAiActivity& activity = *group->GetActivity();
    const CGdEntityRef ref = group->GetRef();
    // No entity has this ID. A group that cannot be found has nobody left to walk, which counts as
    // done and not as failed.
    EXPECT_EQ(activity.GoHome(CGdEntityRef(14, 0, 9999)), CAiActivity::RESULT_DONE);
    // Neither a goto target nor a main building.
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_FAILED);

    activity.SetGotoTarget(CMatVector2(10.0f, 10.0f));
    // One unit from the target at (10, 10), so well inside the distance of 4 that counts as
    // arrived.
    CGdFigure* near = Member(11.0f, 10.0f);
    group->AddFigure(near->GetID());
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_DONE);  // all within 4
    EXPECT_EQ(commands.log.back(), "free 10 10 within 10 size 2");

    // An idle figure far off is sent home; one in another rectangle only marks the group as not all there.
    CGdFigure* far = Member(20.0f, 10.0f);
    CGdFigure* away = Member(40.0f, 10.0f);
    group->AddFigure(far->GetID());
    group->AddFigure(away->GetID());
    // The kit gives its figures recording job managers, which is what makes this cast valid. The
    // idle job has to be set by hand, since a figure on another job gets no order.
    auto& jobManager = static_cast<RecordingJobManager&>(far->GetJobManager());
    jobManager.running = true;
    jobManager.current.HasJob = true;
    jobManager.current.JobType = CGdJobManager::kIdleJob;
    events.clear();
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_RUNNING);
    // One order in total: the near figure has arrived, the far one is 10 units off and idle, and
    // the one in the other rectangle is passed over.
    EXPECT_EQ(events, Log{"goto " + std::to_string(far->GetID()) + " 10 10 310000"});
    // Busy: no order, and with one unreachable figure the walk counts as over.
    jobManager.current.JobType = 7;
    events.clear();
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_DONE);
    EXPECT_TRUE(events.empty());
    group->RemoveFigure(away->GetID());
    // With the unreachable figure gone, the busy one, still 10 units away, keeps the walk running.
    // It was the unreachable figure that ended it above.
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_RUNNING);

    // No free place at the target ends the walk.
    commands.room = false;
    // The far figure has not arrived, yet the result is done: without a free place there is
    // nowhere to send it, and waiting would not help.
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_DONE);
    commands.room = true;

    // A flyer is never tested for reachability: far off in the other rectangle and idle, it is ordered.
    CGdFigure* flyer = Member(40.0f, 20.0f, true);
    group->AddFigure(flyer->GetID());
    auto& flyerJobs = static_cast<RecordingJobManager&>(flyer->GetJobManager());
    flyerJobs.running = true;
    flyerJobs.current.HasJob = true;
    flyerJobs.current.JobType = CGdJobManager::kIdleJob;
    events.clear();
    // The far ground figure still has job 7, so the flyer is the single one ordered, from about
    // 31.6 units away.
    EXPECT_EQ(activity.GoHome(ref), CAiActivity::RESULT_RUNNING);
    EXPECT_EQ(events, Log{"goto " + std::to_string(flyer->GetID()) + " 10 10 310000"});
}

TEST_F(AiActivityTest, GoHomeWaitsWhileAFigureFights) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_POOL, 0, std::make_unique<CAiActivityNone>(clan->GetRef()));
    CAiActivity& activity = *group->GetActivity();
    activity.SetGotoTarget(CMatVector2(10.0f, 10.0f));
    CGdFigure* fighter = Member(30.5f, 10.0f);  // another rectangle: would end the walk if it were not fighting
    group->AddFigure(fighter->GetID());
    auto* combat = new CGdAspectCombat(*fighter);
    // Both combat states keep the group waiting. State 1 below does not, and the same figure in
    // the same place then ends the walk as unreachable.
    for (uint32_t state : {4u, 8u}) {
        combat->SetState(state);
        EXPECT_EQ(activity.GoHome(group->GetRef()), CAiActivity::RESULT_RUNNING) << state;
    }
    combat->SetState(1);
    EXPECT_EQ(activity.GoHome(group->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_TRUE(events.empty());
}

TEST_F(AiActivityTest, SharedTerms) {
    // The limit lies between 1.0e-7 and 1.2e-7 and applies to each axis by its absolute value: one
    // coordinate beyond it is enough to make the position count as set.
    EXPECT_TRUE(CAiActivity::IsZeroPosition(CMatVector2(1.0e-7f, -1.0e-7f)));
    EXPECT_FALSE(CAiActivity::IsZeroPosition(CMatVector2(0.0f, 1.2e-7f)));
    CAiActivityNone loose(clan->GetRef());
    // The stubbed path rectangles report this value as the clearance everywhere the test asks, so
    // the checks below depend on the radius type and not on the position.
    twoRects.llpValue = 1;
    EXPECT_EQ(CAiActivity::Clearance(CMatVector2(3.0f, 3.0f)), 1);
    EXPECT_TRUE(loose.IsUsableForGroup(CMatVector2(3.0f, 3.0f)));  // radius type 1 before a group takes it
    CAiGroup* group = NewGroup(CAiGroup::TYPE_POOL, 0, std::make_unique<CAiActivityNone>(clan->GetRef()));
    group->AddFigure(Member(5.0f, 5.0f)->GetID());
    // Once the activity belongs to a group, the group's biggest radius type decides. The member
    // needs a clearance of 2, so 1 is refused and 2 is accepted.
    EXPECT_FALSE(group->GetActivity()->IsUsableForGroup(CMatVector2(3.0f, 3.0f)));
    twoRects.llpValue = 2;
    EXPECT_TRUE(group->GetActivity()->IsUsableForGroup(CMatVector2(3.0f, 3.0f)));
    // Home: the stored one while the clan has no main building's rally point.
    EXPECT_EQ(CAiActivity::ClanHome(*clan), CMatVector2(CAiClan::kHomeUnset, CAiClan::kHomeUnset));
}

// Builds the expected record by hand next to the saved one, then reads it back, reads the older
// version 1 and finally feeds in records that must be refused.
TEST_F(AiActivityTest, GroupRecordRoundTripsInSaveGamesOnly) {
    CAiGroup* group = NewGroup(CAiGroup::TYPE_CONSTRUCTION, 4, std::make_unique<CAiActivityNone>(clan->GetRef()));
    CGdFigure* a = Member(5.0f, 5.0f);
    // The third argument makes this one a flyer. With a ground figure beside it, the group's flag
    // for having only flyers is 0.
    CGdFigure* b = Member(6.0f, 5.0f, true);
    group->AddFigure(a->GetID());
    group->AddFigure(b->GetID());
    const std::string entity = AiGroupEntityPart(*group);
    const std::string saved = SavedBytes(*group, 2);
    const std::string activity = AiActivityRecordOf(*group->GetActivity());
    const std::string tail = FmtBlobWriter().U32(2).U32(a->GetID()).U32(b->GetID()).I32(3).I32(1).I32(1).U8(2).Data();
    // Version 3 of the group's own part: clan reference, group size 4, activity kind 1, the
    // activity's whole record, then the tail with the figure IDs. The kind stands before the
    // activity because the reader needs it to choose the class.
    const std::string own = FmtBlobWriter().U8(3).U32(11).U32(0).U32(clan->GetID()).U32(4).U32(1).Data() + activity +
                            tail;
    // The final 0 is the flying flag, kept out of the shared string so that the string without it
    // can serve as a truncated record further down.
    EXPECT_EQ(saved, entity + own + FmtBlobWriter().I32(0).Data());
    // In map mode the group writes a short stub of 11 bytes with none of its own data, which the
    // reader refuses below.
    EXPECT_EQ(SavedBytes(*group, 1), FmtBlobWriter().U32(14).U32(0).U8(2).U16(0).Data());
    const std::string dump = DumpText(*group);
    EXPECT_EQ(dump.rfind("# CAiGroup #\nCrc: ", 0), 0u);
    EXPECT_NE(dump.find("# CAiGroup #\nGroup Type: 3\nFigures size: 2\n\t Figures: " + std::to_string(a->GetID()) +
                        "\n\t Figures: " + std::to_string(b->GetID()) +
                        "\nLock Change: 1\nBiggest Radius Type: 2\nSize Group: 4\nHas only flying: 0\n"
                        "Activity Type: 1\n# CAiActivity #\n"),
              std::string::npos);
    EXPECT_EQ(dump.substr(dump.size() - 14), "# \\CAiGroup #\n");
    CBaseChecksum32 crc;
    group->Crc(crc);

    // The record carries the group's ID, so the original has to go before the copy registers under
    // it. Its checksum was taken above for that reason.
    delete group;
    CAiGroup* read = ReadAiGroupRecord(saved, 2);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SavedBytes(*read, 2), saved);
    CBaseChecksum32 readCrc;
    read->Crc(readCrc);
    EXPECT_EQ(readCrc.GetRegister(), crc.GetRegister());
    delete read;

    // Version 1 has no flying flag: 1 when none of the figures is a registered live ground figure.
    for (const bool ground : {true, false}) {
        // No entity is registered under 999, so in that round no live ground figure is found and
        // the flag comes out as 1.
        const uint32_t first = ground ? a->GetID() : 999;
        const std::string old = entity + FmtBlobWriter().U8(1).U32(11).U32(0).U32(clan->GetID()).U32(4).U32(1).Data() +
                                activity + FmtBlobWriter().U32(1).U32(first).I32(3).I32(1).I32(1).U8(2).Data();
        CAiGroup* v1 = ReadAiGroupRecord(old, 2);
        ASSERT_NE(v1, nullptr);
        EXPECT_EQ(v1->IsOnlyFlying(), !ground);
        EXPECT_EQ(v1->GetBiggestRadiusType(), 2);
        delete v1;
    }

    // Each row holds the bytes, the mode to read them in and the expected start of the error text.
    // Version 2 is refused although 1 and 3 are read.
    const struct {
        std::string bytes;
        int mode;
        std::string error;
    } refused[] = {
        {FmtBlobWriter().U32(14).U32(0).U8(2).U16(0).Data(), 1, "CAiGroup::CAiGroup: mapfile: a map holds no groups!\n"},
        {entity + FmtBlobWriter().U8(2).Data(), 2, "CAiGroup::CAiGroup: savegame: wrong version! (Version: 2)\n"},
        {entity + FmtBlobWriter().U8(3).U32(11).U32(0).U32(clan->GetID()).U32(0).U32(5).Data() + activity, 2,
         "CAiActivityFactory: no class is built for activity kind (Kind: 5)\n"},
        {entity + own, 2, ""},  // short: the stream's error
    };
    // A kind whose class this build lacks: the attack on a thing, its class taken out for the check.
    CAiActivityFactory::Unregister(CAiActivity::KIND_ATTACK_THING);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        const std::string error = RuntimeErrorOf([&] { ReadAiGroupRecord(c.bytes, c.mode); });
        EXPECT_FALSE(error.empty());
        // Compares as many characters as the row gives. For the truncated record that is none, so
        // there the check above, that an error was raised at all, carries the case.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // A constructor that throws must not leave a half-read group registered.
        EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_AI_GROUP), 0u);
    }
    // Brings back the class taken out above. The registration is static and outlives this test, so
    // leaving it out would make later tests fail.
    AiChiefsInstallServices();
}

// The group saves its activity's Type as the kind to read the record by: a record holding another Type is
// reported once, naming the group and the Type, and reads as the kind it was read by, which its save keeps.
TEST_F(AiActivityTest, AnActivityRecordOfAnotherTypeIsReportedOnceAndTakesTheKindItWasReadBy) {
    // The group is saved with kind 1 in its own part and Type 1 in the activity's record; the loop
    // then changes the second and leaves the first.
    CAiGroup* group = NewGroup(CAiGroup::TYPE_CONSTRUCTION, 4, std::make_unique<CAiActivityNone>(clan->GetRef()));
    const uint32_t id = group->GetID();
    const std::string saved = SavedBytes(*group, 2);
    // The activity's Type follows the group's version byte, clan reference, Size Group, kind and its own version.
    const size_t typeAt = AiGroupEntityPart(*group).size() + 1 + 12 + 4 + 4 + 1;
    delete group;
    // A real kind that differs from the saved one, the 0 that stands for no type, and a negative
    // number.
    for (const int32_t type : {int32_t(CAiActivity::KIND_ATTACK_THING), 0, -1}) {
        SCOPED_TRACE(type);
        std::string bytes = saved;
        // The Type starts 22 bytes behind the entity part (1 + 12 + 4 + 4 + 1), and exactly four
        // bytes are replaced, so everything after it keeps its place.
        bytes.replace(typeAt, 4, FmtBlobWriter().I32(type).Data());
        // The recorder has to exist before the record is read, as the report is made while the
        // group is being constructed. A new one each round makes the count of one hold per record.
        TestMessageBoxRecorder boxes;
        CAiGroup* read = ReadAiGroupRecord(bytes, 2);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_NE(boxes.Requests()[0].text.find("CAiGroup::CAiGroup: impossible activity type replaced (ID: " +
                                                std::to_string(id) + " / Type: " + std::to_string(type) +
                                                ", now 1)"),
                  std::string::npos)
            << boxes.Requests()[0].text;
        EXPECT_EQ(read->GetActivityType(), CAiActivity::KIND_NONE);
        // Compared with the untouched bytes, not the patched ones: saving again writes the kind
        // the record was read by, so the wrong Type does not survive another save.
        EXPECT_EQ(SavedBytes(*read, 2), saved);
        delete read;
    }
}

TEST_F(AiActivityTest, MapsWithAnEmptyGroupChunkOpenAndMapGroupRecordsAreRefused) {
    // The two maps differ by one group: this one is written before the group exists, the other
    // after it.
    const std::string clanOnly = AiActivityMapOfWorld();
    NewGroup(CAiGroup::TYPE_CONSTRUCTION, 0, std::make_unique<CAiActivityNone>(clan->GetRef()));
    const std::string withGroup = AiActivityMapOfWorld();
    // Empties the world so that the clan counted below can have come from nowhere but the loaded
    // map.
    Admin().Clear();
    EXPECT_EQ(RuntimeErrorOf([&] { AiActivityLoadMap(clanOnly); }), "");
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_CLAN), 1u);
    Admin().Clear();
    // Refused naming the record.
    EXPECT_EQ(
        RuntimeErrorOf([&] { AiActivityLoadMap(withGroup); }),
        "CGdIdAdministration::Load: chunk 1016, record 1 (Category: 14): CAiGroup::CAiGroup: mapfile: a map "
        "holds no groups!\n");
    // Loading stops at the refused record, and no group stays behind in the administration.
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_AI_GROUP), 0u);
}

}  // namespace
}  // namespace ai_group_test
