#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectAttributes.h"
#include "GdAspectFactory.h"
#include "GdFactoryTestKit.h"
#include "GdRandomGenerator.h"
#include "GtRandom.h"
#include "TestMessageBox.h"

namespace {
// The (step, key) events scheduled for `aspect`.
std::vector<std::pair<uint32_t, uint32_t>> EventsOf(const CGdTriggerManager& clock, const CGdAspect& aspect) {
    std::vector<std::pair<uint32_t, uint32_t>> events;
    for (const auto& [step, list] : clock.GetSchedule()) {
        for (const auto& event : list) {
            if (event.trigger == &aspect) events.emplace_back(step, event.key);
        }
    }
    return events;
}

class RegenerationAbility : public TestAbility {
public:
    RegenerationAbility(CGdEntity& owner, float health, float mana, bool regeneration = true)
        : TestAbility(owner, 7), m_Health(health), m_Mana(mana), m_Regeneration(regeneration) {}
    bool IsRegeneration() const override { return m_Regeneration; }
    float GetHealthRegenerationFactor() const override { return m_Health; }
    float GetManaRegenerationFactor() const override { return m_Mana; }

private:
    float m_Health, m_Mana;
    bool m_Regeneration;
};

// The base part of a save-game record as the aspect base writes it with no events pending.
FmtBlobWriter Head(uint16_t type) {
    FmtBlobWriter w;
    w.U16(type).U8(1).U8(1).U16(0);
    return w;
}

class RandomScope {
public:
    explicit RandomScope(uint32_t seed) { CGdRandomGenerator::GetInstance().GetRandom().Seed(seed); }
    ~RandomScope() { CGdRandomGenerator::DestroyTheInstance(); }
};
}  // namespace

TEST(GdAspectAttributes, ValueOperationsHoldCurrentWithinTheMaximum) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_BUILDING);
    CGdAspectArmorClass armour(owner, 60.0f, 30.0f, 10.0f);
    EXPECT_EQ(armour.GetCurrent(), 100.0f);
    EXPECT_EQ(armour.GetMaximum(), 100.0f);
    EXPECT_EQ(armour.ModifyCurrent(-150.0f), 0.0f);
    EXPECT_EQ(armour.ModifyCurrent(250.0f), 100.0f);
    armour.SetCurrentPercent(50);
    EXPECT_FLOAT_EQ(armour.GetCurrent(), 50.0f);

    // Half of the maximum stays half whichever part changes.
    EXPECT_EQ(armour.ModifyBuff(100.0f), 110.0f);
    EXPECT_FLOAT_EQ(armour.GetCurrent(), 100.0f);
    armour.SetBaseValue(160.0f);
    EXPECT_FLOAT_EQ(armour.GetCurrent(), 150.0f);
    armour.SetEquipValue(0.0f);
    EXPECT_FLOAT_EQ(armour.GetCurrent(), 135.0f);
    EXPECT_EQ(armour.ModifyBaseValue(-40.0f), 120.0f);
    EXPECT_FLOAT_EQ(armour.GetCurrent(), 115.0f);

    // A maximum of 0 (parts summing to 0 or less) holds Current at 0; back from 0 the pool is full.
    armour.SetBaseValue(-110.0f);
    EXPECT_EQ(armour.GetMaximum(), 0.0f);
    EXPECT_EQ(armour.GetCurrent(), 0.0f);
    EXPECT_EQ(armour.ModifyCurrent(5.0f), 0.0f);
    armour.SetBaseValue(10.0f);
    EXPECT_EQ(armour.GetCurrent(), 120.0f);

    // A new aspect starts at the plain sum, even below 0.
    CGdAspectHealth negative(owner, -5.0f, 1.0f, 0.0f);
    EXPECT_EQ(negative.GetCurrent(), -4.0f);
    EXPECT_EQ(negative.GetMaximum(), 0.0f);

    EXPECT_FALSE(armour.IsRegenerationBlocked());
    armour.SetRegenerationBlocked(true);
    EXPECT_EQ(armour.GetSwitchOffRegenCount(), 0u);
    armour.SetRegenerationBlocked(false);
    armour.SetRegenerationBlocked(false);
    EXPECT_EQ(armour.GetSwitchOffRegenCount(), 2u);
    armour.SetRegenerationBlocked(true);
    EXPECT_TRUE(armour.IsRegenerationBlocked());
    armour.SetRegenerationBlocked(true);
    EXPECT_FALSE(armour.IsRegenerationBlocked());
}

