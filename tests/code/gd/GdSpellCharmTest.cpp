// The charm spells in the stepped spell world: take-over, refusals, release, the crowd charm's own release
// list and population, and their records.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdAbilityFactory.h"
#include "GdAspectHate.h"
#include "GdPlayer.h"
#include "GdSpellAttackThisEffect.h"
#include "GdSpellCharm.h"
#include "GdSpellFactory.h"
#include "GdSpellTestKit.h"

namespace {
enum : uint32_t {
    kCharm = 168,        // 50 steps, level limit 5
    kGrandCharm = 452,   // 50 steps, up to 10 figures within 20, level limit 50
};

// Two players face each other: the charmer on team 1, who owns the caster, and the owner on team
// 2, from whom figures are taken.
class CharmTest : public SpellWorldTest {
protected:
    std::vector<FmtSpellRecord> SpellRecords() override {
        // Kind 21 is the duration in milliseconds, 5000 for 50 steps, kind 22 the level limit and
        // kind 17 the number of figures. The attack-this effect needs a record too, because a
        // release casts it on the figure.
        return {SpellTestRecord(kCharm, 0, {{21, 5000}, {22, 5}}),
                SpellTestRecord(kGrandCharm, 0, {{17, 10}, {21, 5000}, {22, 50}}),
                SpellTestRecord(CGdSpellAttackThisEffect::kSpellId, 0)};
    }
    void SetUp() override {
        // The base sets up the world first; the players and the caster are created in it.
        SpellWorldTest::SetUp();
        // Levels far apart: no figure here resists by chance.
        SeedRandom(7);
        charmer = NewPlayer(1);
        owner = NewPlayer(2);
        // Level 90 against figures of level 3 or 6 keeps the resist chance out of play, so a
        // refusal comes from the charm's own rules.
        caster = OwnedFigure(10.0f, 10.0f, 1, charmer->GetID(), 90);
    }
    // The defaults describe a figure that the charm accepts: a warrior of level 3, below the limit
    // of 5. A test changes only what it is about.
    CGdFigure* OwnedFigure(float x, float z, uint8_t team, uint32_t player, uint16_t level = 3,
                           uint32_t unit = kWarriorUnit, uint32_t task = CGdFigure::TASK_WARRIOR) {
        CGdFigure* figure = NewFigure(unit, 2, player, task, team);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        figure->SetLevel(level);
        return figure;
    }
    // The charm has already acted when this returns, so ownership and IsEnded can be checked at
    // once. Keep the id before stepping the world: an ended spell is removed and the pointer is
    // then dead.
    CGdSpellBase* CastCharm(uint32_t spellId, const CGdTarget& target) {
        auto* spell = dynamic_cast<CGdSpellBase*>(
            CGdSpellFactory::GetInstance().Create(caster->GetID(), 1, 1.0f, spellId, target));
        if (spell) Watch(*spell);
        return spell;
    }
    // The target refers to the world itself, and its Y takes the z coordinate of the ground.
    CGdTarget GroundAt(float x, float z) const {
        CGdTarget target = TargetOf(*world);
        target.X = x;
        target.Y = z;
        return target;
    }
    // The attack-this effect a release put on the figure; null for none.
    CGdSpellAttackThisEffect* ThanksOf(const CGdFigure& figure) {
        std::vector<uint32_t> links;
        if (!figure.CollectSpellLinks(CGdSpellAttackThisEffect::kSpellId, links)) return nullptr;
        return dynamic_cast<CGdSpellAttackThisEffect*>(Admin().GetEntity(links.front()));
    }

    CGdPlayer* charmer = nullptr;
    CGdPlayer* owner = nullptr;
    CGdFigure* caster = nullptr;
};

std::string CharmRecordOf(const CGdEntity& spell) {
    CBaseMemoryStreamOutput out;
    spell.Save(out, 2, nullptr);
    return BytesOf(out);
}

// The caller owns the spell returned. A record with an unknown version makes this throw, so
// nothing is left to delete then.
CGdEntity* ReadCharmRecord(const std::string& bytes) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return CGdSpellFactory::GetInstance().CreateFromStream(in, 2, nullptr);
}
}  // namespace

