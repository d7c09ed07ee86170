// The spell base in the stepped spell world: stacking, ending, records, checksums and shared operations.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectAttributes.h"
#include "GdAspectHate.h"
#include "GdJobSpells.h"
#include "GdSpellTestKit.h"

namespace {
// The mode is the second argument of SpellTestRecord. The damage mask 0x8 of kPlain, bit 3, reads
// back as damage type 4.
enum : uint32_t {
    kReplacing = 600,  // stacking mode 2
    kStronger = 601,   // stacking mode 1
    kPlain = 602,      // no stacking, parameter 5 = 7 × power, fire damage
};

// A spell that ends on key 2 and, on key 1, asks for key 2 after `delay` steps.
class BaseTestSpell : public CGdSpellBase {
public:
    BaseTestSpell(uint32_t source, uint8_t team, uint32_t spellId, float power, const CGdTarget& target)
        : CGdSpellBase(source, team, spellId, power, target, false) {}
    // Loading constructor. The spell id is passed in because the caller has already taken it from
    // the stream, so reading goes on behind the three leading words.
    BaseTestSpell(uint32_t spellId, CBaseStreamInput& in, int mode)
        : CGdSpellBase(spellId, in, mode, nullptr) {}
    // Key 1 doesn't end the spell itself but queues key 2, so a single event on key 1 exercises a
    // chain of two wakes.
    int Trigger(uint32_t key) override {
        if (key == 1) TriggerAddDelayed(delay, 2);
        if (key == 2) End();
        return 1;
    }
    void OnStrike(CGdEntity& victim, uint32_t kind) override { strikes.emplace_back(victim.GetID(), kind); }
    int32_t delay = 0;
    std::vector<std::pair<uint32_t, uint32_t>> strikes;
};

class SpellBaseTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        return {SpellTestRecord(kReplacing, 2), SpellTestRecord(kStronger, 1),
                SpellTestRecord(kPlain, 0, {{5, 7, 1}}, 0x8)};
    }
    // Builds the spell directly instead of asking the factory. Stacking and linking happen in the
    // constructor, before AddEntity makes the spell part of the world. Source 0 stands for no
    // source, and the team is 1.
    BaseTestSpell* Cast(uint32_t spellId, float power, const CGdTarget& target, uint32_t source = 0) {
        auto* spell = new BaseTestSpell(source, 1, spellId, power, target);
        Admin().AddEntity(spell);
        return spell;
    }
    static std::string SaveOf(const CGdEntity& spell, int mode) {
        CBaseMemoryStreamOutput out;
        spell.Save(out, mode, nullptr);
        return BytesOf(out);
    }
    // Reads a record as the factory does: the spell id, category and sub-category first.
    static BaseTestSpell* Read(const std::string& bytes, int mode) {
        // The stream is local, so the constructor must take all it needs from it before Read
        // returns. The spell isn't added to the world and belongs to the caller.
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        uint32_t spellId = 0, category = 0, subCategory = 0;
        in >> spellId >> category >> subCategory;
        return new BaseTestSpell(spellId, in, mode);
    }
};

// Bitwise CRC-32 with the reflected polynomial, but starting at 0 and without the usual final
// inversion. Empty input gives 0, leading zero bytes don't show, and a single byte 0x01 gives
// 0x77073096. It has to match the sum that DebugDump prints.
uint32_t SpellBaseCrc32(const std::string& bytes) {
    uint32_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
    }
    return crc;
}
}  // namespace

TEST_F(SpellBaseTest, ReplacingModeEndsTheFirstSpellInTheSecondsConstructor) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* first = Cast(kReplacing, 1.0f, TargetOf(*figure));
    const uint32_t firstId = first->GetID();
    BaseTestSpell* second = Cast(kReplacing, 1.0f, TargetOf(*figure));
    // The replaced spell has ended but is still in memory here. It goes with the next step, which
    // is why its id was copied before.
    EXPECT_TRUE(first->IsEnded());
    EXPECT_FALSE(second->IsEnded());
    ASSERT_EQ(figure->GetSpellLinks().size(), 1u);
    EXPECT_EQ(figure->GetSpellLinks()[0].spellId, second->GetID());
    Step();
    EXPECT_FALSE(Exists(firstId));
    EXPECT_TRUE(Exists(second->GetID()));
}

