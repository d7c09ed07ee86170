/*
 * Tests how a factory keeps a clan's unassigned figures in a pool group and hands them to other
 * groups. Figures enter through AddToPool, and the transfer and fill calls move them to a target,
 * which may refuse some. The results are status values rather than counts, so the tests also check
 * the sizes of the target and the pool. The last test covers the factory's hold on its pool and
 * figures, and its saved, checksum and text forms.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AiGroupTestKit.h"
#include "BaseChecksum32.h"
#include "GdListenerLoadSaveSave.h"

namespace ai_group_test {
namespace {

// Adds a pool filler to the shared group fixture. IDs come back in creation order, western figures
// first, so a test can pick out an eastern one by index.
class AiGroupFactoryTest : public GroupTest {
protected:
    // Pool figures: `west` of them in the base's rectangle, `east` outside it.
    std::vector<uint32_t> FillPool(CAiGroupFactory& factory, int west, int east) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < west + east; ++i) {
            // With west 2 and east 1 the x positions are 5, 6 and 42.
            ids.push_back(Member(i < west ? 5.0f + float(i) : 40.0f + float(i), 5.0f)->GetID());
            factory.AddToPool(ids.back());
        }
        return ids;
    }
};

TEST_F(AiGroupFactoryTest, ARefusedFigureStaysInThePoolAndTheTransferEnds) {
    Barracks(clan->GetID());
    CAiGroupFactory factory(clan->GetRef());
    const std::vector<uint32_t> ids = FillPool(factory, 2, 1);
    ASSERT_EQ(factory.GetPoolSize(), 3u);
    const uint32_t east = ids[2];

    CAiGroup* target = NewGroup(CAiGroup::TYPE_MILITARY);
    // Three are requested and two arrive, yet the result is 1: a refusal does not turn this call
    // into a failure.
    EXPECT_EQ(factory.Transfer(target->GetRef(), 3), 1);
    EXPECT_EQ(target->GetFigureCount(), 2u);
    EXPECT_EQ(factory.GetPool()->GetFigureIds(), std::vector<uint32_t>{east});
    // The refused figure must still carry the pool's group ID, otherwise the pool's list and the
    // figure's own aspect would disagree.
    EXPECT_EQ(MemberAspect(*static_cast<CGdFigure*>(Admin().GetEntity(east))).GetGroupID(), factory.GetPoolRef().ID);

    CAiGroup* more = NewGroup(CAiGroup::TYPE_MILITARY);
    // The same refusal gives 0 here but 1 from the next call, although neither moves anyone.
    // Callers can't read 1 as proof that the group grew.
    EXPECT_EQ(factory.TransferAdd(more->GetRef(), 1), 0);
    EXPECT_EQ(factory.TransferFightersThenAny(more->GetRef(), 1), 1);
    EXPECT_EQ(more->GetFigureCount(), 0u);
    EXPECT_EQ(factory.GetPoolSize(), 1u);
    // The pool takes anyone, so a group of the pool's kind empties it.
    CAiGroup* any = NewGroup(CAiGroup::TYPE_POOL);
    EXPECT_EQ(factory.TransferAdd(any->GetRef(), 1), 1);
    EXPECT_EQ(any->GetFigureIds(), std::vector<uint32_t>{east});
}

TEST_F(AiGroupFactoryTest, TransfersCountFromThePoolAndTheTarget) {
    CAiGroupFactory factory(clan->GetRef());
    FillPool(factory, 4, 0);
    CAiGroup* target = NewGroup(CAiGroup::TYPE_MILITARY);
    EXPECT_EQ(factory.Transfer(target->GetRef(), 2), 1);
    EXPECT_EQ(target->GetFigureCount(), 2u);
    EXPECT_EQ(factory.TransferAdd(target->GetRef(), 1), 1);
    EXPECT_EQ(target->GetFigureCount(), 3u);
    // One figure is left in the pool. It still moves, taking the target from 3 to 4, but the
    // result is 0 because two were requested.
    EXPECT_EQ(factory.TransferAdd(target->GetRef(), 2), 0);
    EXPECT_EQ(target->GetFigureCount(), 4u);
    EXPECT_EQ(factory.GetPoolSize(), 0u);
    EXPECT_EQ(factory.TransferSpecialUnit(target->GetRef()), 0);
    EXPECT_EQ(factory.TransferFighters(target->GetRef(), 5), 0);
}

// The cases show how bits combine. 0x8E is excluded and 0x8C is not, so 0x02 decides there. 0x40
// lifts the exclusion by 0x20, and 0x200 or 0x400 lifts the one by 0x10, while 0x2000 does not.
// 0x70 stays excluded because 0x40 does nothing against 0x10.
TEST_F(AiGroupFactoryTest, ExclusionFromRolesByRoleBits) {
    const struct {
        int32_t roles;
        bool excluded;
    } cases[] = {
        {-1, true},           {0x8E, true},         {0x8C, false},         {0x20, true},
        {0x60, false},        {0x10, true},         {0x410, false},        {0x210, false},
        {0x0, false},         {0x1000, false},      {0x2010, true},        {0x70, true},
    };
    for (const auto& c : cases) EXPECT_EQ(CAiGroupFactory::IsExcludedFromRoles(c.roles), c.excluded) << c.roles;
}

// Entries are handled in the byte order of their category names, not in file order, so the words
// Stop and Random act at the place where they sort: Stop after Healer and Mage, Random between
// Mage and Rider.
TEST_F(AiGroupFactoryTest, FillByGroupFollowsTheDefinitionsInByteOrder) {
    Write("base/data/AI/AiGroups.xml",
          "<AiGroups>\n"
          "  <Group Name=\"Strict\"><Entry Category=\"Healer\" Percent=\"20\"/><Entry Category=\"Mage\" Percent=\"80\"/>"
          "<Entry Category=\"Stop\" Percent=\"0\"/></Group>\n"
          "  <Group Name=\"Few\"><Entry Category=\"Healer\" Percent=\"20\"/><Entry Category=\"Stop\" Percent=\"0\"/>"
          "</Group>\n"
          "  <Group Name=\"Loose\"><Entry Category=\"Mage\" Percent=\"30\"/><Entry Category=\"Random\" Percent=\"0\"/>"
          "<Entry Category=\"Rider\" Percent=\"50\"/></Group>\n"
          "  <Group Name=\"Small\"><Entry Category=\"Mage\" Percent=\"5\"/></Group>\n"
          "</AiGroups>\n");
    // The store is dropped so that the next Instance call loads the file just written. Roles must
    // be added after this, since they would vanish with the old instance.
    CAiDataStore::DestroyInstance();
    CAiDataStore& store = CAiDataStore::Instance();
    ASSERT_EQ(store.GetGroups().size(), 4u);
    store.AddUnitToRole("Healer", kNpcUnit);
    store.AddUnitToRole("Mage", kWarriorUnit);
    store.AddUnitToRole("Rider", kWorkerUnit);

    CAiGroupFactory factory(clan->GetRef());
    const auto member = [&](uint32_t unit) {
        CGdFigure* figure = CGdFigure::CreateAndRegister(CMatVector3(5.0f, 0.0f, 5.0f), clan->GetID(),
                                                         Unit(unit, unit == kNpcUnit ? 1 : 2), 4, 2, 0);
        clan->AddToClan(*figure);
        factory.AddToPool(figure->GetID());
        return figure->GetID();
    };
    // The pool starts with 2 healers, 7 mages and 3 riders, 12 figures in all.
    for (int i = 0; i < 2; ++i) member(kNpcUnit);
    for (int i = 0; i < 7; ++i) member(kWarriorUnit);
    for (int i = 0; i < 3; ++i) member(kWorkerUnit);

    CAiGroup* target = NewGroup(CAiGroup::TYPE_MILITARY);
    EXPECT_EQ(factory.FillByGroup(target->GetRef(), 10, "Missing", true), 0);
    // Stop: 2 healers and 8 mages needed, only 7 mages: nothing moves.
    EXPECT_EQ(factory.FillByGroup(target->GetRef(), 10, "Strict", true), 0);
    // The 2 healers needed are there, but they fill only 2 of 10 places before Stop, so the call
    // fails and moves nobody.
    EXPECT_EQ(factory.FillByGroup(target->GetRef(), 10, "Few", true), 0);
    EXPECT_EQ(target->GetFigureCount(), 0u);
    EXPECT_EQ(factory.GetPoolSize(), 12u);
    member(kWarriorUnit);
    // With the eighth mage the quotas of 2 and 8 are met exactly. Of 13 figures, the 3 riders
    // remain.
    EXPECT_EQ(factory.FillByGroup(target->GetRef(), 10, "Strict", true), 1);
    EXPECT_EQ(target->GetFigureCount(), 10u);
    EXPECT_EQ(factory.GetPoolSize(), 3u);

    // Random: Mage 30 % only (Rider sorts after "Random"), then random pool figures up to 10.
    for (int i = 0; i < 4; ++i) member(kWarriorUnit);
    CAiGroup* loose = NewGroup(CAiGroup::TYPE_MILITARY);
    // The pool now holds 3 riders and 4 mages. The Mage share is 30 % of 5, or 1.5, and random
    // picks fill the remaining places.
    EXPECT_EQ(factory.FillByGroup(loose->GetRef(), 5, "Loose", true), 1);
    EXPECT_EQ(loose->GetFigureCount(), 5u);
    size_t mages = 0;
    for (uint32_t id : loose->GetFigureIds())
        mages += static_cast<CGdFigure*>(Admin().GetEntity(id))->GetUnitID().GetNumber() == kWarriorUnit;
    // Only a lower bound is certain, because the random picks may be mages too.
    EXPECT_GE(mages, 1u);
    // A quota of 0 (5 % of 10) collects every matching pool figure.
    std::vector<uint32_t> candidates;
    EXPECT_EQ(factory.CollectRoleUnits("Mage", 0, candidates, true), uint32_t(std::count_if(
        factory.GetPool()->GetFigureIds().begin(), factory.GetPool()->GetFigureIds().end(), [&](uint32_t id) {
            return static_cast<CGdFigure*>(Admin().GetEntity(id))->GetUnitID().GetNumber() == kWarriorUnit;
        })));
    CAiGroup* small = NewGroup(CAiGroup::TYPE_POOL);
    // Taken before the call, which empties the pool. Two figures are left of the 7, so the group
    // ends with 2 instead of 10 and the result is still 1.
    const uint32_t pooled = factory.GetPoolSize();
    EXPECT_EQ(factory.FillByGroup(small->GetRef(), 10, "Small", true), 1);
    EXPECT_EQ(small->GetFigureCount(), std::min<size_t>(10, pooled));
}

TEST_F(AiGroupFactoryTest, RecordDumpAndDestruction) {
    // Held by pointer so the factory can be destroyed in the middle of the test.
    auto factory = std::make_unique<CAiGroupFactory>(clan->GetRef());
    const CGdEntityRef pool = factory->GetPoolRef();
    // A figure of the pool outlives the factory: its aspect no longer calls it.
    CGdFigure* figure = Member(5.0f, 5.0f);
    factory->AddToPool(figure->GetID());
    // Joining the pool registers the factory as a listener on the figure's aspect; its destruction
    // must undo that, or the aspect would keep a dangling pointer.
    EXPECT_TRUE(MemberAspect(*figure).GetListeners().Has(factory.get()));
    factory.reset();
    EXPECT_FALSE(Exists(pool));
    EXPECT_TRUE(MemberAspect(*figure).GetListeners().IsEmpty());
    MemberAspect(*figure).SetGroupID(0);
    // A second factory for the records: a factory read back deletes the pool it names.
    CAiGroupFactory second(clan->GetRef());
    const CGdEntityRef secondPool = second.GetPoolRef();
    CBaseMemoryStreamOutput out;
    second.Save(out, 2, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    // The record is 13 bytes: a version byte, then the pool reference as category, sub-category
    // and ID.
    EXPECT_EQ(bytes, FmtBlobWriter().U8(1).U32(14).U32(0).U32(secondPool.ID).Data());
    {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        const CAiGroupFactory read(in, 2, nullptr);
        EXPECT_EQ(read.GetPoolRef(), secondPool);
        // The record stops after the category, so an unknown version must leave the reference at
        // its default without needing the rest.
        const std::string other = FmtBlobWriter().U8(2).U32(14).Data();
        CBaseMemoryStreamInput otherIn(other.data(), uint32_t(other.size()), false);
        const CAiGroupFactory unread(otherIn, 2, nullptr);
        EXPECT_EQ(unread.GetPoolRef(), CGdEntityRef());
    }
    // The factory read back has been destroyed with its block and took the shared pool with it.
    // The checksum and dump below therefore have to work from the stored reference alone.
    CBaseChecksum32 crc;
    second.Crc(crc);
    CBaseStringTextOutput text;
    second.DebugDump(text);
    EXPECT_EQ(text.GetText(), "# CAiGroupFactory #\nCrc: " + std::to_string(crc.GetRegister()) +
                                  "\n# CAiGroupFactory #\nPool Id: " + std::to_string(secondPool.ID) +
                                  "\n# \\CAiGroupFactory #\n");
}

}  // namespace
}  // namespace ai_group_test