TEST(GdAspectAttributes, ReservedPetLowersTheManaMaximum) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectMana mana(owner, 80.0f, 20.0f, 0.0f);
    EXPECT_EQ(mana.ModifyReservedPet(30.0f), 30.0f);
    EXPECT_EQ(mana.GetMaximum(), 70.0f);
    EXPECT_EQ(mana.ModifyCurrent(0.0f), 70.0f);
    EXPECT_EQ(mana.ModifyReservedPet(-50.0f), 0.0f);
    EXPECT_EQ(mana.ModifyReservedPet(500.0f), 100.0f);
    EXPECT_EQ(mana.GetMaximum(), 0.0f);
    EXPECT_EQ(mana.ModifyCurrent(10.0f), 0.0f);
    EXPECT_EQ(owner.GetAspectMana(), &mana);
}

TEST(GdAspectAttributes, CriticalHitDrawsOnceEveryCall) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectHealth health(owner, 200.0f, 0.0f, 0.0f);
    const uint32_t seed = 0x2468;
    RandomScope scope(seed);
    CGtRandom reference(seed);
    // Damage against a maximum of 200: ratios 30, 20, 12 and 5 %.
    const float damages[] = {60.0f, 40.0f, 24.0f, 10.0f};
    int seen[3] = {};
    for (int round = 0; round < 40; ++round) {
        for (float damage : damages) {
            const uint16_t r = reference.Next(100);
            const float ratio = damage * 100.0f / 200.0f;
            const bool expected = ratio >= 25.0f || (ratio >= 17.0f && r <= 33) || (ratio >= 10.0f && r <= 20);
            EXPECT_EQ(health.IsCriticalHit(damage), expected) << damage << " r " << r;
            if (ratio >= 10.0f && ratio < 25.0f) ++seen[expected ? 1 : 0];
        }
    }
    EXPECT_EQ(CGdRandomGenerator::GetInstance().GetRandom().GetRandom1(), reference.GetRandom1());
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST(GdAspectAttributes, RegenerationIsScheduledEveryTenSteps) {
    TestGameData game;
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    TestEntity building(CGdEntity::CATEGORY_BUILDING);
    game.Clock().SetStep(5);
    CGdAspectHealth figureHealth(figure, 100.0f, 0.0f, 0.0f);
    CGdAspectHealth buildingHealth(building, 100.0f, 0.0f, 0.0f);
    CGdAspectMana buildingMana(building, 10.0f, 0.0f, 0.0f);
    CGdAspectArmorClass armour(figure, 5.0f, 0.0f, 0.0f);
    using Events = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(EventsOf(game.Clock(), figureHealth), (Events{{15, 4}}));
    EXPECT_TRUE(EventsOf(game.Clock(), buildingHealth).empty());
    EXPECT_EQ(EventsOf(game.Clock(), buildingMana), (Events{{15, 16}}));
    EXPECT_TRUE(EventsOf(game.Clock(), armour).empty());

    // A full pool stays scheduled.
    game.Clock().SetStep(15);
    game.Clock().TriggerRun();
    EXPECT_EQ(EventsOf(game.Clock(), figureHealth), (Events{{25, 4}}));
    EXPECT_EQ(EventsOf(game.Clock(), buildingMana), (Events{{25, 16}}));
    EXPECT_EQ(figureHealth.GetCurrent(), 100.0f);
    EXPECT_EQ(armour.Trigger(0), 1);
}

TEST(GdAspectAttributes, RegenerationScalesByTheOwnersRegenerationAbilities) {
    TestGameData game;
    TestEntity figure(CGdEntity::CATEGORY_FIGURE);
    new RegenerationAbility(figure, 0.5f, 2.0f);
    new RegenerationAbility(figure, 0.25f, 1.0f);
    new RegenerationAbility(figure, 9.0f, 9.0f, false);
    CGdAspectHealth health(figure, 100.0f, 0.0f, 0.0f);
    CGdAspectMana mana(figure, 100.0f, 0.0f, 0.0f);
    health.ModifyCurrent(-50.0f);
    mana.ModifyCurrent(-90.0f);

    health.RegenerateFigure(8.0f);  // × 1.75
    EXPECT_FLOAT_EQ(health.GetCurrent(), 64.0f);
    health.RegenerateFigure(-8.0f);
    EXPECT_FLOAT_EQ(health.GetCurrent(), 64.0f);
    health.SetRegenerationBlocked(false);
    health.RegenerateFigure(8.0f);
    EXPECT_FLOAT_EQ(health.GetCurrent(), 64.0f);
    health.SetRegenerationBlocked(true);
    health.RegenerateFigure(100.0f);
    EXPECT_EQ(health.GetCurrent(), 100.0f);

    // Mana regenerates also while blocked: amount × factor 4 × boost.
    mana.SetRegenerationBlocked(false);
    mana.RegenerateFigure(2.0f, 1.5f);
    EXPECT_FLOAT_EQ(mana.GetCurrent(), 22.0f);
    mana.RegenerateFigure(0.0f, 1.5f);
    EXPECT_FLOAT_EQ(mana.GetCurrent(), 22.0f);
}