TEST_F(SpellBaseTest, ACastByABuildingIsShownAtItsTarget) {
    CGdBuilding* keep = Keep(40.0f, 40.0f, 1);
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    Cast(kPlain, 1.0f, TargetOf(*figure), keep->GetID());
    // The same cast from a figure must add no "building" note, so the list below holds a single
    // line.
    Cast(kPlain, 1.0f, TargetOf(*figure), figure->GetID());
    EXPECT_EQ(notes.Of("building"),
              (std::vector<std::string>{"building " + std::to_string(keep->GetID()) + " " +
                                        std::to_string(figure->GetID()) + " 602"}));
}

TEST_F(SpellBaseTest, AWeakerSpellOfTheStrongerModeIsLinkedBesideTheFirst) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* first = Cast(kStronger, 3.0f, TargetOf(*figure));
    // Power 1 against 3: the weaker spell is neither refused nor does it end the first, so the
    // figure carries two links.
    Cast(kStronger, 1.0f, TargetOf(*figure));
    EXPECT_FALSE(first->IsEnded());
    EXPECT_EQ(figure->GetSpellLinks().size(), 2u);
}

TEST_F(SpellBaseTest, AWorldTargetGetsNoLinkAndEndingTwiceEndsOnce) {
    CGdTarget ground(CMatVector2(12.0f, 14.0f));
    BaseTestSpell* spell = Cast(kReplacing, 1.0f, ground);
    EXPECT_TRUE(world->GetSpellLinks().empty());
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* linked = Cast(kPlain, 1.0f, TargetOf(*figure));
    // Queues an event so that the empty event list after End shows that ending drops what was
    // pending.
    linked->TriggerAddDelayed(5, 1);
    linked->End();
    EXPECT_TRUE(figure->GetSpellLinks().empty());
    EXPECT_EQ(linked->GetFlags(), uint32_t(CGdSpellBase::FLAG_ENDED));
    EXPECT_TRUE(EventsOf(*linked).empty());
    // The link is put back under the same entity id. If the second End ran its cleanup again, it
    // would remove this link and the count would drop to 0.
    figure->AddSpellLink(linked->GetID(), kPlain);  // a link the second End must not touch
    linked->End();
    EXPECT_EQ(figure->GetSpellLinks().size(), 1u);
    EXPECT_FALSE(spell->IsEnded());
}

TEST_F(SpellBaseTest, ASaveGameRecordRoundTripsWithItsSpellPart) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    CGdTarget target = TargetOf(*figure);
    // An entity target has no need of coordinates. They are set so that the record can be seen to
    // keep them beside the reference.
    target.X = 1.5f;
    target.Y = -2.0f;
    BaseTestSpell* spell = Cast(kPlain, 2.5f, target, figure->GetID());
    const std::string bytes = SaveOf(*spell, 2);
    // The spell part closes the record with 34 bytes: version 1, source 4, team 1, target
    // reference 12, coordinates 8, flags 4 and power 4.
    FmtBlobWriter part;
    part.U8(2)
        .U32(figure->GetID())
        .U8(1)
        .U32(target.Ref.Category)
        .U32(target.Ref.SubCategory)
        .U32(target.Ref.ID);
    part.F32(1.5f).F32(-2.0f).U32(0).F32(2.5f);
    ASSERT_EQ(part.Data().size(), 34u);
    // Must hold before the subtraction in the next check, which would wrap around for a shorter
    // record.
    ASSERT_GE(bytes.size(), 34u);
    EXPECT_EQ(bytes.substr(bytes.size() - 34), part.Data());

    // The spell read back takes over the saved id, so the original is removed first and its id
    // kept for the comparison.
    const uint32_t id = spell->GetID();
    delete spell;
    std::unique_ptr<BaseTestSpell> read(Read(bytes, 2));
    EXPECT_EQ(read->GetID(), id);
    EXPECT_EQ(read->GetSourceID(), figure->GetID());
    EXPECT_EQ(read->GetPower(), 2.5f);
    EXPECT_EQ(SaveOf(*read, 2), bytes);
}

