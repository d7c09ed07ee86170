/*
 * Checks the chains that end a figure or hold it still: dying, the stun of a critical hit,
 * freezing and the script talk, and then the figures an ability calls up at a death. Timing is
 * tested in absolute steps: the clock is set to 500, a chain is started, and RunTo goes to the
 * step before the expected change and then to the step itself. The save test picks the records
 * apart byte by byte to check their fields and the versions they refuse. The summoning fixture
 * loads its own ability parameters and goes through a deadly hit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BaseStreamTextOutput.h"
#include "GdAbilityDeathSummoning.h"
#include "GdAbilityFactory.h"
#include "GdAspectCombat.h"
#include "GdHoldChainTestKit.h"
#include "GdJobsDeath.h"
#include "GdJobsFreeze.h"
#include "GdPathWorldTestKit.h"
#include "GdTestErrors.h"

namespace {
using Types = std::vector<uint32_t>;
using DeathLines = std::vector<std::string>;

// Keeps the notifications in the order they arrive, so a test can check the order as well as the
// fact.
class DeathLog : public CGdFigureListener {
public:
    void OnDeathChainEnded(CGdFigure*) override { log.push_back("corpse gone"); }
    void OnFigureDestroyed(CGdFigure*) override { log.push_back("destroyed"); }
    DeathLines log;
};

class DeathChainTest : public HoldChainTest {
protected:
    void SetUp() override {
        HoldChainTest::SetUp();
        data.durations[CGdJob::JOB_DIE] = 2000;         // 20 steps
        data.durations[CGdJob::JOB_CORPSE_ROT] = 5000;  // a corpse lies 50 steps from the death
        // 15 steps, the same as the freeze used below, so that stun and freeze can share one table
        // of cases.
        data.durations[CGdJob::JOB_CRITICAL_HIT] = 1500;
    }
    uint32_t SwitchedOff(CGdFigure* of) { return Combat(of).GetSwitchOffCount(); }
    // The step is absolute, not a duration. The chain is built for the member figure, which must
    // be set first.
    std::unique_ptr<WaitChain> Until(uint32_t step) {
        return std::make_unique<WaitChain>(CGdJobChain::CHAIN_GOTO, *figure, step);
    }
    // Dereferences without a check, so it is for a figure that has a chain.
    CGdJobChain& Front() { return *figure->GetJobManager().GetCurrentJobChain(); }

    // Not an owner: a finished die chain deletes the figure, after which the pointer must not be
    // used.
    CGdFigure* figure = nullptr;
};
}  // namespace

TEST_F(DeathChainTest, TheCorpseRotsAndGoesWhileFlyersAndFlag32GoRightAfterTheDying) {
    const struct {
        uint32_t flags;
        // Counted from the start at 500. The plain corpse goes at 550 and not at 570, because its
        // 50 steps run from the death and include the 20 steps of dying.
        uint32_t deletedAt;
        // Just the plain figure leaves a corpse, so the other two cases expect the destruction
        // alone.
        DeathLines events;
    } cases[] = {
        {0, 550, {"corpse gone", "destroyed"}},
        {CGdFigure::FLAG_SECOND_HEIGHT_FIELD, 505, {"destroyed"}},  // the flyer's die job lasts 5 steps
        {0x20, 530, {"destroyed"}},
    };
    for (const auto& c : cases) {
        // Set back for each case, so that the absolute steps in the table hold.
        Clock().SetStep(500);
        figure = IdleWarrior();
        figure->AddFlags(c.flags);
        // Kept because the figure is deleted in the last RunTo; from then on it can be looked up
        // by id alone.
        const uint32_t id = figure->GetID();
        // Lives until the end of the pass and so outlasts the figure that notifies it.
        DeathLog listener;
        figure->AddListener(&listener, "death log");
        figure->GetJobManager().AddDieChain();
        ASSERT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_DIE}) << c.flags;
        EXPECT_EQ(Front().GetCurrentJob()->GetType(), CGdJob::JOB_DIE);

        // One step early the figure must still be there with an empty log. Together with the check
        // one step later this pins the exact step.
        RunTo(c.deletedAt - 1);
        ASSERT_EQ(Admin().GetEntity(id), figure) << c.flags;
        if (c.flags == 0) {
            EXPECT_EQ(Front().GetCurrentJob()->GetType(), CGdJob::JOB_CORPSE_ROT);
        }
        EXPECT_TRUE(listener.log.empty());
        RunTo(c.deletedAt);
        EXPECT_EQ(Admin().GetEntity(id), nullptr) << c.flags;
        EXPECT_EQ(listener.log, c.events) << c.flags;
    }
}

TEST_F(DeathChainTest, ADyingFigureIsReplacedOnlyByCancelOrAHardStopAndStaysDead) {
    figure = IdleWarrior();
    const uint32_t id = figure->GetID();
    CGdJobManager& manager = figure->GetJobManager();
    manager.AddDieChain();
    EXPECT_FALSE(Front().IsCancelable());
    // Interruptions pass it by: the die job runs on below the interrupting chain and ends the figure after it.
    manager.SetJobChain(Until(503));
    EXPECT_EQ(ChainTypes(*figure), (Types{CGdJobChain::CHAIN_GOTO, CGdJobChain::CHAIN_DIE}));
    // The wait ended at 503, and the die job is still running underneath.
    RunTo(505);
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_DIE});
    EXPECT_EQ(Front().GetCurrentJob()->GetType(), CGdJob::JOB_DIE);

    // The direct cancel removes the die chain even though IsCancelable answers false, and idle
    // takes over.
    manager.CancelCurrentJobChain();
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_IDLE});
    // Late enough for dying and corpse to be over, so a leftover of the cancelled chain would have
    // deleted the figure by now.
    RunTo(600);
    EXPECT_EQ(Admin().GetEntity(id), figure);

    manager.AddDieChain();
    // The 1 makes this a hard add: the die chain is thrown out at once instead of being waited
    // for.
    manager.AddJobChain(Until(700), 1);
    EXPECT_EQ(ChainTypes(*figure), Types{CGdJobChain::CHAIN_GOTO});
    RunTo(700);
    EXPECT_EQ(Admin().GetEntity(id), figure);
}

TEST_F(DeathChainTest, ADyingPetLosesItsPetAspect) {
    figure = NewFigure(kPetUnit, 2, 0, CGdFigure::TASK_PET);
    figure->GetJobManager().StartIdleChain();
    // The constructor attaches the aspect to the figure, as the next line confirms, so no pointer
    // is kept.
    new TestAspect(*figure, CGdAspect::TYPE_PET);
    ASSERT_TRUE(figure->HasAspect(CGdAspect::TYPE_PET));
    figure->GetJobManager().AddDieChain();
    // The aspect goes within AddDieChain, before a step is run.
    EXPECT_FALSE(figure->HasAspect(CGdAspect::TYPE_PET));
}

TEST_F(DeathChainTest, StunAndFreezeHoldUntilTheirEndStepWhateverHappensMeanwhile) {
    // A stun from a critical hit and a freeze of 15 steps, both from step 500 (end step 515).
    const struct {
        const char* kind;
        uint32_t type;
        void (*hold)(CGdFigure&);
    } kinds[] = {
        {"critical hit", CGdJobChain::CHAIN_CRITICAL_HIT, [](CGdFigure& f) { f.GetJobManager().SetCriticalHitChain(); }},
        {"freeze", CGdJobChain::CHAIN_FREEZE,
         [](CGdFigure& f) { f.GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(f, 15)); }},
    };
    // What happens at step 505, and the figure's chains from the first step without the hold.
    const struct {
        const char* what;
        // An absolute step as well; the first case adds no chain and leaves it at 0.
        uint32_t otherUntil;
        // -1 leaves the figure alone.
        int mode;  // 0 soft add, 1 hard add, 2 interrupt
        // 0 stands for the hold under test and is replaced by its real type further down; 1 is the
        // idle chain and 2 the waiting one.
        Types at505;
        // The end step is fixed when the hold starts. An interruption to 508 still ends at 515,
        // one to 520 ends at 520 because the end has passed by then, and a hard stop frees the
        // figure at 505.
        uint32_t freeAt;
        Types afterwards;
    } cases[] = {
        {"nothing", 0, -1, {0, 1}, 515, {1}},
        {"interrupted to 508", 508, 2, {2, 0, 1}, 515, {1}},
        {"interrupted past the end", 520, 2, {2, 0, 1}, 520, {1}},
        {"soft stop", 530, 0, {0, 2}, 515, {2}},
        {"hard stop", 530, 1, {2}, 505, {2}},
    };
    for (const auto& k : kinds) {
        for (const auto& c : cases) {
            const std::string what = std::string(k.kind) + ", " + c.what;
            Types at505 = c.at505;
            for (uint32_t& type : at505) type = type ? type : k.type;
            Clock().SetStep(500);
            figure = IdleWarrior();
            CGdJobManager& manager = figure->GetJobManager();
            const uint32_t off = SwitchedOff(figure);
            k.hold(*figure);
            // The reference is good while the manager keeps the chain, also during an
            // interruption. After a hard stop or the end of the hold it must not be used.
            auto& hold = static_cast<CGdJobChainHold&>(Front());
            ASSERT_EQ(hold.GetType(), k.type);
            EXPECT_EQ(hold.GetEndStep(), 515u) << what;
            EXPECT_EQ(Events(hold.GetCurrentJob()), (std::vector<std::pair<uint32_t, uint32_t>>{{515, 1}}));
            EXPECT_EQ(SwitchedOff(figure), off + 1) << what;
            // An answer of 1 does not mean the hold is over: the chain is still there afterwards
            // and runs to its end step.
            EXPECT_EQ(hold.RequestStop(), 1);
            EXPECT_FALSE(hold.IsCancelable());
            EXPECT_TRUE(hold.IsInterruptible());

            RunTo(505);
            if (c.mode == 2) manager.SetJobChain(Until(c.otherUntil));
            if (c.mode == 0 || c.mode == 1) manager.AddJobChain(Until(c.otherUntil), c.mode);
            EXPECT_EQ(ChainTypes(*figure), at505) << what;
            if (c.mode == 2) {
                // While interrupted the hold has no job and has given combat back; on resuming it
                // takes up both again.
                EXPECT_EQ(hold.GetCurrentJob(), nullptr) << what;
                EXPECT_EQ(SwitchedOff(figure), off) << what;
                RunTo(c.otherUntil);
                // Resumed at 508 the hold gets a new job that ends at 515, so 7 steps remain and
                // not a fresh 15. Resumed at 520 there is nothing left to hold.
                if (c.otherUntil < 515) {
                    EXPECT_EQ(ChainTypes(*figure), (Types{k.type, 1})) << what;
                    EXPECT_EQ(hold.GetCurrentJob()->GetEndStep(), 515u) << what;
                    EXPECT_EQ(SwitchedOff(figure), off + 1) << what;
                }
            }
            // Skipped for the hard stop and for the interruption to 520, where the clock already
            // stands at the step of release.
            if (Clock().GetStep() < c.freeAt) {
                RunTo(c.freeAt - 1);
                const Types held = ChainTypes(*figure);
                // Searches the whole list, because the chains behind the hold differ from case to
                // case.
                EXPECT_NE(std::find(held.begin(), held.end(), k.type), held.end()) << what;
            }
            RunTo(c.freeAt);
            EXPECT_EQ(ChainTypes(*figure), c.afterwards) << what;
            EXPECT_EQ(SwitchedOff(figure), off) << what;
            delete figure;
        }
    }
}

TEST_F(DeathChainTest, SavedChainsRoundTripAndRefuseOtherVersions) {
    // One figure per chain, each chain running.
    CGdFigure* stunned = IdleWarrior();
    stunned->GetJobManager().SetCriticalHitChain();
    CGdFigure* dying = IdleWarrior();
    dying->GetJobManager().AddDieChain();
    CGdFigure* frozen = IdleWarrior();
    frozen->GetJobManager().SetJobChain(std::make_unique<CGdJobChainFreeze>(*frozen, 30));
    CGdFigure* talking = IdleWarrior();
    talking->GetJobManager().SetJobChain(std::make_unique<CGdJobChainScriptTalk>(*talking, 0));

    const struct {
        CGdFigure* owner;
        const char* name;
        std::string own;  // the class's fields behind its version byte
        std::string fieldLines;  // empty: dumps and checksums as a plain chain
        // Versions outside those a class reads. The script talk lists 0 and 3, since its version 1
        // still loads, as the end of this test shows.
        std::vector<uint8_t> refused;
    } cases[] = {
        {stunned, "CGdJobChainCriticalHit", FmtBlobWriter().U32(515).Data(), "EndStep: 515\n", {1, 3}},
        {dying, "CGdJobChainDie", FmtBlobWriter().U32(0).Data(), "OwnerDeleted: 0\n", {0, 2}},
        {frozen, "CGdJobChainFreeze", FmtBlobWriter().U32(30).U32(530).Data(), "Duration: 30\nEndStep: 530\n",
         {0, 2}},
        {talking, "CGdJobChainScriptTalk", FmtBlobWriter().U32(0).Data(), "", {0, 3}},
    };
    for (const auto& c : cases) {
        const CGdJobChain& chain = *c.owner->GetJobManager().GetCurrentJobChain();
        const std::string bytes = SaveGame(chain);
        // The class's own fields close the record, so the version byte is found from the end: with
        // 4 bytes of fields it is the fifth byte from the back, with the freeze's 8 bytes the
        // ninth.
        const size_t versionAt = bytes.size() - c.own.size() - 1;
        ASSERT_GT(bytes.size(), c.own.size() + 1);
        EXPECT_EQ(bytes.substr(versionAt + 1), c.own) << c.name;
        const std::unique_ptr<CGdJobChain> loaded = Load(*c.owner, bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(SaveGame(*loaded), bytes) << c.name;
        EXPECT_EQ(Dump(*loaded), Dump(chain)) << c.name;

        CBaseMemoryStreamOutput feed, baseFeed;
        // Feeding a memory stream instead of a checksum makes the bytes visible that go into it.
        chain.Crc(feed);
        chain.CGdJobChain::Crc(baseFeed);
        CBaseStringTextOutput base;
        chain.CGdJobChain::DebugDump(base);
        CBaseChecksum32 crc;
        // The same feed into a real checksum gives the number the dump prints after "Crc: ".
        chain.Crc(crc);
        if (c.fieldLines.empty()) {
            // The script talk saves its flag but neither dumps it nor feeds it to the checksum.
            EXPECT_EQ(Bytes(feed), Bytes(baseFeed)) << c.name;
            EXPECT_EQ(Dump(chain), base.GetText()) << c.name;
        } else {
            // The class's fields follow the base directly, so the version byte does not enter the
            // checksum.
            EXPECT_EQ(Bytes(feed), Bytes(baseFeed) + c.own) << c.name;
            EXPECT_EQ(Dump(chain), std::string("# ") + c.name + " #\nCrc: " + std::to_string(crc.GetRegister()) +
                                       "\n" + base.GetText() + c.fieldLines + "# \\" + c.name + " #\n");
        }

        for (uint8_t version : c.refused) {
            std::string patched = bytes;
            patched[versionAt] = char(version);
            EXPECT_EQ(ErrorOf([&] { Load(*c.owner, patched); }),
                      std::string(c.name) + "::" + c.name + ": savefile: wrong version!")
                << int(version);
        }
    }

    // A script talk of version 1 has no flag and hides the weapon.
    std::string first = SaveGame(*talking->GetJobManager().GetCurrentJobChain());
    first.resize(first.size() - 4);
    // With the four flag bytes cut off, the version byte is the last one. The saved flag was 0, so
    // the 1 read below is the value that version 1 stands for.
    first.back() = char(1);
    const std::unique_ptr<CGdJobChain> old = Load(*talking, first);
    EXPECT_EQ(static_cast<CGdJobChainScriptTalk&>(*old).GetHideWeapon(), 1u);
}

// --- death summoning ---

namespace {
constexpr uint32_t kBigUnit = 300;  // size class 5: radius 4.0
// Has to match the ability id 600 in the parameters written by SetUp.
constexpr int32_t kSummoning = 600;

class DeathSummoningTest : public PathWorldFigureTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = FigureTables();
        FmtUnitBase big = FigureUnitBase(kBigUnit, 2);
        // Sets the size of the ring: 3.5 times the radius of 4.0 puts the summoned figures 14
        // units away.
        big.sizeClass = 5;
        for (FmtResChunk& chunk : tables) {
            if (chunk.id == 9006) chunk.entries.push_back(FmtBlob(big, FmtUnitRTSPart{}));
        }
        return tables;
    }
    void SetUp() override {
        PathWorldFigureTest::SetUp();
        // Ability 600 calls up four figures and 601 none. Both name the unit that Summoned() looks
        // for, and the file must exist before the parameters are loaded.
        Write("base/data/AbilityParameters.xml", R"(<?xml version="1.0"?>
<AbilityParameters><parameters><AbilityDeathSummoning>
 <DeathSummoningParameter abilityid="600" npc_unit_id="500" count="4"/>
 <DeathSummoningParameter abilityid="601" npc_unit_id="500" count="0"/>
</AbilityDeathSummoning></parameters></AbilityParameters>
)");
        Db().LoadAbilityParameters("./base/data/");
    }
    // Looks at ids 1 to 99 and returns the figures in order of id, which the ring check below
    // relies on.
    std::vector<CGdFigure*> Summoned() {
        std::vector<CGdFigure*> out;
        for (uint32_t id = 1; id < 100; ++id) {
            auto* figure = dynamic_cast<CGdFigure*>(Admin().GetEntity(id));
            if (figure && figure->GetUnitID().GetNumber() == kNpcUnit) out.push_back(figure);
        }
        return out;
    }
};
}  // namespace

TEST_F(DeathSummoningTest, ADyingFigureCallsUpARingAndSkipsPlacesWithoutRoom) {
    // At the west border the ring point at 180° lies 11 units off the map, beyond the 10-unit search.
    CGdFigure* dying = FigureAt(CMatVector2(3.0f, 22.4f), false, kBigUnit);
    // Team and level are given values that the summoned figures must take over.
    dying->SetOwner(0, 2);
    dying->SetLevel(7);
    CGdAbilityBase* ability = CGdAbilityFactory::GetInstance().Create(dying, kSummoning);
    ASSERT_NE(dynamic_cast<CGdAbilityDeathSummoning*>(ability), nullptr);
    EXPECT_TRUE(ability->IsDeathSummoning());
    // Drops what creating the figure has logged, so the log compared below starts with the hit.
    jobs.log.clear();

    CGdDamageList damage{{1, 1000.0f}};
    // The hit is deadly, and both the summoning and the start of the die chain happen inside this
    // call.
    EXPECT_EQ(dying->Hit(0, 1, damage), 0.0f);
    // The summons come first (each starts idle), then the death bookkeeping and the die chain.
    EXPECT_EQ(jobs.log, (DeathLines{"idle", "idle", "idle", "kill", "die"}));
    const std::vector<CGdFigure*> summoned = Summoned();
    const CMatVector2 ring[] = {{17.0f, 22.4f}, {3.0f, 36.4f}, {3.0f, 8.4f}};  // 0°, 90°, 270° at 3.5 × 4.0
    // Four were asked for and the place at 180° has no room, so three come; the missing one is not
    // put elsewhere.
    ASSERT_EQ(summoned.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const CMatVector3& at = summoned[i]->GetWorldPosition();
        const float d = std::hypot(at.x - ring[i].x, at.z - ring[i].y);
        // The search for a free place may shift a figure from its exact ring point, hence a
        // distance and not an equality.
        EXPECT_LE(d, 2.5f) << i;
        EXPECT_EQ(summoned[i]->GetTeam(), 2) << i;
        EXPECT_EQ(summoned[i]->GetTask(), uint32_t(CGdFigure::TASK_WARRIOR)) << i;
        EXPECT_EQ(summoned[i]->GetLevel(), 7) << i;
    }

    // A count of 0 calls up nobody.
    CGdFigure* other = FigureAt(CMatVector2(20.0f, 20.0f), false, kBigUnit);
    auto* none = static_cast<CGdAbilityDeathSummoning*>(CGdAbilityFactory::GetInstance().Create(other, 601));
    ASSERT_NE(none, nullptr);
    // Called directly, without a death. The total stays at 3, the ones from the first figure.
    none->Summon(*other);
    EXPECT_EQ(Summoned().size(), 3u);
}