TEST(GdAspectAttributes, SaveGameRecordsTravelThroughTheFactory) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    CGdAspectMana mana(owner, 50.0f, 10.0f, 0.0f);
    mana.ModifyReservedPet(20.0f);
    mana.ModifyCurrent(-25.0f);
    mana.SetRegenerationBlocked(false);
    CGdAspectHealth health(owner, 30.0f, 0.0f, 5.0f);
    CGdAspectArmorClass armour(owner, 4.0f, 2.0f, 0.0f);
    game.Clock().TriggerRemoveAll(&mana);
    game.Clock().TriggerRemoveAll(&health);

    const struct {
        const CGdAspect* aspect;
        std::string tail;
    } cases[] = {
        {&mana, FmtBlobWriter().U8(2).F32(35.0f).F32(50.0f).F32(10.0f).F32(0.0f).U32(1).U8(2).F32(20.0f).Data()},
        {&health, FmtBlobWriter().U8(2).F32(35.0f).F32(30.0f).F32(0.0f).F32(5.0f).U32(0).U8(1).Data()},
        {&armour, FmtBlobWriter().U8(2).F32(6.0f).F32(4.0f).F32(2.0f).F32(0.0f).U32(0).U8(1).Data()},
    };
    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    for (const auto& c : cases) {
        CBaseMemoryStreamOutput save;
        c.aspect->Save(save, 2, nullptr);
        const std::string bytes = Bytes(save);
        EXPECT_EQ(bytes, Head(uint16_t(c.aspect->GetType())).Data() + c.tail) << c.aspect->GetType();

        auto in = InputOf(bytes);
        CGdAspect* loaded = IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, nullptr);
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(loaded->GetType(), c.aspect->GetType());
        const auto& values = static_cast<const CGdAspectAttributesBase&>(*loaded);
        const auto& original = static_cast<const CGdAspectAttributesBase&>(*c.aspect);
        EXPECT_EQ(values.GetCurrent(), original.GetCurrent());
        EXPECT_EQ(values.GetMaximum(), original.GetMaximum());
        // The effects that stopped regeneration do not come back with a save game.
        EXPECT_EQ(values.GetSwitchOffRegenCount(), 0u);
        EXPECT_TRUE(EventsOf(game.Clock(), *loaded).empty());
        delete loaded;

        // A map holds the type alone, and the factory builds nothing from it.
        ExpectBareMapRecord(*c.aspect, copyOwner);
    }
    EXPECT_TRUE(copyOwner.GetAspects().empty());
}