TEST_F(CharmTest, CharmHandsTheFigureOverUntilItsWakeUpGivesItBackWithThanks) {
    CGdFigure* figure = OwnedFigure(14.0f, 10.0f, 2, owner->GetID());
    const uint32_t start = Now();
    CGdSpellBase* spell = CastCharm(kCharm, TargetOf(*figure));
    ASSERT_NE(spell, nullptr);
    // Taken now because the spell no longer exists when the id is compared below.
    const uint32_t id = spell->GetID();
    EXPECT_FALSE(spell->IsEnded());
    EXPECT_EQ(figure->GetOwnerID(), charmer->GetID());
    EXPECT_EQ(figure->GetTeam(), 1);
    // Ability 91 marks a charmed figure; it is gained with the take-over and lost with the
    // release.
    EXPECT_TRUE(figure->HasAbility(91));
    // Its losses count for the charmer while it is charmed.
    EXPECT_EQ(IGdSpellEntities::Get().GetSourcePlayer(*spell), charmer->GetID());
    EXPECT_EQ(notes.Of("figure"), (std::vector<std::string>{"figure " + std::to_string(figure->GetID()) + " " +
                                                            std::to_string(id)}));

    // The wake-up falls on step start + 50; one step more lets it run and the ended spell be
    // removed.
    StepTo(start + 51);
    EXPECT_EQ(wakes, (std::vector<SWake>{{id, start + 50, CGdSpellCharm::kEndKey}}));
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(figure->GetOwnerID(), owner->GetID());
    EXPECT_EQ(figure->GetTeam(), 2);
    EXPECT_FALSE(figure->HasAbility(91));
    CGdSpellAttackThisEffect* thanks = ThanksOf(*figure);
    ASSERT_NE(thanks, nullptr);
    // The released figure is sent once against the caster, not against the player behind it.
    EXPECT_EQ(thanks->GetAttackThisType(), 4);
    EXPECT_TRUE(thanks->IsAttackThisOneShot());
    EXPECT_EQ(thanks->GetAttackTarget(), TargetOf(*caster));
}

TEST_F(CharmTest, CharmRefusesWhatItCannotTakeOver) {
    struct {
        const char* name;
        uint16_t level;
        int32_t ability;
        uint32_t task;
    } cases[] = {
        {"above the level limit", 6, 0, CGdFigure::TASK_WARRIOR},
        {"already charmed", 3, 91, CGdFigure::TASK_WARRIOR},
        {"not to be charmed", 3, 94, CGdFigure::TASK_WARRIOR},
        {"a hero", 3, 0, CGdFigure::TASK_HERO},
    };
    for (const auto& c : cases) {
        CGdFigure* figure = OwnedFigure(14.0f, 10.0f, 2, owner->GetID(), c.level, kWarriorUnit, c.task);
        if (c.ability != 0) CGdAbilityFactory::GetInstance().Create(figure, uint32_t(c.ability));
        // Drops the notes from creating the figure, so that the single link counted below belongs
        // to this cast.
        notes.lines.clear();
        CGdSpellBase* spell = CastCharm(kCharm, TargetOf(*figure));
        ASSERT_NE(spell, nullptr) << c.name;
        // A refused charm still yields a spell object, but one that has ended already.
        EXPECT_TRUE(spell->IsEnded()) << c.name;
        EXPECT_EQ(figure->GetOwnerID(), owner->GetID()) << c.name;
        EXPECT_EQ(figure->GetTeam(), 2) << c.name;
        EXPECT_EQ(notes.Of("link").size(), 1u) << c.name;
        // The resisting kinds hate the caster; a hero only shows it.
        auto* hate = dynamic_cast<CGdAspectHate*>(figure->GetAspect(CGdAspect::TYPE_HATE));
        ASSERT_NE(hate, nullptr);
        EXPECT_EQ(hate->GetHate(caster->GetRef()) > 0.0f, c.task != CGdFigure::TASK_HERO) << c.name;
        // The refused charm must not take away the mark that an earlier one left on the figure.
        EXPECT_EQ(c.ability == 91, figure->HasAbility(91)) << c.name;
        // Each case places its figure on the same spot, so the last one has to go first.
        delete figure;
    }
}