TEST_F(SpellBaseTest, OlderAndUnknownSpellPartsAreReadOrRefused) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* spell = Cast(kPlain, 2.5f, TargetOf(*figure));
    std::string bytes = SaveOf(*spell, 2);
    delete spell;
    // Version 1: the flags word keeps bit 0 only, and no power follows.
    std::string v1 = bytes.substr(0, bytes.size() - 8);
    // Without flags and power, 26 of the 34 bytes remain, so the version byte now lies 26 from the
    // end. The four 0xFF bytes added next are the flags word, of which 1 is left after reading.
    v1[v1.size() - 26] = 1;
    v1 += std::string("\xFF\xFF\xFF\xFF", 4);
    std::unique_ptr<BaseTestSpell> old(Read(v1, 2));
    EXPECT_EQ(old->GetFlags(), 1u);
    EXPECT_EQ(old->GetPower(), 0.0f);
    // Both altered records carry the same entity id, so the first spell is released before the
    // next is read.
    old.reset();
    std::string v3 = bytes;
    v3[v3.size() - 34] = 3;
    try {
        Read(v3, 2);
        FAIL() << "version 3 was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CGdSpellBase::CGdSpellBase: save file: wrong version!");
    }
}

TEST_F(SpellBaseTest, AMapRecordHoldsTheIdAndEntityRecordOnly) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* spell = Cast(kPlain, 2.5f, TargetOf(*figure), figure->GetID());
    const std::string bytes = SaveOf(*spell, 1);
    FmtBlobWriter expected;
    // No entity id, source, target or power is stored. The spell read back therefore gets a new id
    // and the defaults checked below, and the original may stay alive meanwhile.
    expected.U32(kPlain).U32(CGdEntity::CATEGORY_SPELL).U32(0).U8(2).U16(0);
    EXPECT_EQ(bytes, expected.Data());
    std::unique_ptr<BaseTestSpell> read(Read(bytes, 1));
    EXPECT_EQ(read->GetTargetRecord(), CGdTarget());
    EXPECT_EQ(read->GetSourceID(), 0u);
    EXPECT_EQ(read->GetTeam(), 255);
    EXPECT_EQ(read->GetPower(), 0.0f);
    EXPECT_NE(read->GetID(), spell->GetID());
}

TEST_F(SpellBaseTest, ParametersDamageTypeAndSharing) {
    BaseTestSpell* spell = Cast(kPlain, 2.0f, CGdTarget(CMatVector2(1.0f, 1.0f)));
    // 7 × power 2 gives 14. A parameter missing from the record, such as 6, reads as 0.
    EXPECT_EQ(spell->GetParameter(5), 14.0f);
    EXPECT_EQ(spell->GetParameter(6), 0.0f);
    int32_t type = 0;
    EXPECT_TRUE(spell->GetDamageType(type));
    EXPECT_EQ(type, 4);
    // A spell without a damage type returns false and also resets the output, here from 4 to 0.
    EXPECT_FALSE(Cast(kReplacing, 1.0f, CGdTarget(CMatVector2(1.0f, 1.0f)))->GetDamageType(type));
    EXPECT_EQ(type, 0);
    // 90 shared by 3 is 30, which the cap of 25 cuts down. A cap of 0 means no cap, so the second
    // call gives the full 30.
    EXPECT_EQ(SpellDivideCapped(90.0f, 3, 25.0f), 25.0f);
    EXPECT_EQ(SpellDivideCapped(90.0f, 3, 0.0f), 30.0f);
}

TEST_F(SpellBaseTest, JobsReachParametersAndStrikesThroughTheirSeam) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* spell = Cast(kPlain, 2.0f, TargetOf(*figure));
    EXPECT_EQ(IGdJobSpells::Get().GetParameter(*spell, 5, 0), 14.0f);
    // The call through the interface must end up in the OnStrike override, which notes the victim
    // and the kind.
    IGdJobSpells::Get().OnOwnerHit(*spell, *figure, 1);
    EXPECT_EQ(spell->strikes, (std::vector<std::pair<uint32_t, uint32_t>>{{figure->GetID(), 1}}));
    EXPECT_EQ(IGdSpellEntities::Get().GetSourceID(*spell), 0u);
    EXPECT_EQ(IGdSpellEntities::Get().GetPower(*spell), 2.0f);
    EXPECT_FALSE(IGdSpellEntities::Get().IsCombatOverride(*spell));
}

