/*
 * Exercises player kits, script groups and impostors inside a TagWorld: a test builds an entity,
 * saves it, compares the bytes with a record composed by hand, then reads the record back through
 * the entity factory. The expected records start with what SavedBase returns, so a test spells out
 * just the bytes of the class itself. Mode 1 stands for map files and mode 2 for savegames, which
 * may differ in version and content. Entities and tags live in one shared id administration, so
 * the world is emptied between saving and reading. The last test sends the three classes together
 * through a chunk file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtBlobWriter.h"
#include "GdEntityImpostor.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayerKit.h"
#include "GdScriptGroup.h"
#include "GdTagTestKit.h"
#include "GdTarget.h"

namespace {

std::string TagOf(const CGdEntity& entity) {
    const auto* tag = dynamic_cast<const CGdAspectNPCTag*>(entity.GetAspect(CGdAspect::TYPE_NPC_TAG));
    return tag ? tag->GetNPCTag() : "<none>";
}

using Goods = std::vector<CGdPlayerKit::SGood>;

// ---------------------------------------------------------------- player kit

TEST(GdPlayerKit, NewKitIsActiveAndTaggedWithItsName) {
    TagWorld world;
    auto* kit = world.Add(new CGdPlayerKit("pk_kit1"));
    EXPECT_EQ(kit->GetCategory(), CGdEntity::CATEGORY_PLAYER_KIT);
    EXPECT_EQ(kit->GetSubCategory(), 0u);
    EXPECT_EQ(kit->GetActive(), 1u);
    EXPECT_TRUE(kit->GetGoods().empty());
    EXPECT_EQ(TagOf(*kit), "pk_kit1");
    EXPECT_EQ(world.Admin().GetEntityByTag("pk_kit1"), kit);
    EXPECT_EQ(kit->Trigger(0), 1);
    CGdTarget target;
    // Filled beforehand, so that the 0 expected below shows that FillTarget overwrites the
    // position instead of leaving it alone.
    target.X = 5.0f;
    kit->FillTarget(target);
    EXPECT_EQ(target.Ref, CGdEntityRef(CGdEntity::CATEGORY_PLAYER_KIT, 0, kit->GetID()));
    EXPECT_EQ(target.X, 0.0f);
    EXPECT_EQ(target.Y, 0.0f);
}

// Counts what the id administration tells about entities.
class CreateCounter : public CGdIdAdministrationListener {
public:
    // Keeps the pointers in the order of the calls, so a second message for the same entity or a
    // swapped order shows up in the comparison.
    void OnEntityCreate(CGdEntity* entity) override { created.push_back(entity); }
    std::vector<CGdEntity*> created;
};

TEST(GdPlayerKit, CreatePlayerKitRegistersAnActiveKitAndTellsTheListenersOnce) {
    TagWorld world;
    CreateCounter counter;
    world.Admin().AddListener(&counter, "counter");
    auto* first = CreatePlayerKit("pk_start");
    auto* second = CreatePlayerKit("pk_start");  // the name is not checked
    // The counter is destroyed before the world, so it has to be taken off the list while it still
    // exists.
    world.Admin().RemoveListener(&counter);

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(counter.created, (std::vector<CGdEntity*>{first, second}));
    EXPECT_EQ(world.Admin().GetEntity(first->GetID()), first);
    EXPECT_EQ(world.Admin().GetEntity(second->GetID()), second);
    EXPECT_LT(first->GetID(), second->GetID());
    EXPECT_EQ(first->GetActive(), 1u);
    EXPECT_TRUE(first->GetGoods().empty());
    EXPECT_EQ(TagOf(*first), "pk_start");
    // Both kits count although they share a tag, since the count goes by category and not by name.
    EXPECT_EQ(world.Admin().GetCategoryCount(CGdEntity::CATEGORY_PLAYER_KIT), 2u);
}

TEST(GdPlayerKit, GoodsKeepTheirOrderAndRemoveTakesTheFirstOfAType) {
    TagWorld world;
    CGdPlayerKit kit("k");
    EXPECT_TRUE(kit.AddGood(1, 100));
    EXPECT_TRUE(kit.AddGood(4, 50));
    EXPECT_TRUE(kit.AddGood(1, 7));  // no look for an earlier entry
    EXPECT_EQ(kit.GetGoods(), (Goods{{1, 100}, {4, 50}, {1, 7}}));
    kit.RemoveGood(1);
    EXPECT_EQ(kit.GetGoods(), (Goods{{4, 50}, {1, 7}}));
    // A type that is not in the list leaves the goods as they are.
    kit.RemoveGood(5);
    EXPECT_EQ(kit.GetGoods(), (Goods{{4, 50}, {1, 7}}));
    // The editor sets an amount by removing the entry and adding one unless the amount is 0.
    kit.RemoveGood(1);
    EXPECT_EQ(kit.GetGoods(), (Goods{{4, 50}}));
}

TEST(GdPlayerKit, RefusesGoodsTheRecordCannotHold) {
    TagWorld world;
    CGdPlayerKit kit("k");
    // The record holds the type in one byte, so 255 is the largest type and 256 is refused.
    EXPECT_FALSE(kit.AddGood(256, 1));
    EXPECT_TRUE(kit.AddGood(255, 1));
    // One good is already in the list, and 254 more bring it to 255, the largest number the
    // one-byte count can hold. The amounts differ from one another, so a changed order would be
    // noticed after the round trip.
    for (int i = 1; i < 255; ++i) ASSERT_TRUE(kit.AddGood(5, uint16_t(i)));
    EXPECT_EQ(kit.GetGoods().size(), 255u);
    EXPECT_FALSE(kit.AddGood(1, 1));
    EXPECT_EQ(kit.GetGoods().size(), 255u);
    // 255 goods still round-trip.
    const std::string saved = Saved(kit, 1);
    // The kit is a local that was not passed to Add, so it outlives the clearing and can still be
    // compared with the one read back.
    world.Clear();
    EXPECT_EQ(world.Read<CGdPlayerKit>(saved, 1)->GetGoods(), kit.GetGoods());
}

TEST(GdPlayerKit, SavesGoodsAndActiveInBothModes) {
    struct Case {
        int mode;
        uint8_t version;
    };
    // A map file gets version 3 and a savegame version 1, but the fields after the version are the
    // same.
    for (const Case c : {Case{1, 3}, Case{2, 1}}) {
        SCOPED_TRACE(c.mode);
        TagWorld world;
        auto* kit = world.Add(new CGdPlayerKit("pk_kit1"));
        kit->AddGood(1, 100);
        kit->AddGood(4, 50);
        // A new kit starts with 1, so a 0 after loading must come from the record.
        kit->SetActive(0);

        const std::string saved = Saved(*kit, c.mode);
        FmtBlobWriter expected;
        // After the version come the number of goods in one byte, a one-byte type and a two-byte
        // amount per good, and at the end Active in four bytes.
        expected.Bytes(SavedBase(*kit, c.mode)).U8(c.version).U8(2).U8(1).U16(100).U8(4).U16(50).U32(0);
        EXPECT_EQ(saved, expected.Data());

        // The expected bytes are complete by now; the old kit belongs to the world that is emptied
        // here, so its pointer must not be used afterwards.
        world.Clear();
        auto* loaded = world.Read<CGdPlayerKit>(saved, c.mode);
        EXPECT_EQ(loaded->GetGoods(), (Goods{{1, 100}, {4, 50}}));
        EXPECT_EQ(loaded->GetActive(), 0u);
        EXPECT_EQ(TagOf(*loaded), "pk_kit1");
        EXPECT_EQ(world.Admin().GetEntityByTag("pk_kit1"), loaded);
        // Saving the loaded kit again also compares the part of the entity base, which the checks
        // above touch only through the tag.
        EXPECT_EQ(Saved(*loaded, c.mode), saved);
    }
}

TEST(GdPlayerKit, ReadsEveryOlderVersionAndRefusesOthers) {
    struct Case {
        int mode;
        uint8_t version;
        bool goods;   // the record carries the goods
        bool active;  // the record carries Active (0 here)
        const char* error;
    };
    // Map files grew step by step: version 1 has neither goods nor Active, version 2 adds the
    // goods and version 3 adds Active. Savegames know version 1 alone, which already holds both,
    // so a savegame with version 3 is refused although a map file may have it.
    const Case cases[] = {
        {1, 3, true, true, ""},
        {1, 2, true, false, ""},
        {1, 1, false, false, ""},
        {1, 0, false, false, "CGdPlayerKit::CGdPlayerKit: mapfile: wrong version!"},
        {1, 4, true, true, "CGdPlayerKit::CGdPlayerKit: mapfile: wrong version!"},
        {2, 1, true, true, ""},
        {2, 3, true, true, "CGdPlayerKit::CGdPlayerKit: savegame: wrong version!"},
        {2, 2, true, true, "CGdPlayerKit::CGdPlayerKit: savegame: wrong version!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " version " + std::to_string(c.version));
        TagWorld world;
        // Serves just to produce the base part with the tag; the bytes from the version on are
        // written by hand.
        CGdPlayerKit model("pk_old");
        FmtBlobWriter record;
        record.Bytes(SavedBase(model, c.mode)).U8(c.version);
        if (c.goods) record.U8(1).U8(5).U16(300);
        if (c.active) record.U32(0);
        world.Clear();
        const std::string bytes = record.Data();
        if (*c.error) {
            EXPECT_EQ(ErrorOf([&] { world.Read<CGdPlayerKit>(bytes, c.mode); }), c.error);
            // The tag stands ahead of the version byte in the record, so this checks that a kit
            // refused at its version leaves no tag behind.
            EXPECT_EQ(world.Admin().GetEntityByTag("pk_old"), nullptr);
            continue;
        }
        auto* kit = world.Read<CGdPlayerKit>(bytes, c.mode);
        EXPECT_EQ(kit->GetGoods(), c.goods ? Goods({{5, 300}}) : Goods());
        // Without a stored value the kit keeps the 1 of a new kit; the stored 0 differs from it,
        // so the two outcomes can be told apart.
        EXPECT_EQ(kit->GetActive(), c.active ? 0u : 1u);
        EXPECT_EQ(TagOf(*kit), "pk_old");
    }
}

TEST(GdPlayerKit, DumpAndCrcAreTheEntitys) {
    TagWorld world;
    auto* kit = world.Add(new CGdPlayerKit("k"));
    CBaseChecksum32 before;
    kit->Crc(before);
    kit->AddGood(1, 10);
    kit->SetActive(0);
    CBaseChecksum32 after;
    kit->Crc(after);
    // Neither the goods nor Active enter the checksum, so two kits that differ just in these have
    // the same one.
    EXPECT_EQ(after.GetRegister(), before.GetRegister());
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    EXPECT_EQ(Dump(*kit).rfind("# Entity #\n", 0), 0u);
}

TEST(GdPlayerKit, ShortGoodsListFailsBeforeAllocating) {
    TagWorld world;
    CGdPlayerKit model("k");
    FmtBlobWriter record;
    // The count promises 200 goods, which would take 600 bytes at three bytes each, but a single
    // good follows.
    record.Bytes(SavedBase(model, 1)).U8(3).U8(200).U8(1).U16(1);
    world.Clear();
    const std::string bytes = record.Data();
    EXPECT_THROW(world.Read<CGdPlayerKit>(bytes, 1), CBaseStreamException);
}

// ---------------------------------------------------------------- script group

TEST(GdScriptGroup, MembersAreUniqueWhenAddedAndComparedExactly) {
    TagWorld world;
    auto* group = world.Add(new CGdScriptGroup("sg_guards"));
    EXPECT_EQ(group->GetCategory(), CGdEntity::CATEGORY_SCRIPT_GROUP);
    EXPECT_EQ(TagOf(*group), "sg_guards");
    // The administration finds a tag regardless of case, while the group compares its members
    // exactly, so below "a" and "A" are two members.
    EXPECT_EQ(world.Admin().GetEntityByTag("SG_GUARDS"), group);
    EXPECT_EQ(group->Trigger(0), 1);
    CGdTarget target;
    EXPECT_EQ(group->FillTarget(target).Ref,
              CGdEntityRef(CGdEntity::CATEGORY_SCRIPT_GROUP, 0, group->GetID()));

    EXPECT_TRUE(group->AddMember("a"));
    EXPECT_FALSE(group->AddMember("a"));
    EXPECT_TRUE(group->AddMember("A"));
    EXPECT_TRUE(group->HasMember("A"));
    EXPECT_FALSE(group->HasMember("b"));
    EXPECT_EQ(group->GetMembers(), (std::vector<std::string>{"a", "A"}));
    group->ClearMembers();
    EXPECT_TRUE(group->GetMembers().empty());
}

TEST(GdScriptGroup, SameRecordInBothModes) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        TagWorld world;
        auto* group = world.Add(new CGdScriptGroup("grp"));
        group->AddMember("m1");
        group->AddMember("second");
        const std::string saved = Saved(*group, mode);
        FmtBlobWriter expected;
        // Version 1 in both modes, then the number of members in two bytes and the names in the
        // order they were added.
        expected.Bytes(SavedBase(*group, mode)).U8(1).U16(2).Str("m1").Str("second");
        EXPECT_EQ(saved, expected.Data());

        world.Clear();
        auto* loaded = world.Read<CGdScriptGroup>(saved, mode);
        EXPECT_EQ(loaded->GetMembers(), (std::vector<std::string>{"m1", "second"}));
        EXPECT_EQ(TagOf(*loaded), "grp");
        EXPECT_EQ(Saved(*loaded, mode), saved);
    }
}

TEST(GdScriptGroup, StreamKeepsDuplicatesAndRejectsOtherVersions) {
    TagWorld world;
    CGdScriptGroup model("g");
    const std::string base = SavedBase(model, 1);
    world.Clear();

    FmtBlobWriter twice;
    // AddMember would refuse the second "x", but reading takes the list as it is stored. Code that
    // walks the members therefore cannot rely on them being unique.
    twice.Bytes(base).U8(1).U16(2).Str("x").Str("x");
    EXPECT_EQ(world.Read<CGdScriptGroup>(twice.Data(), 1)->GetMembers(),
              (std::vector<std::string>{"x", "x"}));

    for (uint8_t version : {0, 2}) {
        FmtBlobWriter record;
        // The count of 0 makes the record complete apart from the version, so nothing else can
        // cause the failure.
        record.Bytes(base).U8(version).U16(0);
        const std::string bytes = record.Data();
        EXPECT_EQ(ErrorOf([&] { world.Read<CGdScriptGroup>(bytes, 1); }),
                  "CGdScriptGroup::CGdScriptGroup: unhandled version! (Version: " + std::to_string(version) +
                      " / Current: 1\n");
    }

    FmtBlobWriter shortList;
    // Promises 60000 names and holds one, so reading runs into the end of the stream.
    shortList.Bytes(base).U8(1).U16(60000).Str("x");
    const std::string bytes = shortList.Data();
    EXPECT_THROW(world.Read<CGdScriptGroup>(bytes, 1), CBaseStreamException);
}

TEST(GdScriptGroup, RefusesMoreMembersThanTheCountHolds) {
    TagWorld world;
    CGdScriptGroup model("g");
    FmtBlobWriter record;
    // 65535 is the largest number the two-byte count can hold. Reading the members from a record
    // fills the group without a call to AddMember for each of them.
    record.Bytes(SavedBase(model, 1)).U8(1).U16(65535);
    for (int i = 0; i < 65535; ++i) record.Str(std::to_string(i));
    world.Clear();
    auto* full = world.Read<CGdScriptGroup>(record.Data(), 1);
    // The members are the numbers 0 to 65534, so this name is new and the refusal comes from the
    // full list, not from a duplicate.
    EXPECT_FALSE(full->AddMember("one more"));
    EXPECT_EQ(full->GetMembers().size(), 65535u);
    EXPECT_EQ(Saved(*full, 1), record.Data());
}

TEST(GdScriptGroup, CrcAndDumpCoverTheMembers) {
    TagWorld world;
    auto* group = world.Add(new CGdScriptGroup("grp"));
    // The qualified call runs the dump of the entity base instead of the group's override. Both
    // lambdas look at the group when they are called, so they serve before and after members are
    // added.
    auto baseDump = [&] {
        CBaseStringTextOutput out;
        group->CGdEntity::DebugDump(out);
        return out.GetText();
    };
    // Rebuilds the checksum from its parts: the one of the entity base, then the number of members
    // and their names. The number goes in with four bytes here, while the saved record holds it in
    // two.
    auto expectedCrc = [&] {
        CBaseChecksum32 crc;
        group->CGdEntity::Crc(crc);
        FmtBlobWriter tail;
        tail.U32(uint32_t(group->GetMembers().size()));
        for (const std::string& member : group->GetMembers()) tail.Str(member);
        crc.Write(tail.Data().data(), uint32_t(tail.Size()));
        return crc.GetRegister();
    };
    CBaseChecksum32 crc;
    group->Crc(crc);
    EXPECT_EQ(crc.GetRegister(), expectedCrc());
    EXPECT_EQ(Dump(*group), "# CGdScriptGroup #\nCrc: " + std::to_string(expectedCrc()) + "\n" + baseDump() +
                                "GroupSize: 0\n# \\CGdScriptGroup #\n");

    group->AddMember("alpha");
    group->AddMember("beta");
    CBaseChecksum32 crc2;
    group->Crc(crc2);
    EXPECT_EQ(crc2.GetRegister(), expectedCrc());
    // Shows that the members change the checksum, which the comparison with the rebuilt value does
    // not state by itself.
    EXPECT_NE(crc2.GetRegister(), crc.GetRegister());
    EXPECT_EQ(Dump(*group), "# CGdScriptGroup #\nCrc: " + std::to_string(expectedCrc()) + "\n" + baseDump() +
                                "GroupSize: 2\nTag: alpha\nTag: beta\n# \\CGdScriptGroup #\n");
}

// ---------------------------------------------------------------- impostor

CGdEntityImpostorDesc SampleDesc() {
    CGdEntityImpostorDesc desc;
    desc.Name = "mountains_north";
    // A quarter turn about the Y axis. The matrix is not symmetric, so a record that mixed up rows
    // and columns would not match.
    desc.Transform.SetRows({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    desc.Transform.t = {-120.5f, 3.25f, 700.0f};
    desc.FogDistance = 1500.0f;
    desc.Slices = 3;
    return desc;
}

TEST(GdEntityImpostor, NewBackdropIsActiveWithVersionTwoAndNoTarget) {
    TagWorld world;
    auto* impostor = world.Add(new CGdEntityImpostor(SampleDesc()));
    EXPECT_EQ(impostor->GetCategory(), CGdEntity::CATEGORY_IMPOSTOR);
    EXPECT_EQ(impostor->GetSubCategory(), 0u);
    EXPECT_TRUE(impostor->IsActive());
    EXPECT_EQ(impostor->GetFormatVersion(), 2u);
    EXPECT_EQ(impostor->GetDesc(), SampleDesc());
    // Unlike a kit or a group, which answer 1, a backdrop answers 0.
    EXPECT_EQ(impostor->Trigger(0), 0);
    CGdTarget target;
    // The target starts with a reference and a position, so being equal to a default one
    // afterwards shows that FillTarget resets it.
    target.Ref = impostor->GetRef();
    target.X = 1.0f;
    EXPECT_EQ(impostor->FillTarget(target), CGdTarget());
    EXPECT_EQ(CGdEntityImpostorDesc().Slices, 1u);
}

TEST(GdEntityImpostor, MapFilesStoreItActiveSaveGamesKeepTheFlag) {
    struct Case {
        int mode;
        uint8_t savedActive;
    };
    // The impostor is switched off in both cases: the map file stores 1 all the same, the savegame
    // stores the real 0.
    for (const Case c : {Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE(c.mode);
        TagWorld world;
        auto* impostor = world.Add(new CGdEntityImpostor(SampleDesc()));
        // Kits and groups get a tag from their name; an impostor has to be given one, and the
        // constructor attaches it.
        new CGdAspectNPCTag(*impostor, "backdrop1");
        impostor->SetActive(false);

        const std::string saved = Saved(*impostor, c.mode);
        FmtBlobWriter expected;
        expected.Bytes(SavedBase(*impostor, c.mode)).U8(2).Str("mountains_north");
        // The position comes ahead of the three rows of the rotation.
        expected.F32(-120.5f).F32(3.25f).F32(700.0f);
        expected.F32(0.0f).F32(0.0f).F32(-1.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f);
        expected.F32(1500.0f).U8(3).U8(c.savedActive);
        EXPECT_EQ(saved, expected.Data());

        world.Clear();
        auto* loaded = world.Read<CGdEntityImpostor>(saved, c.mode);
        EXPECT_EQ(loaded->GetDesc(), SampleDesc());
        EXPECT_EQ(loaded->IsActive(), c.savedActive == 1);
        EXPECT_EQ(loaded->GetFormatVersion(), 2u);
        EXPECT_EQ(world.Admin().GetEntityByTag("backdrop1"), loaded);
    }
}

TEST(GdEntityImpostor, OtherModesWriteOnlyTheEntity) {
    TagWorld world;
    auto* impostor = world.Add(new CGdEntityImpostor(SampleDesc()));
    // Mode 3 adds nothing to the base part, not even the version byte.
    EXPECT_EQ(Saved(*impostor, 3), SavedBase(*impostor, 3));
}

TEST(GdEntityImpostor, ReadsVersionOneAsActiveAndRefusesOthers) {
    TagWorld world;
    CGdEntityImpostor model(SampleDesc());
    const std::string base = SavedBase(model, 1);
    world.Clear();
    // Builds a version 1 record, which ends with the number of slices. It returns the writer and
    // not the bytes, so the other versions can append the flag.
    auto record = [&](uint8_t version) {
        FmtBlobWriter r;
        r.Bytes(base).U8(version).Str("hills").F32(1.0f).F32(2.0f).F32(3.0f);
        // Entries 0, 4 and 8 are the diagonal, which makes the rotation the identity that a
        // default matrix has below.
        for (int i = 0; i < 9; ++i) r.F32(i == 0 || i == 4 || i == 8 ? 1.0f : 0.0f);
        r.F32(10.0f).U8(0);
        return r;
    };
    auto* old = world.Read<CGdEntityImpostor>(record(1).Data(), 1);
    EXPECT_TRUE(old->IsActive());
    // The impostor remembers the version it was read with instead of taking the current one.
    EXPECT_EQ(old->GetFormatVersion(), 1u);
    EXPECT_EQ(old->GetDesc().Name, "hills");
    CMatMatrix43 placed;
    placed.t = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(old->GetDesc().Transform, placed);
    EXPECT_EQ(old->GetDesc().FogDistance, 10.0f);
    // The stored 0 is kept and not raised to the 1 of a new description.
    EXPECT_EQ(old->GetDesc().Slices, 0u);

    for (uint8_t version : {0, 3}) {
        // The extra byte is the active flag that version 2 added, so these records differ from a
        // valid one in the version alone.
        const std::string bytes = record(version).U8(1).Data();
        EXPECT_EQ(ErrorOf([&] { world.Read<CGdEntityImpostor>(bytes, 1); }),
                  "CGdEntityImpostor::CGdEntityImpostor: unhandled version! (Version: " +
                      std::to_string(version) + " / Current: 2)");
    }
}

// ---------------------------------------------------------------- the world's chunks

TEST(GdTagEntities, WorldSaveAndLoadRebuildsThemWithTheirTags) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        TagWorld world;
        auto* kit = world.Add(new CGdPlayerKit("pk_kit1"));
        kit->AddGood(5, 40);
        auto* group = world.Add(new CGdScriptGroup("sg_all"));
        // The member is the tag of the kit, but the group keeps it as a name, so the order of
        // loading does not matter to it.
        group->AddMember("pk_kit1");
        auto* impostor = world.Add(new CGdEntityImpostor(SampleDesc()));
        new CGdAspectNPCTag(*impostor, "bd_north");
        impostor->SetActive(false);

        CBaseMemoryStreamOutput file;
        {
            // The block ends the writer before the bytes of the file are taken below.
            CCnkFileOutput writer(&file, 0, 0, false);
            CGdListenerLoadSaveSave links;
            // A savegame also needs the listener for links, which is passed to Save and told
            // afterwards, with the same writer, that the entities are done.
            world.Admin().Save(writer, mode, mode == 2 ? &links : nullptr);
            if (mode == 2) links.AllEntitiesSaved(writer);
        }
        // Admin asks for the instance with each call, so loading starts with a new administration.
        // The pointers to the saved entities are dead from here on.
        CGdIdAdministration::DestroyTheInstance();

        const std::string bytes = Bytes(file);
        CCnkFileInput reader(
            std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), "test");
        // Exists for savegames alone and is built from the reader, so it has to come after the
        // reader and before Load.
        std::optional<CGdListenerLoadSaveLoad> links;
        if (mode == 2) links.emplace(reader);
        world.Admin().Load(reader, mode, links ? &*links : nullptr, nullptr);
        if (links) links->AllEntitiesLoaded();

        // Finding the entity by its tag and casting it checks both that the tag was rebuilt and
        // that the factory chose the right class.
        auto* loadedKit = dynamic_cast<CGdPlayerKit*>(world.Admin().GetEntityByTag("pk_kit1"));
        ASSERT_NE(loadedKit, nullptr);
        EXPECT_EQ(loadedKit->GetGoods(), (Goods{{5, 40}}));
        auto* loadedGroup = dynamic_cast<CGdScriptGroup*>(world.Admin().GetEntityByTag("sg_all"));
        ASSERT_NE(loadedGroup, nullptr);
        EXPECT_EQ(loadedGroup->GetMembers(), (std::vector<std::string>{"pk_kit1"}));
        auto* loadedImpostor = dynamic_cast<CGdEntityImpostor*>(world.Admin().GetEntityByTag("bd_north"));
        ASSERT_NE(loadedImpostor, nullptr);
        EXPECT_EQ(loadedImpostor->GetDesc(), SampleDesc());
        EXPECT_EQ(loadedImpostor->IsActive(), mode == 1);
    }
}

}  // namespace
