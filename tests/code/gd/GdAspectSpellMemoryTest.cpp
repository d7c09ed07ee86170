/*
 * Checks the memory of a figure's spells: which ones it knows, which are blocked, recasting or
 * excluded, and how recast windows grow. A window is a start and an end step, and the clock is set
 * by hand, starting at 100, so expected windows are plain numbers. Spell flags and recast times
 * come from a table that the tests fill. Saving, loading, checksum and dump are tested on one
 * memory, which also has a blocked spell to show that blocks are not kept.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAspectFactory.h"
#include "GdAspectSpellMemory.h"
#include "GdFactoryTestKit.h"

namespace {
using Spell = CGdAspectSpellMemory::SSpell;
using Spells = std::map<uint32_t, Spell>;

// Spell records as the memory reads them: flag bytes and the recast parameter (7) at power 1.
class SpellRecords : public TestServices {
public:
    uint8_t SpellGetFlags(uint32_t spellId) const override {
        const auto it = flags.find(spellId);
        return it == flags.end() ? 0 : it->second;
    }
    // Only parameter kind 7 gives a value, scaled by power. The tests below show 100 units to a
    // step: 3000 at power 1 lasts 30 steps.
    float SpellGetParameterValue(uint32_t spellId, uint8_t kind, float power, uint16_t) const override {
        const auto it = recast.find(spellId);
        return kind == 7 && it != recast.end() ? it->second * power : 0.0f;
    }
    bool IsPetSpell(const CGdEntity& spell) const override { return spell.GetID() == petSpell; }
    std::map<uint32_t, uint8_t> flags;
    std::map<uint32_t, float> recast;
    uint32_t petSpell = 0;
};

// Attaches itself to its owner and shortens recasts by a fraction, so 0.25 leaves three quarters
// of the time.
class RecastBonus : public TestAbility {
public:
    RecastBonus(CGdEntity& owner, float reduction) : TestAbility(owner, 3), m_Reduction(reduction) {}
    bool IsEffectBonus() const override { return true; }
    float GetRecastReduction() const override { return m_Reduction; }

private:
    float m_Reduction;
};

// Members are destroyed in reverse order, so the figure goes first, while the spell records and
// the game data still exist.
struct SpellMemoryFixture {
    SpellMemoryFixture() {
        IGdResMain::Set(&records);
        IGdSpellEntities::Set(&records);
        game.Clock().SetStep(100);
    }
    FactoryGameData game;
    SpellRecords records;
    TestEntity figure{CGdEntity::CATEGORY_FIGURE};
};
}  // namespace

TEST(GdAspectSpellMemory, MemorisesBlocksAndTellsUnavailableSpells) {
    SpellMemoryFixture f;
    // Spell 5 is given twice and the first power, 1.5, wins. The result is ordered by spell id,
    // and a new spell has an empty window of 0 to 0.
    CGdAspectSpellMemory memory(f.figure, {{5, 1.5f}, {3, 2.0f}, {5, 9.0f}});
    EXPECT_EQ(memory.GetSpells(), (Spells{{3, {2.0f, 0, 0}}, {5, {1.5f, 0, 0}}}));
    // The last argument is the end step, and the window starts at the current step, 100. Adding
    // spell 3, which is already known, changes neither its power nor its window.
    memory.AddSpell(7, 1.0f, 100);
    memory.AddSpell(3, 4.0f, 500);
    EXPECT_EQ(memory.GetSpells().at(7), (Spell{1.0f, 100, 100}));
    EXPECT_EQ(memory.GetSpells().at(3), (Spell{2.0f, 0, 0}));
    memory.RemoveSpell(5);
    memory.RemoveSpell(99);
    EXPECT_FALSE(memory.HasSpell(5));

    memory.SetSpellBlocked(3, true);
    memory.SetSpellBlocked(8, true);
    // Blocking is a state and not a count: the repeated call leaves a single entry, and the second
    // unblocking further down finds nothing and is ignored.
    memory.SetSpellBlocked(3, true);
    EXPECT_EQ(memory.GetBlockedSpells(), (std::vector<uint32_t>{3, 8}));
    // Blocked (memorised or not), recasting up to and including its end step; unknown spells are free.
    const struct {
        uint32_t spell;
        bool unavailable;
    } cases[] = {{3, true}, {8, true}, {7, true}, {9, false}};
    for (const auto& c : cases) EXPECT_EQ(memory.IsSpellUnavailable(c.spell), c.unavailable) << c.spell;
    // The window of spell 7 ends at 100, a step that still counts as recasting, so it becomes free
    // at 101.
    f.game.Clock().SetStep(101);
    EXPECT_FALSE(memory.IsSpellUnavailable(7));
    memory.SetSpellBlocked(3, false);
    memory.SetSpellBlocked(3, false);
    EXPECT_EQ(memory.GetBlockedSpells(), (std::vector<uint32_t>{8}));
    EXPECT_FALSE(memory.IsSpellUnavailable(3));
}

TEST(GdAspectSpellMemory, RecastWindows) {
    // The reduction applies to the time left, not to the end step: 50 steps less a quarter are
    // 37.5, rounded to 38, so the end is 138. An end that is now, past or reduced to nothing still
    // gives one step, 101.
    const struct {
        const char* name;
        uint32_t endStep;
        float reduction;
        uint32_t expectedEnd;
    } cases[] = {
        {"plain", 150, 0.0f, 150},
        {"reduced, rounded", 150, 0.25f, 138},
        {"now", 100, 0.0f, 101},
        {"past", 40, 0.0f, 101},
        {"past, reduced", 40, 0.5f, 101},
        {"reduced to nothing", 103, 1.0f, 101},
    };
    for (const auto& c : cases) {
        SpellMemoryFixture f;
        if (c.reduction != 0.0f) new RecastBonus(f.figure, c.reduction);
        CGdAspectSpellMemory memory(f.figure, {{4, 1.0f}, {6, 1.0f}});
        memory.SetRecast(4, c.endStep, 0);
        EXPECT_EQ(memory.GetSpells().at(4), (Spell{1.0f, 100, c.expectedEnd})) << c.name;
        // Spell 6 has no group flag and no delay was asked for, so its window must stay untouched.
        EXPECT_EQ(memory.GetSpells().at(6), (Spell{1.0f, 0, 0})) << c.name;
    }
}

TEST(GdAspectSpellMemory, GlobalDelayAndSharedRecastGroup) {
    SpellMemoryFixture f;
    // Flag 0x4 marks the group that recasts together, here spells 1 and 2. Spell 3 has only
    // another flag and spell 4 has none, so neither joins in.
    f.records.flags = {{1, 0x4}, {2, 0x4 | 0x1}, {3, 0x1}};
    f.records.recast = {{1, 3000.0f}, {3, 5000.0f}};
    CGdAspectSpellMemory memory(f.figure, {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}});
    memory.AddSpell(4, 1.0f, 0);

    // A spell of the group starts the recast of every group member ending earlier.
    memory.SetRecastFromSpell(1, 0);
    EXPECT_EQ(memory.GetSpells(),
              (Spells{{1, {1.0f, 100, 130}}, {2, {1.0f, 100, 130}}, {3, {1.0f, 0, 0}}, {4, {1.0f, 0, 0}}}));

    // The 20-step delay only raises windows ending before it; the spell's own window comes first.
    memory.SetRecastFromSpell(3, 1);
    EXPECT_EQ(memory.GetSpells(),
              (Spells{{1, {1.0f, 100, 130}}, {2, {1.0f, 100, 130}}, {3, {1.0f, 100, 150}}, {4, {1.0f, 100, 120}}}));

    // Also for a spell that is not memorised; with a delay a group spell only recasts itself.
    f.game.Clock().SetStep(125);
    // At step 125 the delay ends at 145. That raises the windows ending at 130 and 120 and
    // restarts them at 125, while the one ending at 150 keeps its old start as well.
    memory.SetRecast(99, 0, 1);
    EXPECT_EQ(memory.GetSpells(),
              (Spells{{1, {1.0f, 125, 145}}, {2, {1.0f, 125, 145}}, {3, {1.0f, 100, 150}}, {4, {1.0f, 125, 145}}}));
    // Spell 2 goes to 200 but its group partner stays at 145; without the delay argument the
    // partner would have been raised too.
    memory.SetRecast(2, 200, 1);
    EXPECT_EQ(memory.GetSpells().at(2), (Spell{1.0f, 125, 200}));
    EXPECT_EQ(memory.GetSpells().at(1), (Spell{1.0f, 125, 145}));
}

TEST(GdAspectSpellMemory, SaveGameRecordChecksumAndDump) {
    SpellMemoryFixture f;
    CGdAspectSpellMemory memory(f.figure, {{9, 2.5f}, {2, 1.0f}});
    memory.AddSpell(4, 0.5f, 300);
    memory.SetSpellBlocked(9, true);

    CBaseMemoryStreamOutput save;
    memory.Save(save, 2, nullptr);
    const std::string entries = FmtBlobWriter()
                                    .U32(2).F32(1.0f).U32(0).U32(0)
                                    .U32(4).F32(0.5f).U32(100).U32(300)
                                    .U32(9).F32(2.5f).U32(0).U32(0)
                                    .Data();
    // After the base part come the version byte 1, a 16-bit count and the entries by ascending
    // spell id, not in the order they were added.
    EXPECT_EQ(Bytes(save), FmtBlobWriter().U16(20).U8(1).U8(1).U16(0).U8(1).U16(3).Data() + entries);
    TestEntity copyOwner(CGdEntity::CATEGORY_FIGURE);
    auto in = InputOf(Bytes(save));
    CGdAspect* loaded = IGdAspectFactory::Get().CreateFromStream(copyOwner, in, 2, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(in.IsEof());
    const auto& copy = static_cast<const CGdAspectSpellMemory&>(*loaded);
    EXPECT_EQ(copy.GetSpells(), memory.GetSpells());
    // Spell 9 is blocked in the saved memory, but the record has no field for that, so the copy
    // starts without blocks.
    EXPECT_TRUE(copy.GetBlockedSpells().empty());
    // The loaded aspect must be gone from copyOwner before the failing load below, which expects
    // to find no aspects there.
    delete loaded;

    ExpectBareMapRecord(memory, copyOwner);

    auto wrong = InputOf(FmtBlobWriter().U16(20).U8(1).U8(1).U16(0).U8(2).U16(0).Data());
    EXPECT_EQ(RuntimeErrorOf([&] { IGdAspectFactory::Get().CreateFromStream(copyOwner, wrong, 2, nullptr); }),
              "CGdAspectSpellMemory::CGdAspectSpellMemory: save, unhandled version! (Version: 2 / Current: 1)");
    // The constructor throws after the base part was read, and no half-built aspect may stay
    // listed with its owner.
    EXPECT_TRUE(copyOwner.GetAspects().empty());

    CBaseChecksum32 expected;
    memory.CGdAspect::Crc(expected);
    auto feed = InputOf(entries);
    // Three spells of four fields make 12 words. The powers are read as raw 32-bit words, so the
    // checksum has to take a float by its bit pattern. The block on spell 9 does not enter it.
    for (int i = 0; i < 12; ++i) {
        uint32_t word = 0;
        feed >> word;
        expected << word;
    }
    CBaseChecksum32 crc;
    memory.Crc(crc);
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());

    CBaseStringTextOutput base;
    memory.CGdAspect::DebugDump(base);
    CBaseStringTextOutput dump;
    memory.DebugDump(dump);
    EXPECT_EQ(dump.GetText(), "# AspectSpellMemory #\nCrc: " + std::to_string(crc.GetRegister()) + "\n" +
                                  base.GetText() +
                                  "Count: 3\nSpell 2: 1 / 0 / 0\nSpell 4: 0.5 / 100 / 300\nSpell 9: 2.5 / 0 / 0\n"
                                  "# \\AspectSpellMemory #\n");
    EXPECT_EQ(memory.Trigger(0), 1);
}

// Exclusion depends on the spell's flag and on what is linked to the figure: 0x2 excludes a spell
// that is itself linked, 0x4 excludes it while a pet spell is linked.
TEST(GdAspectSpellMemory, SpellsExcludedByEffectsOnTheOwner) {
    SpellMemoryFixture f;
    f.records.flags = {{12, 0x2}, {13, 0x4}, {14, 0x1}};
    CGdAspectSpellMemory memory(f.figure, {{12, 1.0f}, {13, 1.0f}, {14, 1.0f}});
    for (uint32_t spell : {12u, 13u, 14u}) EXPECT_FALSE(memory.IsSpellExcluded(spell)) << spell;

    TestEntity* own = NewEntity(16);
    TestEntity* other = NewEntity(16);
    f.figure.AddSpellLink(own->GetID(), 12);
    f.figure.AddSpellLink(other->GetID(), 14);
    // Spell 12 is excluded by its own link. Spell 14 is linked as well but lacks the flag, and
    // spell 13 stays free until the other linked entity counts as a pet spell.
    EXPECT_TRUE(memory.IsSpellExcluded(12));
    EXPECT_FALSE(memory.IsSpellExcluded(13));
    EXPECT_FALSE(memory.IsSpellExcluded(14));
    f.records.petSpell = other->GetID();
    EXPECT_TRUE(memory.IsSpellExcluded(13));
    // Links whose spells are gone exclude nothing.
    CGdIdAdministration::GetInstance().RemoveEntity(own);
    delete own;
    CGdIdAdministration::GetInstance().RemoveEntity(other);
    delete other;
    EXPECT_FALSE(memory.IsSpellExcluded(12));
    EXPECT_FALSE(memory.IsSpellExcluded(13));
}
