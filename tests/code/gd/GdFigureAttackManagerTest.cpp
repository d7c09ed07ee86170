/*
 * Tests a figure's attack list, which keeps base attacks and derives an effective list from them
 * on reading. A dirty flag decides whether GetAttacks rebuilds, and active spells linked to the
 * figure change only the effective copy. The fixture installs a spell service that logs each
 * change, so the tests can count rebuilds. The remaining tests cover lookups by weapon type, power
 * scaling, and saving, loading, checksum and dump.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseStreamException.h"
#include "BaseStreamTextOutput.h"
#include "FmtResRecords.h"
#include "GdEntityTestKit.h"
#include "GdFigureAttackManager.h"

namespace {
CGtAttack Attack(uint8_t weaponType, uint32_t rightHanded = 1, uint32_t fightDuration = 1000) {
    CGtAttack attack;
    attack.SetWeaponType(weaponType);
    attack.SetRightHanded(rightHanded);
    attack.SetFightDuration(fightDuration);
    // The scaling test relies on this factor and the damage below: times 1.5 they become 3.0 and
    // 15 to 30.
    attack.SetProcSpellPowerFactor(2.0f);
    attack.GetDamage() = {{1, 10.0f, 20.0f}};
    return attack;
}

// Spells that changes attacks: each adds 100 to the fight duration of every attack it is given.
class AttackSpells : public TestServices {
public:
    // The entity's active flag decides here whether a spell changes attacks, so a test switches
    // the effect on per spell.
    bool ChangesAttacks(const CGdEntity& spell) const override {
        return static_cast<const TestEntity&>(spell).active;
    }
    // Adds instead of setting a fixed value, so a change applied twice would show: 1000 becomes
    // 1100 once, 1200 twice.
    void ChangeAttacks(CGdEntity& spell, std::vector<CGtAttack>& attacks) override {
        log.push_back("change " + std::to_string(spell.GetID()));
        for (CGtAttack& attack : attacks) attack.SetFightDuration(attack.GetFightDuration() + 100);
    }
};

// Builds the saved form, a 16-bit count followed by the records. Both records are written whatever
// the count says, so only a count of 2 matches the content.
std::string Blob(uint16_t count, const FmtAttack& first, const FmtAttack& second) {
    FmtBlobWriter w;
    w.U16(count);
    first.Write(w);
    second.Write(w);
    return w.Data();
}

class AttackListTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so it replaces the spell service that
    // TestGameData has just installed.
    AttackListTest() { IGdSpellEntities::Set(&spells); }
    // Empties the slot before the members die. spells is destroyed ahead of game, whose teardown
    // would otherwise find a dangling pointer there.
    ~AttackListTest() override { IGdSpellEntities::Set(nullptr); }

    // Declared first, so the services are in place before the figure is created, and the list is
    // gone before the administration is torn down.
    TestGameData game;
    AttackSpells spells;
    TestEntity* figure = NewEntity(CGdEntity::CATEGORY_FIGURE);
    CGdFigureAttackManager list{*figure};
};
}  // namespace

TEST_F(AttackListTest, DirtyUntilFirstReadAndClearedBySetAndClear) {
    EXPECT_TRUE(list.IsDirty());
    EXPECT_TRUE(list.GetAttacks().empty());
    EXPECT_FALSE(list.IsDirty());

    list.SetAttacks({Attack(1), Attack(3)});
    EXPECT_TRUE(list.IsDirty());
    EXPECT_TRUE(list.HasAttacks());
    EXPECT_EQ(list.GetAttacks().size(), 2u);

    list.SetAttacks({});  // an empty list keeps the attacks
    EXPECT_EQ(list.GetBaseAttacks().size(), 2u);
    // The read above cleared the flag, so a clean list shows that the empty call did not set it
    // again.
    EXPECT_FALSE(list.IsDirty());

    list.Clear();
    EXPECT_FALSE(list.HasAttacks());
    EXPECT_FALSE(list.IsDirty());
    list.SetAttacks({Attack(4)});
    EXPECT_EQ(list.GetAttacks().size(), 1u);
    EXPECT_EQ(list.GetAttacks()[0].GetWeaponType(), 4);
}

TEST_F(AttackListTest, SpellsChangeTheEffectiveListInLinkOrder) {
    // The fixture swaps only the IGdSpellEntities slot. IGdResMain still points to game.services,
    // so the order values belong there and not in spells.
    game.services.orders = {{500, 1}, {600, 2}, {700, 3}};
    TestEntity* changing = NewEntity(CGdEntity::CATEGORY_SPELL);
    TestEntity* quiet = NewEntity(CGdEntity::CATEGORY_SPELL);
    changing->active = true;
    // Linked against the order values, 600 before 500. The quiet spell stays inactive and must not
    // appear in the log.
    figure->AddSpellLink(quiet->GetID(), 600);
    figure->AddSpellLink(changing->GetID(), 500);

    list.SetAttacks({Attack(1)});
    EXPECT_EQ(list.GetAttacks()[0].GetFightDuration(), 1100u);
    // The base attack stays at 1000, which keeps repeated rebuilds from piling up the bonus.
    EXPECT_EQ(list.GetBaseAttacks()[0].GetFightDuration(), 1000u);
    EXPECT_FALSE(list.IsDirty());
    EXPECT_EQ(spells.log, (TestLog{"change " + std::to_string(changing->GetID())}));
    list.GetAttacks();  // clean: no rebuild
    EXPECT_EQ(spells.log.size(), 1u);

    // A link to a spell that is gone keeps the list dirty, so every read rebuilds it from the base list.
    figure->AddSpellLink(9999, 700);
    list.SetDirty();
    EXPECT_EQ(list.GetAttacks()[0].GetFightDuration(), 1100u);
    EXPECT_TRUE(list.IsDirty());
    EXPECT_EQ(list.GetAttacks()[0].GetFightDuration(), 1100u);
    // One change from the first read plus one for each of the two reads with the dead link makes
    // 3.
    EXPECT_EQ(spells.log.size(), 3u);
}

TEST_F(AttackListTest, WithoutSpellServiceNothingChanges) {
    IGdSpellEntities::Set(nullptr);
    TestEntity* spell = NewEntity(CGdEntity::CATEGORY_SPELL);
    // Active and linked, this spell would raise the duration to 1100 if the service were still
    // installed.
    spell->active = true;
    figure->AddSpellLink(spell->GetID(), 500);
    list.SetAttacks({Attack(1)});
    EXPECT_EQ(list.GetAttacks()[0].GetFightDuration(), 1000u);
    EXPECT_FALSE(list.IsDirty());
}

TEST_F(AttackListTest, MeleeAndRangedLookups) {
    // Types 1, 2, 5, 6 and 7 count as melee, 3, 4 and 10 as ranged, and 0, 8, 9 and 11 as neither.
    const struct {
        uint8_t weaponType;
        bool melee, ranged;
    } groups[] = {{0, false, false}, {1, true, false},  {2, true, false},  {3, false, true},
                  {4, false, true},  {5, true, false},  {6, true, false},  {7, true, false},
                  {8, false, false}, {9, false, false}, {10, false, true}, {11, false, false}};
    for (const auto& g : groups) {
        const std::vector<CGtAttack> one{Attack(g.weaponType)};
        // The cast makes a failure print the type as a number, since a uint8_t would print as a
        // character.
        EXPECT_EQ(CGdFigureAttackManager::HasMeleeAttack(one), g.melee) << int(g.weaponType);
        EXPECT_EQ(CGdFigureAttackManager::HasRangedAttack(one), g.ranged) << int(g.weaponType);
    }

    // The durations tell the attacks apart. Without the right-handed condition the first melee
    // attack wins (700), with it the search goes on to 800. The ranged lookup takes type 10 (900)
    // ahead of type 4.
    list.SetAttacks({Attack(9), Attack(2, 0, 700), Attack(5, 1, 800), Attack(10, 0, 900), Attack(4)});
    CGtAttack out;
    ASSERT_TRUE(list.GetMeleeAttack(out, false));
    EXPECT_EQ(out.GetFightDuration(), 700u);
    EXPECT_EQ(out.GetDamage().size(), 1u);
    ASSERT_TRUE(list.GetMeleeAttack(out, true));
    EXPECT_EQ(out.GetFightDuration(), 800u);
    ASSERT_TRUE(list.GetRangedAttack(out));
    EXPECT_EQ(out.GetFightDuration(), 900u);

    list.Clear();
    list.SetAttacks({Attack(9), Attack(2, 0)});
    // Type 11 serves as a marker: both lookups fail, since the only melee attack is not
    // right-handed, and must leave the output as it was.
    out = Attack(11);
    EXPECT_FALSE(list.GetMeleeAttack(out, true));
    EXPECT_FALSE(list.GetRangedAttack(out));
    EXPECT_EQ(out.GetWeaponType(), 11);
}

TEST_F(AttackListTest, ScaleAttackPowerScalesFactorsAndDamage) {
    list.SetAttacks({Attack(1)});
    // Reading first clears the dirty flag, so the check below proves that scaling sets it.
    list.GetAttacks();
    list.ScaleAttackPower(1.5f);
    EXPECT_TRUE(list.IsDirty());
    const CGtAttack& scaled = list.GetAttacks()[0];
    EXPECT_EQ(scaled.GetProcSpellPowerFactor(), 3.0f);
    EXPECT_EQ(scaled.GetDamage(), (std::vector<CGtAttack::SDamage>{{1, 15.0f, 30.0f}}));
}

TEST_F(AttackListTest, SaveLoadChecksumAndDump) {
    FmtAttack first;
    first.version = 1;
    // Not a multiple of 100, so the difference between versions shows: the version 1 record loads
    // as 1249, but after saving as version 2 it reads back as 1200.
    first.fightDuration = 1249;
    first.weaponType = 1;
    first.damage = {{2, 3.0f, 4.0f}};
    FmtAttack second;
    second.fightDuration = 1500;
    second.weaponType = 3;
    const std::string saved = Blob(2, first, second);
    CBaseMemoryStreamInput in(saved.data(), uint32_t(saved.size()), true);
    // Cleans the list first, so that the dirty flag after Load can only come from loading.
    list.GetAttacks();
    list.Load(in);
    EXPECT_TRUE(in.IsEof());
    EXPECT_TRUE(list.IsDirty());
    ASSERT_EQ(list.GetBaseAttacks().size(), 2u);
    EXPECT_EQ(list.GetBaseAttacks()[0].GetFightDuration(), 1249u);

    CBaseMemoryStreamOutput out;
    list.Save(out);
    // Save writes version 2 even for an attack that was loaded from a version 1 record.
    first.version = 2;
    const std::string expected = Blob(2, first, second);
    EXPECT_EQ(Bytes(out), expected);

    CGdFigureAttackManager copy(*figure);
    CBaseMemoryStreamInput back(out.GetData(), out.GetSize(), true);
    copy.Load(back);
    EXPECT_EQ(copy.GetBaseAttacks()[0].GetFightDuration(), 1200u);

    CBaseChecksum32 crc;
    list.Crc(crc);
    // The list's checksum equals that of its base attacks fed in order into one register; the
    // count does not enter it.
    CBaseChecksum32 byHand;
    list.GetBaseAttacks()[0].Crc(byHand);
    list.GetBaseAttacks()[1].Crc(byHand);
    EXPECT_EQ(crc.GetRegister(), byHand.GetRegister());

    CBaseStringTextOutput dump;
    list.DebugDump(dump);
    CBaseStringTextOutput attacks;
    list.GetBaseAttacks()[0].DebugDump(attacks);
    list.GetBaseAttacks()[1].DebugDump(attacks);
    // The checksum is printed in decimal, and the attacks' own dumps follow the count without a
    // separator.
    EXPECT_EQ(dump.GetText(), "# CGdFigureAttackManager #\nCrc: " + std::to_string(crc.GetRegister()) +
                                  "\n# of attacks: 2" + attacks.GetText() + "# \\CGdFigureAttackManager #\n");

    // A count of 0 still makes the list dirty; a short record throws and keeps what was read.
    CGdFigureAttackManager empty(*figure);
    empty.GetAttacks();
    // Two zero bytes form the 16-bit count of 0.
    const std::string zero(2, '\0');
    CBaseMemoryStreamInput none(zero.data(), 2, true);
    empty.Load(none);
    EXPECT_TRUE(empty.IsDirty());
    // The count still says 2, but the second record lacks its last three bytes, so the load fails
    // there with the first attack already stored.
    const std::string cut = expected.substr(0, expected.size() - 3);
    CBaseMemoryStreamInput shortIn(cut.data(), uint32_t(cut.size()), true);
    EXPECT_THROW(empty.Load(shortIn), CBaseStreamException);
    EXPECT_EQ(empty.GetBaseAttacks().size(), 1u);
}