TEST_F(SpellBaseTest, DamageOnImmuneAndResistingTargetsTurnsIntoHate) {
    CGdFigure* caster = Figure(20.0f, 20.0f, 1, 1);
    CGdFigure* immune = Figure(22.0f, 20.0f, 2, 1);
    WorldLog abilityLog;
    new RecordingAbility(*immune, 86, abilityLog);
    CGdFigure* strong = Figure(24.0f, 20.0f, 2, 10);
    BaseTestSpell* spell = Cast(kPlain, 1.0f, TargetOf(*immune), caster->GetID());
    // Resisting depends on chance, so the seed makes the outcome repeat. Drawing further random
    // numbers before ApplyDamage could change it.
    SeedRandom(7);
    notes.lines.clear();
    // The victim is passed separately and needn't be the spell's target. For 10 damage the immune
    // figure ends with 10 hate for the caster and the resisting one with 20. Both get a "link"
    // note and neither an "effect" note.
    spell->ApplyDamage(immune, 2, {{4, 10.0f}}, caster, true);
    spell->ApplyDamage(strong, 3, {{4, 10.0f}}, caster, false);
    auto hateOf = [&](CGdFigure* figure) {
        return dynamic_cast<CGdAspectHate*>(figure->GetAspect(CGdAspect::TYPE_HATE))
            ->GetHate(caster->GetRef());
    };
    EXPECT_EQ(hateOf(immune), 10.0f);
    EXPECT_EQ(hateOf(strong), 20.0f);
    const std::string casterId = std::to_string(caster->GetID());
    EXPECT_EQ(notes.Of("link"), (std::vector<std::string>{
                                    "link " + casterId + " " + std::to_string(immune->GetID()) + " 602",
                                    "link " + casterId + " " + std::to_string(strong->GetID()) + " 602"}));
    EXPECT_TRUE(notes.Of("effect").empty());
    // Without a source nothing happens.
    notes.lines.clear();
    spell->ApplyDamage(strong, 3, {{4, 10.0f}}, nullptr, false);
    EXPECT_TRUE(notes.lines.empty());
}

TEST_F(SpellBaseTest, HealIsRefusedToCarriersOfAbility442) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 1);
    BaseTestSpell* spell = Cast(kPlain, 1.0f, TargetOf(*figure));
    CGdAspectHealth* health = figure->GetAspectHealth();
    // Five points of room, so both heals of 2 would fit below full health. A refusal then shows as
    // an unchanged value and can't be mistaken for the cap.
    health->ModifyCurrent(-5.0f);
    const float hurt = health->GetCurrent();
    EXPECT_TRUE(spell->Heal(figure, 2.0f, true));
    EXPECT_EQ(health->GetCurrent(), hurt + 2.0f);
    WorldLog abilityLog;
    new RecordingAbility(*figure, 442, abilityLog);
    EXPECT_FALSE(spell->Heal(figure, 2.0f, true));
    EXPECT_EQ(health->GetCurrent(), hurt + 2.0f);
}

TEST_F(SpellBaseTest, TheDumpsChecksumCoversTheBaseFeed) {
    CGdFigure* figure = Figure(20.0f, 20.0f, 2);
    BaseTestSpell* spell = Cast(kPlain, 2.5f, TargetOf(*figure), 77);
    CBaseMemoryStreamOutput feed;
    // The qualified call skips the spell's own Crc and feeds just the entity part. The spell's
    // fields follow by hand in the order the checksum expects: spell id, source, team, target,
    // flags, power.
    static_cast<const CGdEntity&>(*spell).CGdEntity::Crc(feed);
    CGdTarget target = spell->GetTargetRecord();
    feed << uint32_t(kPlain) << uint32_t(77) << uint8_t(1);
    target.Crc(feed);
    feed << uint32_t(0) << 2.5f;
    CBaseStringTextOutput sink;
    spell->DebugDump(sink);
    const std::string dump = sink.GetText();
    // Searching backwards from position 0 finds the text only at the very start, so this tests how
    // the dump begins.
    EXPECT_EQ(dump.rfind("# CGdSpellBase #\nCrc: " + std::to_string(SpellBaseCrc32(BytesOf(feed))) + "\n", 0),
              0u)
        << dump;
}

TEST_F(SpellBaseTest, ADelayOfZeroStillWakesTheSpellOneStepLater) {
    BaseTestSpell* spell = Cast(kPlain, 1.0f, CGdTarget(CMatVector2(1.0f, 1.0f)));
    const uint32_t start = Now();
    Watch(*spell);
    // Key 1 wakes at start + 1 and queues key 2 with a delay of 0. That event comes at start + 2
    // and not within the same step, and by start + 3 the spell is gone.
    spell->TriggerAddDelayed(1, 1);
    const uint32_t id = spell->GetID();
    StepTo(start + 3);
    EXPECT_EQ(wakes, (std::vector<SWake>{{id, start + 1, 1}, {id, start + 2, 2}}));
    EXPECT_FALSE(Exists(id));
}