TEST(GdAspectAttributes, OlderRecordsAndVersionErrors) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    auto load = [&](const std::string& bytes) {
        auto in = InputOf(bytes);
        CGdAspect* aspect = IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr);
        EXPECT_TRUE(in.IsEof());
        return static_cast<CGdAspectAttributesBase*>(aspect);
    };

    // Version 1 of the base part has no counter; mana version 1 has no ReservedPet. Current is held.
    CGdAspectAttributesBase* old =
        load(Head(9).U8(1).F32(90.0f).F32(40.0f).F32(0.0f).F32(10.0f).U8(1).Data());
    EXPECT_EQ(old->GetCurrent(), 50.0f);
    EXPECT_EQ(static_cast<CGdAspectMana*>(old)->GetReservedPet(), 0.0f);
    delete old;
    // A maximum of 0 loads as Current 0.
    CGdAspectAttributesBase* empty =
        load(Head(8).U8(2).F32(30.0f).F32(-5.0f).F32(0.0f).F32(0.0f).U32(3).U8(1).Data());
    EXPECT_EQ(empty->GetCurrent(), 0.0f);
    EXPECT_EQ(empty->GetSwitchOffRegenCount(), 0u);
    delete empty;

    const std::string values = FmtBlobWriter().F32(1.0f).F32(1.0f).F32(0.0f).F32(0.0f).U32(0).Data();
    const struct {
        std::string bytes, error;
    } cases[] = {
        {Head(10).U8(3).Data() + values + FmtBlobWriter().U8(1).Data(),
         "CGdAspectAttributesBase::CGdAspectAttributesBase: save, unhandled version! (Version: 3 / Current: 2\n"},
        {Head(8).U8(2).Data() + values + FmtBlobWriter().U8(2).Data(),
         "CGdAspectHealth::CGdAspectHealth: save, unhandled version! (Version: 2 / Current: 1)"},
        {Head(10).U8(2).Data() + values + FmtBlobWriter().U8(0).Data(),
         "CGdAspectArmorClass::CGdAspectArmorClass: save, unhandled version! (Version: 0 / Current: 1\n"},
        {Head(9).U8(2).Data() + values + FmtBlobWriter().U8(3).F32(0.0f).Data(),
         "CGdAspectMana::CGdAspectMana: save, unhandled version! (Version: 3 / Current: 2)"},
    };
    for (const auto& c : cases) {
        auto in = InputOf(c.bytes);
        EXPECT_EQ(RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr); }),
                  c.error);
    }
    EXPECT_TRUE(owner.GetAspects().empty());
}

// A save game from elsewhere may hold any bits: a part not finite or beyond 1e9 becomes 0, such a Current the
// parts' sum (then held at the maximum), such a ReservedPet 0, each record reported once naming the aspect
// and its owner. An infinite part made Current NaN (inf / inf), and a NaN ReservedPet a NaN maximum.
TEST(GdAspectAttributes, ImpossibleSaveGameValuesAreReportedOnceAndReplaced) {
    FactoryGameData game;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint16_t type;
        float current, base, equip, buff, reserved;
        float loadedCurrent, maximum;
        std::string report;  // "" for none
    } cases[] = {
        {8, 30.0f, kInf, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, "Aspect: 8 / Base: inf, now 0)"},
        {8, 30.0f, kNaN, 10.0f, 0.0f, 0.0f, 10.0f, 10.0f, "Aspect: 8 / Base: nan, now 0)"},
        {10, 30.0f, 40.0f, -kInf, 3e38f, 0.0f, 30.0f, 40.0f,
         "Aspect: 10 / Equip: -inf, now 0 / Buff: 3e+38, now 0)"},
        {8, kNaN, 40.0f, 5.0f, 0.0f, 0.0f, 45.0f, 45.0f, "Aspect: 8 / Current: nan, now 45)"},
        {8, -kInf, 40.0f, 0.0f, 0.0f, 0.0f, 40.0f, 40.0f, "Aspect: 8 / Current: -inf, now 40)"},
        {9, 30.0f, 40.0f, 0.0f, 0.0f, kNaN, 30.0f, 40.0f,
         "CGdAspectMana::CGdAspectMana: impossible value replaced"},
        // Within the limits: kept as the Part reads them.
        {10, -5.0f, 1e9f, 0.0f, 0.0f, 0.0f, -5.0f, 1e9f, ""},
        {9, 30.0f, 40.0f, 0.0f, 0.0f, -10.0f, 30.0f, 50.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        TestMessageBoxRecorder boxes;
        FmtBlobWriter record = Head(c.type);
        record.U8(2).F32(c.current).F32(c.base).F32(c.equip).F32(c.buff).U32(0).U8(c.type == 9 ? 2 : 1);
        if (c.type == 9) record.F32(c.reserved);
        auto in = InputOf(record.Data());
        auto* aspect = static_cast<CGdAspectAttributesBase*>(
            IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr));
        ASSERT_NE(aspect, nullptr);
        EXPECT_TRUE(in.IsEof());
        EXPECT_EQ(aspect->GetCurrent(), c.loadedCurrent);
        EXPECT_EQ(aspect->GetMaximum(), c.maximum);
        if (c.report.empty()) {
            EXPECT_TRUE(boxes.Requests().empty());
        } else {
            ASSERT_EQ(boxes.Requests().size(), 1u);
            EXPECT_NE(boxes.Requests()[0].text.find(" impossible value replaced (ID: " +
                                                    std::to_string(owner.GetID()) + " / Category: 1 / "),
                      std::string::npos)
                << boxes.Requests()[0].text;
            EXPECT_NE(boxes.Requests()[0].text.find(c.report), std::string::npos) << boxes.Requests()[0].text;
        }
        delete aspect;
    }
}

