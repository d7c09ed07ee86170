/*
 * Checks the two aspects that hold one string for an entity, the NPC tag and the player kit, and
 * their effect on the tag lookup of the id administration. An aspect attaches itself to its owner
 * when constructed and detaches when deleted; only the NPC tag also registers its string, for as
 * long as it lives. The helpers create an aspect of either type, cut out what the base class
 * writes and read records through the factory. Expected records are put together by hand from
 * these pieces, so a change of the format shows up even if saving and loading still agree. Cases
 * that loop build a fresh world each time, since a tag left registered would change the next
 * lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamException.h"
#include "FmtBlobWriter.h"
#include "GdIdAdministrationListener.h"
#include "GdTagTestKit.h"

namespace {

// Notes each registration as "<tag>=<entity id>", with the tag spelled as it was given.
class TagListener : public CGdIdAdministrationListener {
public:
    void OnTagAdded(const char* tag, uint32_t entityId) override {
        added.push_back(std::string(tag) + "=" + std::to_string(entityId));
    }
    std::vector<std::string> added;
};

// Any type other than the NPC tag yields a player kit. The aspect hangs itself on the owner, so
// callers may ignore the returned pointer.
CGdAspectTagString* NewTagAspect(int32_t type, CGdEntity& owner, const std::string& text) {
    if (type == CGdAspect::TYPE_NPC_TAG) return new CGdAspectNPCTag(owner, text);
    return new CGdAspectPlayerKit(owner, text);
}

// What the aspect base writes after the aspect factory's type field.
std::string BaseAfterType(const CGdAspect& aspect, int mode) {
    CBaseMemoryStreamOutput out;
    // The qualified call skips the override of the derived class, so only the base part is
    // written.
    aspect.CGdAspect::Save(out, mode, nullptr);
    // The type field is 16 bits wide, hence the two bytes dropped.
    return Bytes(out).substr(2);
}

// Reads an aspect record, type first, through the aspect factory.
CGdAspectTagString* ReadTagAspect(CGdEntity& owner, const std::string& bytes, int mode,
                                  uint32_t* left = nullptr) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CGdAspect* aspect = IGdAspectFactory::Get().CreateFromStream(owner, in, mode, nullptr);
    // A stream that cannot tell its remaining length gives the largest value, so it is never
    // mistaken for a fully read record.
    if (left) *left = in.BytesLeft().value_or(~0u);
    return dynamic_cast<CGdAspectTagString*>(aspect);
}

TEST(GdAspectNPCTag, HoldsItsTagRegisteredWhileItLives) {
    TagWorld world;
    TagListener listener;
    // Added before the tag is created, since the registration happens in its constructor.
    world.Admin().AddListener(&listener, "test");
    CGdEntity* figure = world.NewEntity();

    auto* tag = new CGdAspectNPCTag(*figure, "Guard");
    EXPECT_EQ(tag->GetType(), CGdAspect::TYPE_NPC_TAG);
    EXPECT_EQ(figure->GetAspect(CGdAspect::TYPE_NPC_TAG), tag);
    EXPECT_EQ(tag->GetNPCTag(), "Guard");
    // The lookup ignores case, while the aspect and the listener keep the original spelling.
    EXPECT_EQ(world.Admin().GetEntityByTag("GUARD"), figure);
    EXPECT_EQ(listener.added, std::vector<std::string>{"Guard=" + std::to_string(figure->GetID())});

    delete tag;
    EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_NPC_TAG));
    EXPECT_EQ(world.Admin().GetEntityByTag("Guard"), nullptr);
    // The listener is declared after the world and so is destroyed first; it has to be removed
    // before that.
    world.Admin().RemoveListener(&listener);
}

// The kit's string can also be read through GetNPCTag, which both classes share, but that does not
// make it a tag: the lookup finds no entity under it.
TEST(GdAspectPlayerKit, RegistersNothing) {
    TagWorld world;
    CGdEntity* unit = world.NewEntity();
    auto* kit = new CGdAspectPlayerKit(*unit, "pk_kit1");
    EXPECT_EQ(kit->GetType(), CGdAspect::TYPE_PLAYER_KIT);
    EXPECT_EQ(kit->GetPlayerKit(), "pk_kit1");
    EXPECT_EQ(kit->GetNPCTag(), "pk_kit1");
    EXPECT_EQ(world.Admin().GetEntityByTag("pk_kit1"), nullptr);
    kit->SetPlayerKit("pk_kit2");
    EXPECT_EQ(kit->GetPlayerKit(), "pk_kit2");
}

TEST(GdTagAspects, RecordIsTheStringAfterTheBasePartInBothModes) {
    for (int32_t type : {int32_t(CGdAspect::TYPE_NPC_TAG), int32_t(CGdAspect::TYPE_PLAYER_KIT)}) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE("type " + std::to_string(type) + " mode " + std::to_string(mode));
            TagWorld world;
            CGdEntity* source = world.NewEntity();
            CGdAspectTagString* aspect = NewTagAspect(type, *source, "abc");

            const std::string saved = Saved(*aspect, mode);
            FmtBlobWriter expected;
            expected.U16(uint16_t(type)).Bytes(BaseAfterType(*aspect, mode));
            // Version 1, the length 3 as four bytes with the lowest first, then the text. The size
            // 8 is given because the zero bytes would otherwise end the string early, and the
            // literal is split because "abc" would be read as further hex digits of the last
            // escape.
            expected.Bytes(
                std::string("\x01\x03\x00\x00\x00"
                            "abc",
                            8));
            EXPECT_EQ(saved, expected.Data());

            CGdEntity* target = world.NewEntity();
            uint32_t left = 0;
            CGdAspectTagString* loaded = ReadTagAspect(*target, saved, mode, &left);
            ASSERT_NE(loaded, nullptr);
            // Nothing left over means the reader consumed exactly what was written, so a following
            // aspect record would start at the right place.
            EXPECT_EQ(left, 0u);
            EXPECT_EQ(loaded->GetNPCTag(), "abc");
            EXPECT_EQ(target->GetAspect(type), loaded);
            EXPECT_EQ(Saved(*loaded, mode), saved);
            // Only the NPC tag registers: the first holder of a tag keeps it.
            EXPECT_EQ(world.Admin().GetEntityByTag("abc"),
                      type == CGdAspect::TYPE_NPC_TAG ? source : nullptr);
            // The loaded NPC tag still holds "abc" but was never registered, as the source had the
            // tag first. Deleting the source frees the tag without passing it on to the second
            // holder.
            delete aspect;
            EXPECT_EQ(world.Admin().GetEntityByTag("abc"), nullptr);
        }
    }
}

// In mode 1 the version byte follows the type directly, so the base part adds no bytes here.
// Loading registers the tag just as creating the aspect does.
TEST(GdTagAspects, StreamTagIsRegisteredForItsNewOwner) {
    TagWorld world;
    CGdEntity* owner = world.NewEntity();
    FmtBlobWriter record;
    record.U16(CGdAspect::TYPE_NPC_TAG).U8(1).Str("pl_Boss");
    ReadTagAspect(*owner, record.Data(), 1);
    EXPECT_EQ(world.Admin().GetEntityByTag("PL_BOSS"), owner);
}

// Only version 1 is accepted; the cases lie below and above it. The mode decides whether the
// message speaks of a map file or a save file.
TEST(GdTagAspects, AnotherVersionThrowsWithTheClassAndFileKind) {
    struct Case {
        int32_t type;
        int mode;
        uint8_t version;
        const char* error;
    };
    const Case cases[] = {
        {CGdAspect::TYPE_NPC_TAG, 1, 2, "CGdAspectNPCTag: map-file wrong version!"},
        {CGdAspect::TYPE_NPC_TAG, 2, 0, "CGdAspectNPCTag: save-file wrong version!"},
        {CGdAspect::TYPE_PLAYER_KIT, 1, 2, "CGdAspectPlayerKit: map-file wrong version!"},
        {CGdAspect::TYPE_PLAYER_KIT, 2, 7, "CGdAspectPlayerKit: save-file wrong version!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TagWorld world;
        CGdEntity* owner = world.NewEntity();
        // Built on a separate entity just to obtain the base bytes. The owner stays without
        // aspects and "abc" unregistered, so the checks after the failed read mean something.
        CGdAspectTagString* model = NewTagAspect(c.type, *world.NewEntity(), "x");
        FmtBlobWriter record;
        record.U16(uint16_t(c.type)).Bytes(BaseAfterType(*model, c.mode)).U8(c.version).Str("abc");
        const std::string bytes = record.Data();
        EXPECT_EQ(ErrorOf([&] { ReadTagAspect(*owner, bytes, c.mode); }), c.error);
        // A constructor that throws must leave neither an aspect on the owner nor a tag in the
        // lookup.
        EXPECT_TRUE(owner->GetAspects().empty());
        EXPECT_EQ(world.Admin().GetEntityByTag("abc"), nullptr);
    }
}

TEST(GdTagAspects, ShortRecordFailsWithTheStreamError) {
    TagWorld world;
    CGdEntity* owner = world.NewEntity();
    FmtBlobWriter record;
    // The length claims 1000 bytes but only 3 follow, so the read fails instead of producing a
    // shortened tag.
    record.U16(CGdAspect::TYPE_NPC_TAG).U8(1).U32(1000).Bytes("abc");
    EXPECT_THROW(ReadTagAspect(*owner, record.Data(), 1), CBaseStreamException);
    EXPECT_TRUE(owner->GetAspects().empty());
}

// The checksum takes the base part, then the length and the bytes of the text: 4 + 4 bytes for
// "Tag1". Unlike the saved record it leaves out the version byte.
TEST(GdTagAspects, CrcFeedsTheBaseThenLengthAndBytes) {
    for (int32_t type : {int32_t(CGdAspect::TYPE_NPC_TAG), int32_t(CGdAspect::TYPE_PLAYER_KIT)}) {
        TagWorld world;
        CGdAspectTagString* aspect = NewTagAspect(type, *world.NewEntity(), "Tag1");
        CBaseChecksum32 expected;
        aspect->CGdAspect::Crc(expected);
        FmtBlobWriter tail;
        tail.Str("Tag1");
        expected.Write(tail.Data().data(), uint32_t(tail.Size()));
        CBaseChecksum32 actual;
        aspect->Crc(actual);
        EXPECT_EQ(actual.GetRegister(), expected.GetRegister()) << type;
    }
}

TEST(GdTagAspects, DumpsFrameTheBaseDumpWithTheirOwnNames) {
    TagWorld world;
    CGdEntity* owner = world.NewEntity();
    const CGdAspectTagString* tag = new CGdAspectNPCTag(*owner, "Guard");
    const CGdAspectTagString* kit = new CGdAspectPlayerKit(*owner, "pk_kit1");
    // Calls the dump of the base class directly, so the expected text holds whatever the base
    // prints and the test fixes only the frame and the line of the derived class.
    auto baseDump = [](const CGdAspect& aspect) {
        CBaseStringTextOutput out;
        aspect.CGdAspect::DebugDump(out);
        return out.GetText();
    };
    EXPECT_EQ(Dump(*tag), "# AspectNPCTag #\n" + baseDump(*tag) + "Tag: Guard\n# \\AspectNPCTag #\n");
    EXPECT_EQ(Dump(*kit),
              "# AspectPlayerKit #\n" + baseDump(*kit) + "PlayerKit: pk_kit1\n# \\AspectPlayerKit #\n");
}

// A dead entity's tag becomes the old one with "_DEAD" added, which frees the plain tag. Only one
// entity can hold the suffixed tag, so a later one gets false and keeps its text.
TEST(GdAspectNPCTag, TagAsDeadKeepsTheFirstDeadOfATag) {
    TagWorld world;
    CGdIdAdministration& admin = world.Admin();
    CGdEntity* first = world.NewEntity();
    CGdEntity* second = world.NewEntity();
    auto* firstTag = new CGdAspectNPCTag(*first, "guard");
    auto* secondTag = new CGdAspectNPCTag(*second, "guard");
    EXPECT_EQ(admin.GetEntityByTag("guard"), first);

    EXPECT_TRUE(firstTag->TagAsDead());
    EXPECT_EQ(firstTag->GetNPCTag(), "guard_DEAD");
    // The second guard has the same text but lost the registration to the first, and it does not
    // move up when the first gives the tag away.
    EXPECT_EQ(admin.GetEntityByTag("guard"), nullptr);
    EXPECT_EQ(admin.GetEntityByTag("guard_DEAD"), first);

    // The second dead guard finds the suffixed tag taken: nothing changes, the caller drops the aspect.
    EXPECT_FALSE(secondTag->TagAsDead());
    EXPECT_EQ(secondTag->GetNPCTag(), "guard");
    // Removing an aspect that is not the registered holder must not disturb the one that is.
    delete secondTag;
    EXPECT_EQ(admin.GetEntityByTag("guard_DEAD"), first);

    // Deleting the first takes its suffixed tag back.
    delete firstTag;
    EXPECT_EQ(admin.GetEntityByTag("guard_DEAD"), nullptr);
}

// "wolf" would become "wolf_DEAD", which equals the existing "Wolf_dead" when case is ignored. The
// call is refused and the plain tag stays registered to its owner.
TEST(GdAspectNPCTag, TagAsDeadMatchesTheSuffixedTagWithoutCase) {
    TagWorld world;
    CGdEntity* corpse = world.NewEntity();
    new CGdAspectNPCTag(*corpse, "Wolf_dead");
    auto* wolf = new CGdAspectNPCTag(*world.NewEntity(), "wolf");
    EXPECT_FALSE(wolf->TagAsDead());
    EXPECT_EQ(world.Admin().GetEntityByTag("wolf")->GetID(), wolf->GetOwner()->GetID());
}

// Renaming changes the registered tag, the text of the aspect holding it and the kit name of every
// member that refers to it. Members are compared with case, unlike the lookup: "PK_KIT1" stays as
// it is, while both "pk_kit1" members follow.
TEST(GdTagAspects, RenameTagFollowsKitTagsExactly) {
    TagWorld world;
    CGdIdAdministration& admin = world.Admin();
    CGdEntity* kitEntity = world.NewEntity(CGdEntity::CATEGORY_PLAYER_KIT);
    new CGdAspectNPCTag(*kitEntity, "pk_kit1");
    struct Member {
        const char* kit;
        const char* after;
    };
    const Member members[] = {
        {"pk_kit1", "pk_west"}, {"PK_KIT1", "PK_KIT1"}, {"pk_kit2", "pk_kit2"}, {"pk_kit1", "pk_west"}};
    std::vector<CGdAspectPlayerKit*> kits;
    for (const Member& m : members) kits.push_back(new CGdAspectPlayerKit(*world.NewEntity(), m.kit));

    admin.RenameTag("pk_kit1", "pk_west");
    EXPECT_EQ(admin.GetEntityByTag("pk_kit1"), nullptr);
    EXPECT_EQ(admin.GetEntityByTag("pk_west"), kitEntity);
    auto* tag = dynamic_cast<CGdAspectNPCTag*>(kitEntity->GetAspect(CGdAspect::TYPE_NPC_TAG));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetNPCTag(), "pk_west");
    for (size_t i = 0; i < kits.size(); ++i) EXPECT_EQ(kits[i]->GetPlayerKit(), members[i].after) << i;
}

}  // namespace
