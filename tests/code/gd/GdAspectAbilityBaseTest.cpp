#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdFactoryTestKit.h"

namespace {
uint32_t Crc(const std::string& bytes) {
    return CBaseChecksum32::Update(0, bytes.data(), uint32_t(bytes.size()));
}
}  // namespace

TEST(GdAspectAbilityBase, ReadErrorsTakeThePartOffItsOwnerWithItsEvents) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    const std::string twoEvents = FmtBlobWriter().U8(1).U16(2).U32(5).U8(1).U32(6).U8(2).Data();
    struct Case {
        std::string base;     // what the base reads
        std::string derived;  // what the test aspect reads after it (a u32)
        std::string error;    // after the class name; empty: the stream's own error
    };
    const Case cases[] = {
        {FmtBlobWriter().U8(2).Bytes(twoEvents).Data(), "0000",
         "save, unhandled version! (Version: 2 / Current: 1\n"},
        {FmtBlobWriter().U8(0).Data(), "", "save, unhandled version! (Version: 0 / Current: 1\n"},
        // Cut inside the second event, after the first could have been scheduled.
        {FmtBlobWriter().U8(1).Bytes(twoEvents.substr(0, 11)).Data(), "", ""},
        // Cut inside the aspect's own part, after both events were scheduled.
        {FmtBlobWriter().U8(1).Bytes(twoEvents).Data(), "00", ""},
    };
    const auto expectThrow = [](const std::string& expected, const std::function<void()>& read) {
        try {
            read();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            if (!expected.empty()) {
                EXPECT_EQ(error.what(), expected);
            }
        }
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        expectThrow(c.error.empty() ? "" : "CGdAspect::CGdAspect: " + c.error, [&] {
            auto in = InputOf(c.base + c.derived);
            new TestAspect(owner, CGdAspect::TYPE_HATE, in, 2, nullptr);
        });
        EXPECT_TRUE(owner.GetAspects().empty());
        EXPECT_FALSE(owner.HasAspect(CGdAspect::TYPE_HATE));
        EXPECT_EQ(EventCount(game.Clock()), 0u);
        if (i == 3) continue;  // the ability has no part of its own
        expectThrow(c.error.empty() ? "" : "CGdAbilityBase::CGdAbilityBase: " + c.error, [&] {
            auto in = InputOf(c.base);
            new TestAbility(owner, 42, in, 2);
        });
        EXPECT_TRUE(owner.GetAbilities().empty());
        EXPECT_EQ(EventCount(game.Clock()), 0u);
    }
}

TEST(GdAspectAbilityBase, DumpsNameTheOwner) {
    TestGameData game;
    while (game.Admin().GetNewID() < 344) {
    }
    TestEntity owner(CGdEntity::CATEGORY_FIGURE, 17);
    ASSERT_EQ(owner.GetID(), 345u);
    TestAspect aspect(owner, CGdAspect::TYPE_MERCHANT);
    TestAbility ability(owner, -2);

    const std::string feed = FmtBlobWriter().U16(24).U32(1).U32(17).U32(345).Data();
    CBaseChecksum32 crc;
    aspect.Crc(crc);
    EXPECT_EQ(crc.GetRegister(), Crc(feed));
    CBaseStringTextOutput out;
    aspect.DebugDump(out);
    EXPECT_EQ(out.GetText(),
              "# CGdAspect #\nCrc: " + std::to_string(Crc(feed)) +
                  "\nType: 24\nOwner (Type, Category, SubCategory): 345, 1, 17\n# \\CGdAspect #\n");

    CBaseChecksum32 abilityCrc;
    ability.Crc(abilityCrc);
    EXPECT_EQ(abilityCrc.GetRegister(), Crc(FmtBlobWriter().U16(0xFFFE).U32(1).U32(17).U32(345).Data()));
    CBaseStringTextOutput abilityOut;
    ability.DebugDump(abilityOut);
    EXPECT_EQ(abilityOut.GetText(),
              "# CGdAbilityBase #\n Type: -2\n Owner (ID, Category): 345, 1\n# \\CGdAbilityBase #\n");
}

TEST(GdAspectAbilityBase, AbilityRecordAndDefaults) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_BUILDING);
    auto* ability = new TestAbility(owner, 448);
    EXPECT_EQ(ability->GetTriggerKind(), CGdTriggerBase::TRIGGER_ABILITY);
    EXPECT_EQ(ability->Trigger(3), 1);
    game.Clock().TriggerAddAtStep(ability, 9, 4);
    CBaseMemoryStreamOutput map;
    ability->Save(map, 1, nullptr);
    EXPECT_EQ(Bytes(map), FmtBlobWriter().U16(448).Data());
    CBaseMemoryStreamOutput save;
    ability->Save(save, 2, nullptr);
    EXPECT_EQ(Bytes(save), FmtBlobWriter().U16(448).U8(1).U8(1).U16(1).U32(9).U8(4).Data());

    // Every kind test answers no and the hooks leave the damage alone unless a class says otherwise.
    const bool kinds[] = {ability->IsRegeneration(),   ability->IsSalvoSpells(),
                          ability->IsKillResult(),     ability->IsHateModifier(),
                          ability->IsDeathSummoning(), ability->IsSalvoProjectiles(),
                          ability->IsEffectBonus()};
    for (bool kind : kinds) EXPECT_FALSE(kind);
    CGdDamageList damage = {{1, 12.5f}, {4, 3.0f}};
    const CGdDamageList before = damage;
    ability->OnHit(&owner, 1, damage);
    ability->OnHitTarget(&owner, 3, damage);
    EXPECT_EQ(damage, before);

    delete ability;
    EXPECT_TRUE(owner.GetAbilities().empty());
    EXPECT_EQ(EventCount(game.Clock()), 0u);
}
