#include <gtest/gtest.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectAttackable.h"
#include "GdAspectFactory.h"
#include "GdFactoryTestKit.h"

TEST(GdAspectAttackable, CountsAttackers) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    const struct {
        uint32_t before, remove, after, result;
    } cases[] = {{0, 1, 0, 0}, {2, 3, 0, 2}, {5, 2, 3, 3}, {4, 4, 0, 0}, {7, 0, 7, 7}};
    for (const auto& c : cases) {
        CGdAspectAttackable aspect(owner);
        EXPECT_EQ(aspect.GetType(), CGdAspect::TYPE_ATTACKABLE);
        EXPECT_EQ(aspect.GetAttackers(), 0u);
        EXPECT_EQ(aspect.AddAttackers(c.before), c.before);
        EXPECT_EQ(aspect.RemoveAttackers(c.remove), c.result) << c.before << " - " << c.remove;
        EXPECT_EQ(aspect.GetAttackers(), c.after) << c.before << " - " << c.remove;
    }
    EXPECT_TRUE(owner.GetAspects().empty());
}

TEST(GdAspectAttackable, SaveGameRecordTravelsThroughTheFactory) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectAttackable aspect(owner);
    aspect.AddAttackers(3);
    game.Clock().TriggerAddDelayed(&aspect, 4, 9);

    CBaseMemoryStreamOutput save;
    aspect.Save(save, 2, nullptr);
    const std::string bytes = Bytes(save);
    // Type, base version, the event list (version, count, step, key), own version, attackers.
    EXPECT_EQ(bytes.size(), 2u + 1 + 1 + 2 + 5 + 1 + 4);
    EXPECT_EQ(bytes.substr(bytes.size() - 5), FmtBlobWriter().U8(1).U32(3).Data());

    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    auto in = InputOf(bytes);
    CGdAspect* loaded = IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(in.IsEof());
    EXPECT_EQ(static_cast<CGdAspectAttackable*>(loaded)->GetAttackers(), 3u);
    EXPECT_EQ(EventCount(game.Clock()), 2u);
    delete loaded;

    // A map holds the type alone, and the factory builds nothing from it.
    CBaseMemoryStreamOutput map;
    aspect.Save(map, 1, nullptr);
    EXPECT_EQ(Bytes(map), FmtBlobWriter().U16(15).Data());
    auto mapIn = InputOf(Bytes(map));
    EXPECT_EQ(IGdAspectFactory::Get().CreateFromStream(copyOwner, mapIn, 1, nullptr), nullptr);
    EXPECT_TRUE(mapIn.IsEof());

    const std::string wrong = FmtBlobWriter().U16(15).U8(1).U8(1).U16(0).U8(2).U32(3).Data();
    auto wrongIn = InputOf(wrong);
    EXPECT_EQ(
        RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(copyOwner, wrongIn, 2, nullptr); }),
        "CGdAspectAttackable::CGdAspectAttackable: save, unhandled version! (Version: 2 / Current: 1\n");
    EXPECT_TRUE(copyOwner.GetAspects().empty());
}

TEST(GdAspectAttackable, ChecksumAndDump) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_BUILDING);
    CGdAspectAttackable aspect(owner);
    aspect.AddAttackers(258);
    CBaseChecksum32 expected;
    aspect.CGdAspect::Crc(expected);
    expected << uint32_t(258);
    EXPECT_EQ(CrcOf(aspect), expected.GetRegister());

    CBaseStringTextOutput base;
    aspect.CGdAspect::DebugDump(base);
    CBaseStringTextOutput dump;
    aspect.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectAttackableBase #\nCrc: " + std::to_string(CrcOf(aspect)) + "\n" +
                                  base.GetText() + "Attacker: 258\n# \\AspectAttackableBase #\n");
    EXPECT_EQ(aspect.Trigger(0), 1);
}