TEST_F(CharmTest, ReleaseStrikesAFigureWhoseOwnerIsGoneAndGivesAnOwnerlessOneToNobody) {
    CGdPlayer* lost = NewPlayer(2);
    CGdFigure* orphan = OwnedFigure(14.0f, 10.0f, 2, lost->GetID());
    CGdFigure* wild = OwnedFigure(10.0f, 14.0f, 2, 0);
    CGdSpellBase* first = CastCharm(kCharm, TargetOf(*orphan));
    CGdSpellBase* second = CastCharm(kCharm, TargetOf(*wild));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(orphan->GetOwnerID(), charmer->GetID());
    ASSERT_EQ(wild->GetOwnerID(), charmer->GetID());
    SpellHitLog& hits = SpellHitLog::On(*orphan);
    // Deleted only after the take-over: the charm now remembers an owner that no longer exists.
    delete lost;

    first->End();
    second->End();
    // With no player to return to, the figure is struck in the caster's name, stays with the
    // charmer and gets no attack-this effect.
    EXPECT_EQ(hits.hits, (std::vector<std::string>{std::to_string(caster->GetID()) + " 3 3:300000"}));
    EXPECT_EQ(orphan->GetOwnerID(), charmer->GetID());
    EXPECT_EQ(ThanksOf(*orphan), nullptr);
    // Owner 0 is not a lost owner: the figure goes back to nobody, on its old team, and turns on
    // the caster as usual.
    EXPECT_EQ(wild->GetOwnerID(), 0u);
    EXPECT_EQ(wild->GetTeam(), 2);
    EXPECT_NE(ThanksOf(*wild), nullptr);
}

TEST_F(CharmTest, GrandMasterCharmReleasesEachFigureToItsOwnOwnerAndGivesThePopulationBack) {
    CGdPlayer* other = NewPlayer(2);
    CGdFigure* first = OwnedFigure(30.0f, 30.0f, 2, owner->GetID());
    // Placed in the editor: task 0.
    CGdFigure* second = OwnedFigure(31.0f, 30.0f, 2, other->GetID(), 3, kWarriorUnit, CGdFigure::TASK_EDITOR);
    // Refused in the middle of the crowd: a worker.
    CGdFigure* worker = OwnedFigure(32.0f, 30.0f, 2, owner->GetID(), 3, kWorkerUnit, CGdFigure::TASK_WORKER);
    CGdFigure* third = OwnedFigure(33.0f, 30.0f, 2, owner->GetID());
    // Counted before the cast, as the release has to bring back exactly these numbers.
    const uint16_t ownerWarriors = owner->GetWarriorCount();
    const uint16_t ownerWorkers = owner->GetWorkerCount();
    const uint16_t otherWarriors = other->GetWarriorCount();
    // Two warriors make 4, so each counts 2; the differences expected below rest on that.
    ASSERT_EQ(ownerWarriors, 4);

    const uint32_t start = Now();
    // From this centre the figures lie at distances 0, 1, 1 and 2. The third lies beyond the
    // refused worker and must still be taken.
    auto* spell = dynamic_cast<CGdSpellGrandMasterCharm*>(CastCharm(kGrandCharm, GroundAt(31.0f, 30.0f)));
    ASSERT_NE(spell, nullptr);
    const uint32_t id = spell->GetID();
    EXPECT_FALSE(spell->IsEnded());
    for (CGdFigure* figure : {first, second, third}) {
        EXPECT_EQ(figure->GetOwnerID(), charmer->GetID());
        EXPECT_EQ(figure->GetTeam(), 1);
        EXPECT_EQ(figure->GetConverted(), 1u);
    }
    EXPECT_EQ(worker->GetOwnerID(), owner->GetID());
    // Both warriors left: 4 - 2 * 2 = 0. The other player loses 2 for its single figure.
    EXPECT_EQ(owner->GetWarriorCount(), 0);
    EXPECT_EQ(other->GetWarriorCount(), otherWarriors - 2);
    EXPECT_EQ(owner->GetWorkerCount(), ownerWorkers);
    // The figure with the editor task must be booked as a warrior, so the worker count may not
    // move in either direction.
    EXPECT_EQ(other->GetWorkerCount(), 0);

    StepTo(start + 51);
    EXPECT_EQ(wakes, (std::vector<SWake>{{id, start + 50, CGdSpellGrandMasterCharm::kEndKey}}));
    EXPECT_EQ(first->GetOwnerID(), owner->GetID());
    // Each entry keeps its own former owner; a single one for the whole spell would send this
    // figure to the wrong player.
    EXPECT_EQ(second->GetOwnerID(), other->GetID());
    EXPECT_EQ(third->GetOwnerID(), owner->GetID());
    for (CGdFigure* figure : {first, second, third}) {
        EXPECT_EQ(figure->GetTeam(), 2);
        EXPECT_FALSE(figure->HasAbility(91));
        EXPECT_EQ(figure->GetConverted(), 0u);
        EXPECT_NE(ThanksOf(*figure), nullptr);
    }
    EXPECT_EQ(owner->GetWarriorCount(), ownerWarriors);
    EXPECT_EQ(other->GetWarriorCount(), otherWarriors);
    EXPECT_EQ(owner->GetWorkerCount(), ownerWorkers);
    EXPECT_EQ(other->GetWorkerCount(), 0);
}