// Health regeneration arms its next event ten steps ahead each time it runs: read with an event in the
// every-step list, it armed one more event at every step, and the save grew at each load and save. That event
// is due in the next step instead, reported once; the aspect keeps as many events as it was read with.
TEST(GdAspectAttributes, AnEventReadInTheEveryStepListRunsOnceInTheNextStep) {
    FactoryGameData game;
    TestMessageBoxRecorder boxes;
    TestEntity owner(CGdEntity::CATEGORY_FIGURE);
    game.Clock().SetStep(11);
    FmtBlobWriter record;
    record.U16(8).U8(1).U8(1).U16(2).U32(0xFFFFFFFFu).U8(4).U32(20).U8(4);
    record.U8(2).F32(30.0f).F32(40.0f).F32(0.0f).F32(0.0f).U32(0).U8(1);
    auto in = InputOf(record.Data());
    CGdAspect* health = IGdAspectFactory::Get().CreateFromStream(owner, in, 2, nullptr);
    ASSERT_NE(health, nullptr);
    using Events = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(EventsOf(game.Clock(), *health), (Events{{12, 4}, {20, 4}}));
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find(
                  "CGdAspect::CGdAspect: impossible event replaced (ID: " + std::to_string(owner.GetID()) +
                  " / Category: 1 / Aspect: 8 / event step: 4294967295, now 12)"),
              std::string::npos)
        << boxes.Requests()[0].text;
    for (uint32_t step = 12; step < 50; ++step) {
        game.Clock().SetStep(step);
        game.Clock().TriggerRun();
        ASSERT_EQ(EventsOf(game.Clock(), *health).size(), 2u) << step;
    }
    delete health;
}

TEST(GdAspectAttributes, ChecksumAndDumps) {
    TestGameData game;
    TestEntity owner(CGdEntity::CATEGORY_BUILDING);
    CGdAspectMana mana(owner, 8.0f, 1.5f, 0.5f);
    mana.ModifyReservedPet(2.0f);
    CGdAspectHealth health(owner, 12.0f, 0.0f, 0.0f);
    CGdAspectArmorClass armour(owner, 3.0f, 0.0f, 0.0f);

    CBaseChecksum32 expected;
    mana.CGdAspect::Crc(expected);
    expected << 10.0f << 8.0f << 1.5f << 0.5f << uint32_t(0) << 2.0f;
    EXPECT_EQ(CrcOf(mana), expected.GetRegister());

    auto dumpOf = [](const CGdAspect& aspect) {
        CBaseStringTextOutput out;
        aspect.DebugDump(out);
        return out.GetText();
    };
    auto baseDump = [&](const CGdAspectAttributesBase& aspect, const std::string& values) {
        CBaseStringTextOutput head;
        aspect.CGdAspect::DebugDump(head);
        return "# AspectAttributesBase #\nCrc: " + std::to_string(CrcOf(aspect)) + "\n" + head.GetText() + values +
               "SwitchOffRegenCount: 0\n# \\AspectAttributesBase #\n";
    };
    const std::string crc = "Crc: " + std::to_string(CrcOf(mana)) + "\n";
    EXPECT_EQ(dumpOf(mana), "# AspectMana #\n" + crc +
                                baseDump(mana, "Current: 10\nBase: 8\nEquip: 1.5\nBuff: 0.5\n") +
                                "ReservedPet: 2\n# \\AspectMana #\n");
    EXPECT_EQ(dumpOf(health), "# CGdAspectHealth #\nCrc: " + std::to_string(CrcOf(health)) + "\n" +
                                  baseDump(health, "Current: 12\nBase: 12\nEquip: 0\nBuff: 0\n") +
                                  "# \\CGdAspectHealth #\n");
    EXPECT_EQ(dumpOf(armour), "# AspectArmorClass #\nCrc: " + std::to_string(CrcOf(armour)) + "\n" +
                                  baseDump(armour, "Current: 3\nBase: 3\nEquip: 0\nBuff: 0\n") +
                                  "# \\AspectArmorClass #\n");
}