TEST_F(CharmTest, GrandMasterCharmThatFindsNobodyEndsAtOnce) {
    CGdSpellBase* spell = CastCharm(kGrandCharm, GroundAt(50.0f, 50.0f));
    ASSERT_NE(spell, nullptr);
    EXPECT_TRUE(spell->IsEnded());
    // Having charmed nobody, it leaves no wake-up behind.
    EXPECT_TRUE(EventsOf(*spell).empty());
}

TEST_F(CharmTest, RecordsRoundTripOldCrowdRecordsLoadAndOtherVersionsThrow) {
    CGdFigure* figure = OwnedFigure(14.0f, 10.0f, 2, owner->GetID());
    // Almost 40 away from the first figure and over 40 from the caster, so the crowd charm finds
    // this one alone.
    CGdFigure* crowd = OwnedFigure(40.0f, 40.0f, 2, owner->GetID());
    CGdSpellBase* charm = CastCharm(kCharm, TargetOf(*figure));
    auto* grand = dynamic_cast<CGdSpellGrandMasterCharm*>(CastCharm(kGrandCharm, GroundAt(40.0f, 40.0f)));
    ASSERT_TRUE(charm && grand);
    EXPECT_EQ(grand->GetCharmed(),
              (std::vector<CGdSpellGrandMasterCharm::SCharmed>{{crowd->GetID(), owner->GetID(), 2}}));
    // Saved here because the loop below deletes the spell, and the old record is built from these
    // bytes.
    const std::string grandBytes = CharmRecordOf(*grand);
    // The part size counts the bytes from the version byte to the end of the record. For the crowd
    // charm it is 3 bytes of version and count plus 9 for its one figure: two ids of 4 bytes and a
    // team byte.
    struct {
        CGdSpellBase* spell;
        size_t partSize;
        const char* text;
    } cases[] = {
        {charm, 6, "CGdSpellCharm::CGdSpellCharm: savefile: wrong version!"},
        {grand, 12, "CGdSpellGrandMasterCharm::CGdSpellGrandMasterCharm: savefile: wrong version!"},
    };
    for (const auto& c : cases) {
        const std::string bytes = CharmRecordOf(*c.spell);
        CBaseChecksum32 before;
        c.spell->Crc(before);
        CBaseStringTextOutput dumpBefore;
        c.spell->DebugDump(dumpBefore);
        // A save game reads the spell back under its id, so the original goes first (unreleased).
        delete c.spell;
        {
            // The inner block destroys this copy before the altered record, which carries the same
            // id, is read.
            std::unique_ptr<CGdEntity> read(ReadCharmRecord(bytes));
            EXPECT_EQ(CharmRecordOf(*read), bytes) << c.text;
            CBaseChecksum32 after;
            read->Crc(after);
            EXPECT_EQ(after.GetRegister(), before.GetRegister()) << c.text;
            CBaseStringTextOutput dumpAfter;
            read->DebugDump(dumpAfter);
            EXPECT_EQ(dumpAfter.GetText(), dumpBefore.GetText()) << c.text;
        }
        std::string wrong = bytes;
        // Overwrites the first byte of the last part, its version. The rest stays intact, so the
        // message tells which class refused it.
        wrong[wrong.size() - c.partSize] = 9;
        try {
            delete ReadCharmRecord(wrong);
            ADD_FAILURE() << c.text << " was not thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // Version 1 held one owner and team and named no figure: nothing to release.
    std::string old = grandBytes.substr(0, grandBytes.size() - 12);
    FmtBlobWriter part;
    part.U8(1).U32(owner->GetID()).U8(2);
    old += part.Data();
    std::unique_ptr<CGdEntity> read(ReadCharmRecord(old));
    auto* oldCharm = dynamic_cast<CGdSpellGrandMasterCharm*>(read.get());
    ASSERT_NE(oldCharm, nullptr);
    EXPECT_TRUE(oldCharm->GetCharmed().empty());
    // Saving writes the current version with an empty list, which is shorter by the 9 bytes of the
    // one figure.
    EXPECT_EQ(CharmRecordOf(*oldCharm).size(), grandBytes.size() - 9);
}
