/*
 * The tests start jobs on a chain at step 500 and compare the events they schedule, mostly without
 * moving the clock. A step is 100 ms, so a job of 1000 ms ends at step 510. The event with key 1
 * is the end, while other keys stand for a strike, a cry or a tick on the way. RunTo moves the
 * clock and fires the events, and the chain then notes reason 1 for a job that ran out and 2 for
 * one that was stopped. The later tests save and reload jobs and compare their bytes, checksums
 * and dumps.
 */
#include <gtest/gtest.h>

#include "BaseStreamTextOutput.h"
#include "GdAspectCombat.h"
#include "GdAspectLoot.h"
#include "GdJobsAttack.h"
#include "GdJobsBasic.h"
#include "GdJobsCast.h"
#include "GdRandomGenerator.h"
#include "GdTestErrors.h"
#include "GdTimedJobTestKit.h"

namespace {
using Steps = std::vector<std::pair<uint32_t, uint32_t>>;
using TimedJobLines = std::vector<std::string>;

// The fixture's chain answers this from GetSpell, so a parameter stored under {40, 6} sets the
// length of a war cry, which takes no spell of its own.
constexpr uint32_t kCrySpell = 40;
// Reaches the rod job through the attack's rod spell and not through the chain, so its length is
// looked up under {41, 6}.
constexpr uint32_t kTimedRodSpell = 41;
}  // namespace

// Both ways divide milliseconds by 100 and cut towards zero: 1250 gives 12 and 99 gives 0. The
// float way also turns the sign, so 1499 becomes -14 and -200 becomes 2.
TEST(TimedJobLengthTest, IntegerAndFloatWaysTruncate) {
    EXPECT_EQ(CGdJobTimed::IntegerSteps(1250), 12u);
    EXPECT_EQ(CGdJobTimed::IntegerSteps(99), 0u);
    EXPECT_EQ(CGdJobTimed::IntegerSteps(400000), 4000u);
    // The last product lies just above −29 steps: double rounds the product to −29, a 64-bit mantissa keeps it
    // above and truncates to −28. No fight duration with the figures' time factors was found to give such a
    // product, so it is given directly.
    const struct {
        double ms;
        int32_t steps;
    } cases[] = {{1500, -15}, {1499, -14}, {99, 0},  {100, -1}, {1000 * 0.8f, -8}, {-200, 2},
                 {2899.9998622573976, -29}};
    for (const auto& c : cases) EXPECT_EQ(CGdJobTimed::FloatStepsNegated(c.ms), c.steps) << double(c.ms);
}

class TimedJobsTest : public TimedJobTest {
protected:
    // The base must come first: it sets the clock and the services that the figures and jobs
    // created afterwards rely on.
    void SetUp() override {
        TimedJobTest::SetUp();
        warrior = Warrior(10.0f, 10.0f, 1);
        foe = Warrior(11.0f, 10.0f, 2);
        chain = std::make_unique<NotingChain>(*warrior, kCrySpell);
    }
    // The chain goes first, so that a job it still holds is deleted while its owner, the clock and
    // the doubles exist. Idle and talk jobs change their owner when they are deleted.
    void TearDown() override {
        chain.reset();
        TimedJobTest::TearDown();
    }
    CGdFigure* warrior = nullptr;
    CGdFigure* foe = nullptr;
    std::unique_ptr<NotingChain> chain;
};

// The strike (key 3) falls halfway to the end (key 1). 1000 ms is 10 steps, so 505 and 510; with
// mixed attacks the length shrinks to 8 steps, so 504 and 508. 150 ms leaves one step, and both
// events land on 501. 50 ms cuts to 0 steps, is raised to one and gives both warnings.
TEST_F(TimedJobsTest, MeleeStrikesAtItsFractionAndGuardsShortLengths) {
    const std::string shortStrike =
        "[500] CGdJobHitTargetMelee::CGdJobHitTargetMelee: JobDuration less then 150ms!";
    const std::string noLength = "[500] CGdJobHitTargetMelee::CGdJobHitTargetMelee: JobDuration <= 0!";
    const struct {
        uint32_t fightDuration;
        uint32_t flags;
        Steps events;
        TimedJobLines warnings;
    } cases[] = {
        {1000, 0, {{505, 3}, {510, 1}}, {}},
        {1000, CGdFigure::FLAG_MIXED_ATTACKS, {{504, 3}, {508, 1}}, {}},
        {150, 0, {{501, 3}, {501, 1}}, {shortStrike}},
        {50, 0, {{501, 3}, {501, 1}}, {noLength, shortStrike}},
    };
    for (const auto& c : cases) {
        CDbgLogger::GetInstance().ClearConsole();
        // The warrior is shared by the cases, so without this the mixed-attacks flag of the second
        // case would shorten the later ones too.
        warrior->ClearFlags(CGdFigure::FLAG_MIXED_ATTACKS);
        warrior->AddFlags(c.flags);
        auto* job = chain->Run<CGdJobHitTargetMelee>(TargetOf(*foe), Attack(c.fightDuration), 5, 0u);
        EXPECT_EQ(Events(job), c.events) << c.fightDuration;
        EXPECT_EQ(job->GetStartStep(), 500u);
        EXPECT_EQ(GdWarnings(), c.warnings);
        chain->DeleteCurrentJob();
        EXPECT_TRUE(Events(job).empty());  // the job takes its events with it
    }
    // A one-step job strikes before it ends in the same step.
    auto* job = chain->Run<CGdJobHitTargetMelee>(TargetOf(*foe), Attack(150, {}), 5, 0u);
    EXPECT_FALSE(job->IsHitTriggerCalled());
    RunTo(501);
    // The chain has deleted the job by now, so the check reads the chain's notes and leaves `job`
    // alone. A single entry also shows that the end was reported once.
    EXPECT_EQ(chain->ends, (Ends{{501, 1}}));
}

// Both lengths come from spell parameter 6: 2000 ms is 20 steps, so both jobs end at 520. The cry
// (key 30) comes after 13 of them, the rod's strike (key 71) after 10.
TEST_F(TimedJobsTest, WarCryAndRodActInsideTheirSpellLengths) {
    records.parameters[{kCrySpell, 6}] = 2000.0f;
    records.parameters[{kTimedRodSpell, 6}] = 2000.0f;
    auto* cry = chain->Run<CGdJobWarCry>();
    EXPECT_EQ(Events(cry), (Steps{{513, 30}, {520, 1}}));
    chain->DeleteCurrentJob();

    // The fight duration of 0 does not matter to the rod, which takes its length from the spell
    // set on the attack.
    CGtAttack rod = Attack(0);
    rod.SetRodSpell(kTimedRodSpell);
    auto* job = chain->Run<CGdJobRod>(TargetOf(*foe), rod);
    EXPECT_EQ(Events(job), (Steps{{510, 71}, {520, 1}}));
    chain->DeleteCurrentJob();

    // Without a cast time both take one step and strike in it, with both warnings.
    rod.SetRodSpell(0);
    chain->Run<CGdJobRod>(TargetOf(*foe), rod);
    // The console was not cleared within this test, so the exact list also shows that the cry and
    // the first rod, with their 20 steps, warned of nothing.
    EXPECT_EQ(GdWarnings(), (TimedJobLines{"[500] CGdJobRod::CGdJobRod: JobDuration <= 0!",
                                           "[500] CGdJobRod::CGdJobRod: JobDuration less then 150ms!"}));
}

// The cast's 1499 ms are cut to 14 steps, not rounded to 15. The special ability finds no stored
// length and is raised to one step.
TEST_F(TimedJobsTest, FloatLengthsOfCastsAndRangedHalves) {
    records.parameters[{33, 6}] = 1499.0f;
    data.durations[CGdJob::JOB_HIT_TARGET_RANGED2] = 1000;
    EXPECT_EQ(chain->Run<CGdJobCast>(TargetOf(*foe), 33u)->GetEndStep(), 514u);
    chain->DeleteCurrentJob();
    EXPECT_EQ(chain->Run<CGdJobSpecialAbilityCast>(TargetOf(*foe), 0u)->GetEndStep(), 501u);
    chain->DeleteCurrentJob();
    EXPECT_EQ(records.asked.back().power, 1.0f);  // read at level 1
    EXPECT_EQ(chain->Run<CGdJobHitTargetRanged2>(TargetOf(*foe))->GetEndStep(), 510u);
    chain->DeleteCurrentJob();
    // The first half of a ranged attack gets what the second half leaves over: 2500 - 1000 = 1500
    // ms, so 15 steps.
    EXPECT_EQ(chain->Run<CGdJobHitTargetRanged1>(TargetOf(*foe), Attack(2500))->GetEndStep(), 515u);
    chain->DeleteCurrentJob();
    // Drops whatever the jobs above may have logged, so that only the warning of the next job is
    // compared.
    CDbgLogger::GetInstance().ClearConsole();
    // A fight shorter than the second half leaves 800 - 1000 = -200 ms. The negative length is
    // raised to one step, so the end still lies after the current step, and it is reported.
    EXPECT_EQ(chain->Run<CGdJobHitTargetRanged1>(TargetOf(*foe), Attack(800))->GetEndStep(), 501u);
    EXPECT_EQ(GdWarnings(),
              (TimedJobLines{"[500] CGdJobHitTargetRanged1::CGdJobHitTargetRanged1: JobDuration <= 0!"}));
}

// The integer way cuts 1250 ms to 12 steps and 99 ms to 0. An end on the current step is ruled
// out, so 0 becomes 1 and the job ends at 501.
TEST_F(TimedJobsTest, IntegerLengthsNeverEndOnTheCurrentStep) {
    data.durations[CGdJob::JOB_CAST_RESOLVE] = 1250;
    EXPECT_EQ(chain->Run<CGdJobCastResolve>(TargetOf(*foe), 33u)->GetEndStep(), 512u);
    chain->DeleteCurrentJob();
    data.durations[CGdJob::JOB_CAST_RESOLVE] = 99;
    auto* resolve = chain->Run<CGdJobCastResolve>(TargetOf(*foe), 33u);
    EXPECT_EQ(Events(resolve), (Steps{{501, 1}}));
    RunTo(501);
    // Unlisted durations: build, die, pause and evisceration still end one step later.
    chain->ends.clear();
    // Each job starts on the step where the one before it ended. The four ends on consecutive
    // steps therefore show a length of one step for each class.
    chain->Run<CGdJobBuild>();
    RunTo(502);
    chain->Run<CGdJobDie>();
    RunTo(503);
    chain->Run<CGdJobPauseWork>();
    RunTo(504);
    chain->Run<CGdJobEvisceration>(CGdTarget());
    RunTo(505);
    EXPECT_EQ(chain->ends, (Ends{{502, 1}, {503, 1}, {504, 1}, {505, 1}}));
}

// The full length is 3000 ms, or 30 steps. Flags 0x21 cut it to 10 steps for a pet but leave a
// hero at 30, so the task decides along with the flags. With task 4, flag 0x01 alone gives 5 steps
// and no flag gives the full 30.
TEST_F(TimedJobsTest, DeathLengthFollowsFlagsAndTask) {
    data.durations[CGdJob::JOB_DIE] = 3000;
    const struct {
        uint32_t flags;
        uint32_t task;
        uint32_t end;
    } cases[] = {{0x21, CGdFigure::TASK_PET, 510}, {0x21, CGdFigure::TASK_HERO, 530}, {0x01, 4, 505}, {0, 4, 530}};
    for (const auto& c : cases) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, 0, c.task, 1);
        figure->AddFlags(c.flags);
        // The length depends on the figure that owns the chain, so each case needs a chain of its
        // own and cannot use the fixture's.
        NotingChain dying(*figure);
        EXPECT_EQ(dying.Run<CGdJobDie>()->GetEndStep(), c.end) << c.flags << " " << c.task;
        // A dying figure cannot be interrupted, whichever length was chosen.
        EXPECT_FALSE(dying.GetCurrentJob()->IsInterruptible());
    }
}

// The time spent dying is taken off the lifetime. Dying takes 30 steps here, so an avatar waits
// 3600 - 30 = 3570 steps in game mode 1 and 1800 - 30 = 1770 in mode 2.
TEST_F(TimedJobsTest, CorpseRotWaitsWhatIsLeftOfTheLifetime) {
    data.durations[CGdJob::JOB_DIE] = 3000;
    data.durations[CGdJob::JOB_CORPSE_ROT] = 600000;
    CGdFigure* avatar = NewFigure(kWarriorUnit, 2, 0, CGdFigure::TASK_AVATAR, 1);
    CGdRandomGenerator::GetInstance().SetGameMode(1);
    EXPECT_EQ(CGdJobCorpseRot::RotDelay(*avatar), 3570u);
    CGdRandomGenerator::GetInstance().SetGameMode(2);
    EXPECT_EQ(CGdJobCorpseRot::RotDelay(*avatar), 1770u);
    EXPECT_EQ(CGdJobCorpseRot::RotDelay(*warrior), 6000u - 30u);  // other tasks: the rot duration
    // Dying now takes 4000 steps, longer than the 1800 of game mode 2. The difference would be
    // negative, so the delay is held at its minimum of 1.
    data.durations[CGdJob::JOB_DIE] = 400000;
    EXPECT_EQ(CGdJobCorpseRot::RotDelay(*avatar), 1u);

    NotingChain rot(*avatar);
    EXPECT_EQ(Events(rot.Run<CGdJobCorpseRot>()), (Steps{{501, 1}}));
    rot.DeleteCurrentJob();
    // With this flag on the owner the job schedules no end at all, whatever the delay would have
    // been.
    avatar->AddFlags(0x10000);
    EXPECT_TRUE(Events(rot.Run<CGdJobCorpseRot>()).empty());  // stays until its chain ends
}

// 2500 ms puts the first tick (key 2) 25 steps after the start, at 525, and later ticks follow 12
// steps apart. Each adds 10 to the work value, so it stands at 20 after the tick at 537. The tenth
// tick falls on 525 + 9 * 12 = 633 and ends the job.
TEST_F(TimedJobsTest, CollectTicksTenTimesAndStopsAtOnce) {
    data.durations[CGdJob::JOB_COLLECT_RESOURCE] = 2500;
    auto* job = chain->Run<CGdJobCollectResource>(TargetOf(*foe), uint8_t(4));
    EXPECT_EQ(Events(job), (Steps{{525, 2}}));
    RunTo(537);
    EXPECT_EQ(job->GetWorkValue(), 20u);
    EXPECT_EQ(Events(job), (Steps{{549, 2}}));
    RunTo(632);
    EXPECT_TRUE(chain->ends.empty());
    RunTo(633);
    EXPECT_EQ(chain->ends, (Ends{{633, 1}}));

    job = chain->Run<CGdJobCollectResource>(TargetOf(*foe), uint8_t(4));
    // The new job started at 633, so its ticks fall on 658, 670 and 682. Three ticks make a work
    // value of 30.
    RunTo(633 + 25 + 24);
    EXPECT_EQ(job->GetWorkValue(), 30u);
    // The request ends the job within the call, without waiting for the next tick, and the chain
    // notes reason 2. `job` is gone after this line.
    job->RequestStop();
    EXPECT_EQ(chain->ends.back(), (std::pair<uint32_t, int>{682, 2}));
    EXPECT_EQ(chain->GetCurrentJob(), nullptr);
}

// The three columns are independent. Die, rot, critical hit and freeze are not interruptible and
// yet end when RequestStop is called, so a caller who cares has to ask IsInterruptible first. The
// second ranged half, resolve and special ability are interruptible but do not end on request.
TEST_F(TimedJobsTest, StopsAndQueriesOfEveryClass) {
    records.parameters[{kCrySpell, 6}] = 1000.0f;
    data.durations = {{CGdJob::JOB_BUILD, 1000},          {CGdJob::JOB_DIE, 1000},
                      {CGdJob::JOB_CAST_RESOLVE, 1000},   {CGdJob::JOB_PAUSE_WORK, 1000},
                      {CGdJob::JOB_EVISCERATION, 1000},   {CGdJob::JOB_HIT_TARGET_RANGED2, 1000},
                      {CGdJob::JOB_COLLECT_RESOURCE, 1000}};
    const CGdTarget target = TargetOf(*foe);
    const struct {
        const char* name;
        // Creation is deferred, because the chain holds one current job. Each job is made when its
        // turn comes and is gone before the next one is made.
        std::function<CGdJob*()> make;
        // True when RequestStop ends the job at once with reason 2; false when the job stays on
        // and only Stop ends it.
        bool softEnds;
        bool interruptible;
        bool cancelable;
    } cases[] = {
        {"idle", [&] { return chain->Run<CGdJobIdle>(); }, true, true, true},
        {"collect", [&] { return chain->Run<CGdJobCollectResource>(target, uint8_t(1)); }, true, true, true},
        {"build", [&] { return chain->Run<CGdJobBuild>(); }, true, true, true},
        {"melee", [&] { return chain->Run<CGdJobHitTargetMelee>(target, Attack(1000), 5, 0u); }, true, true, true},
        {"ranged1", [&] { return chain->Run<CGdJobHitTargetRanged1>(target, Attack(2000)); }, true, true, true},
        {"ranged2", [&] { return chain->Run<CGdJobHitTargetRanged2>(target); }, false, true, false},
        {"cast", [&] { return chain->Run<CGdJobCast>(target, 33u); }, true, true, true},
        {"resolve", [&] { return chain->Run<CGdJobCastResolve>(target, 33u); }, false, true, false},
        {"die", [&] { return chain->Run<CGdJobDie>(); }, true, false, false},
        {"rot", [&] { return chain->Run<CGdJobCorpseRot>(); }, true, false, false},
        {"rod", [&] { return chain->Run<CGdJobRod>(target, Attack(0)); }, true, true, true},
        {"talk", [&] { return chain->Run<CGdJobTalk>(7u, 1u); }, true, true, false},
        {"cry", [&] { return chain->Run<CGdJobWarCry>(); }, false, true, true},
        {"critical", [&] { return chain->Run<CGdJobCriticalHit>(520u); }, true, false, false},
        {"freeze", [&] { return chain->Run<CGdJobFreeze>(520u); }, true, false, false},
        {"pause", [&] { return chain->Run<CGdJobPauseWork>(); }, true, true, true},
        {"eviscerate", [&] { return chain->Run<CGdJobEvisceration>(target); }, false, false, false},
        {"special", [&] { return chain->Run<CGdJobSpecialAbilityCast>(target, 0u); }, false, true, false},
        {"instant", [&] { return chain->Run<CGdJobInstantCast>(); }, false, true, true},
    };
    for (const auto& c : cases) {
        CGdJob* job = c.make();
        EXPECT_EQ(job->IsInterruptible(), c.interruptible) << c.name;
        EXPECT_EQ(job->IsCancelable(), c.cancelable) << c.name;
        chain->ends.clear();
        job->RequestStop();
        EXPECT_EQ(chain->ends, c.softEnds ? (Ends{{500, 2}}) : Ends{}) << c.name;
        if (!c.softEnds) {
            // A job that does not end on request must still have an event pending, or nothing
            // would bring it to its end later.
            EXPECT_FALSE(Events(job).empty()) << c.name << " keeps its end";
            job->Stop();
            EXPECT_EQ(chain->ends, (Ends{{500, 2}})) << c.name;
        }
        // Whichever way the job was stopped, the chain must be empty again before the next case
        // starts.
        EXPECT_EQ(chain->GetCurrentJob(), nullptr) << c.name;
    }
}

// Once the strike at 505 has fallen, the melee job is no longer interruptible and RequestStop has
// no effect. It runs on to 510 and ends with reason 1, as if nobody had asked.
TEST_F(TimedJobsTest, StruckJobsRunOnToTheirEnd) {
    records.parameters[{kCrySpell, 6}] = 1000.0f;
    auto* melee = chain->Run<CGdJobHitTargetMelee>(TargetOf(*foe), Attack(1000, {}), 5, 0u);
    RunTo(505);
    EXPECT_TRUE(melee->IsHitTriggerCalled());
    EXPECT_FALSE(melee->IsInterruptible());
    melee->RequestStop();
    EXPECT_TRUE(chain->ends.empty());
    RunTo(510);
    EXPECT_EQ(chain->ends, (Ends{{510, 1}}));

    // A war cry asked to stop before it cries drops the cry and still ends with reason 1.
    auto* cry = chain->Run<CGdJobWarCry>();
    cry->RequestStop();
    // The clock stands at 510, so the 10-step cry ends at 520. Only the end event is left; the one
    // with key 30 is gone.
    EXPECT_EQ(Events(cry), (Steps{{520, 1}}));
    RunTo(520);
    EXPECT_EQ(chain->ends.back(), (std::pair<uint32_t, int>{520, 1}));
}

// An end step in the past (400) or on the current step (500) is moved to 501, so the end event can
// still fire. A later one such as 530 is taken as given.
TEST_F(TimedJobsTest, GivenEndStepsAreKeptAfterNow) {
    for (uint32_t given : {400u, 500u}) {
        EXPECT_EQ(Events(chain->Run<CGdJobCriticalHit>(given)), (Steps{{501, 1}})) << given;
        chain->DeleteCurrentJob();
        auto* freeze = chain->Run<CGdJobFreeze>(given);
        EXPECT_EQ(Events(freeze), (Steps{{501, 1}})) << given;
        // The freeze job keeps no start step and answers 0, unlike the critical hit, which notes
        // 500.
        EXPECT_EQ(freeze->GetStartStep(), 0u);
        chain->DeleteCurrentJob();
    }
    EXPECT_EQ(chain->Run<CGdJobCriticalHit>(530u)->GetEndStep(), 530u);
    EXPECT_EQ(chain->GetCurrentJob()->GetStartStep(), 500u);
}

TEST_F(TimedJobsTest, IdleTalkAndPauseChangeTheirOwner) {
    // The idle job sets flag 0x1000 on its owner while it exists and takes it back when it is
    // deleted. It lasts 10 steps although no duration is listed for it.
    chain->Run<CGdJobIdle>();
    EXPECT_NE(warrior->GetFigureFlags() & 0x1000u, 0u);
    EXPECT_EQ(Events(chain->GetCurrentJob()), (Steps{{510, 1}}));
    chain->DeleteCurrentJob();
    EXPECT_EQ(warrior->GetFigureFlags() & 0x1000u, 0u);

    CGdAspectCombat& combat = Combat(warrior);
    const uint32_t offs = combat.GetSwitchOffCount();
    // Starting to talk raises the combat aspect's switch-off count by one, and deleting the job
    // lowers it again. The job schedules no event, so it lasts until something stops it.
    chain->Run<CGdJobTalk>(7u, 1u);
    EXPECT_EQ(combat.GetSwitchOffCount(), offs + 1);
    EXPECT_TRUE(Events(chain->GetCurrentJob()).empty());
    chain->DeleteCurrentJob();
    EXPECT_EQ(combat.GetSwitchOffCount(), offs);
    // A talk job read from a save game finds combat already off: only its end switches it back on.
    chain->Run<CGdJobTalk>(7u, 1u);
    CBaseMemoryStreamOutput saved;
    chain->GetCurrentJob()->Save(saved, 2, nullptr);
    const std::string bytes = Bytes(saved);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    std::unique_ptr<CGdJob> loaded = CGdJob::CreateFromStream(*chain, in, 2, nullptr);
    // Two talk jobs exist at this point, but reading the second from the stream has not raised the
    // count again.
    EXPECT_EQ(combat.GetSwitchOffCount(), offs + 1);
    chain->DeleteCurrentJob();
    chain->SetCurrentJob(std::move(loaded));
    EXPECT_EQ(combat.GetSwitchOffCount(), offs);
    chain->DeleteCurrentJob();
    // One start raised the count and two deletions lowered it, which leaves it one below the value
    // at the beginning. A loaded job thus gives back a switch-off that it counts on having been
    // restored with the owner.
    EXPECT_EQ(combat.GetSwitchOffCount(), offs - 1);

    warrior->SetWalkSpeed(3.0f, false);
    warrior->SetWalkSpeed(3.0f, false);
    // The pause sets both the current walk speed and that of the last step to 0 as soon as it is
    // created; no step runs before the checks.
    chain->Run<CGdJobPauseWork>();
    EXPECT_EQ(warrior->GetWalkSpeedCurrent(), 0.0f);
    EXPECT_EQ(warrior->GetWalkSpeedLastStep(), 0.0f);
}

// With the same 1000 ms the warrior's job takes 10 steps, while the job of a kDemonicUnit figure
// takes 50 and ends at 550. Only the latter plays an effect, once, when the job starts.
TEST_F(TimedJobsTest, DemonicBuilderWorksFiveTimesFasterWithItsEffect) {
    data.durations[CGdJob::JOB_BUILD] = 1000;
    EXPECT_EQ(chain->Run<CGdJobBuild>()->GetEndStep(), 510u);
    EXPECT_TRUE(visuals.log.empty());
    chain->DeleteCurrentJob();

    CGdFigure* slave = NewFigure(CGdJobBuild::kDemonicUnit, 2, 0, 1, 1);
    NotingChain building(*slave);
    EXPECT_EQ(building.Run<CGdJobBuild>()->GetEndStep(), 550u);
    // The logged 0 is the ID of the effect's second reference: the effect starts at the builder
    // and names no target entity.
    EXPECT_EQ(visuals.log, (TimedJobLines{std::to_string(slave->GetID()) +
                                          " 0 base/gfx/effects/Effect_Demonic_Slave.xml"}));
}

// --- save games, checksums, dumps ---

namespace {
// The arguments 2 and nullptr are the same ones that the tests hand to CreateFromStream, so
// writing and reading agree on the format.
std::string SaveGame(const CGdJob& job) {
    CBaseMemoryStreamOutput out;
    job.Save(out, 2, nullptr);
    return Bytes(out);
}
}  // namespace

// Each job is saved, deleted, read back and saved again. Equal bytes show that reading loses no
// saved field, and equal checksums that the restored state counts the same.
TEST_F(TimedJobsTest, EveryRecordRoundTripsByteForByte) {
    records.parameters[{kCrySpell, 6}] = 1000.0f;
    data.durations = {{CGdJob::JOB_BUILD, 1000}, {CGdJob::JOB_COLLECT_RESOURCE, 1000}};
    const CGdTarget target = TargetOf(*foe);
    CGtAttack attack = Attack(1000, {{1, 10.0f, 14.0f}, {3, 2.0f, 4.0f}});
    attack.SetRodSpell(kTimedRodSpell);
    struct SCase {
        std::function<CGdJob*()> make;
        uint8_t version;
    };
    const SCase cases[] = {
        {[&] { return chain->Run<CGdJobIdle>(); }, 1},
        {[&] { return chain->Run<CGdJobCollectResource>(target, uint8_t(5)); }, 1},
        {[&] { return chain->Run<CGdJobBuild>(); }, 1},
        {[&] {
             auto* job = chain->Run<CGdJobHitTargetMelee>(target, attack, 28, 1u);
             // A value other than 0 is needed here, since a field lost in the round trip would
             // otherwise look the same as one that was kept.
             job->SetCancelSpellToo(77);
             return job;
         },
         4},
        {[&] { return chain->Run<CGdJobHitTargetRanged1>(target, attack); }, 1},
        {[&] { return chain->Run<CGdJobHitTargetRanged2>(target); }, 2},
        {[&] { return chain->Run<CGdJobCast>(target, 33u); }, 1},
        {[&] { return chain->Run<CGdJobCastResolve>(target, 34u); }, 1},
        {[&] { return chain->Run<CGdJobDie>(); }, 1},
        {[&] { return chain->Run<CGdJobCorpseRot>(); }, 1},
        {[&] { return chain->Run<CGdJobRod>(target, attack); }, 1},
        {[&] { return chain->Run<CGdJobTalk>(9u, 0u); }, 2},
        {[&] { return chain->Run<CGdJobWarCry>(); }, 1},
        {[&] { return chain->Run<CGdJobCriticalHit>(540u); }, 1},
        {[&] { return chain->Run<CGdJobFreeze>(540u); }, 1},
        {[&] { return chain->Run<CGdJobPauseWork>(); }, 1},
        {[&] { return chain->Run<CGdJobEvisceration>(target); }, 1},
        {[&] { return chain->Run<CGdJobSpecialAbilityCast>(target, 0u); }, 1},
        {[&] { return chain->Run<CGdJobInstantCast>(); }, 1},
    };
    std::string demonic;
    for (const SCase& c : cases) {
        CGdJob* job = c.make();
        const int32_t type = job->GetType();
        const std::string bytes = SaveGame(*job);
        const uint32_t crc = CrcOf(*job);
        // Type, base version 1, the events record (version 1, u16 count, 5 bytes each), the class's version.
        ASSERT_GT(bytes.size(), 5u);
        // The count is stored low byte first. The casts to uint8_t keep a byte of 0x80 or more
        // from turning negative. With one event the class's version sits at index 5 + 1 * 5 = 10,
        // with two at 15.
        const size_t events = uint8_t(bytes[3]) | (uint8_t(bytes[4]) << 8);
        ASSERT_GT(bytes.size(), 5 + events * 5);
        EXPECT_EQ(uint8_t(bytes[5 + events * 5]), c.version) << type;
        if (type == CGdJob::JOB_BUILD) demonic = bytes;
        // The first job and its events are gone before the bytes are read, so the second save can
        // only draw on what the stream restored.
        chain->DeleteCurrentJob();

        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        chain->SetCurrentJob(CGdJob::CreateFromStream(*chain, in, 2, nullptr));
        // The reader must stop exactly at the end of its record, since in a save game the next
        // record follows directly. If the stream cannot tell what is left, value_or(1) makes the
        // check fail.
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u) << type;
        ASSERT_NE(chain->GetCurrentJob(), nullptr);
        EXPECT_EQ(SaveGame(*chain->GetCurrentJob()), bytes) << type;
        EXPECT_EQ(CrcOf(*chain->GetCurrentJob()), crc) << type;
        chain->DeleteCurrentJob();
    }
    // The class that exists only in save games reads the build job's form under its own type.
    demonic[0] = char(CGdJob::JOB_BUILD_DEMONIC);
    // Byte 0 selects the class that CreateFromStream builds. With that byte changed and the rest
    // kept, the other class must read the same layout and write back its own type.
    CBaseMemoryStreamInput in(demonic.data(), uint32_t(demonic.size()), false);
    chain->SetCurrentJob(CGdJob::CreateFromStream(*chain, in, 2, nullptr));
    EXPECT_EQ(SaveGame(*chain->GetCurrentJob()), demonic);
    EXPECT_EQ(chain->GetCurrentJob()->GetEndStep(), 510u);
}

TEST_F(TimedJobsTest, OlderAndUnknownVersions) {
    // Deletes the previous job, reads a new one and requires the bytes to be used up. The chain
    // owns the result, so a returned pointer is good only until the next call.
    auto load = [&](const std::string& bytes) {
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        chain->DeleteCurrentJob();
        chain->SetCurrentJob(CGdJob::CreateFromStream(*chain, in, 2, nullptr));
        EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
        return chain->GetCurrentJob();
    };
    // Type, base version 1, an empty events record, then the class's part.
    auto head = [](uint8_t type) { return FmtBlobWriter().U8(type).U8(1).U8(1).U16(0); };
    // A version 1 talk record holds nothing but the target. The hide-weapon value is missing and
    // must come out as 1, not 0.
    auto* talk = static_cast<CGdJobTalk*>(load(head(13).U8(1).U32(9).Data()));
    EXPECT_EQ(talk->GetTarget(), 9u);
    EXPECT_EQ(talk->GetHideWeapon(), 1u);

    CBaseMemoryStreamOutput attack;
    Attack(1000).Save(attack);
    const std::string melee3 = head(5).U8(3).U32(1).Data() + std::string(20, '\0') + Bytes(attack) +
                               FmtBlobWriter().U32(500).U32(510).U32(0).Data();
    auto* melee = static_cast<CGdJobHitTargetMelee*>(load(melee3));
    // A version 3 record, one below the version written now, must still load and leaves the
    // cancel-spell value at 0.
    EXPECT_EQ(melee->GetCancelSpellToo(), 0u);
    EXPECT_TRUE(melee->IsHitTriggerCalled());
    EXPECT_EQ(load(head(1).U8(7).Data())->GetType(), 1);  // the idle job ignores its version

    // The first two columns are the type byte and a class version that its reader must refuse.
    // Types 5 and 28 share one class and so one message prefix.
    const struct {
        uint8_t type;
        uint8_t version;
        const char* error;
    } cases[] = {
        {13, 3, "CGdJobTalk::CGdJobTalk: savefile: wrong version!"},
        {29, 2, "CGdJobSpecialAbilityCast::CGdJobSpecialAbilityCast: savefile: wrong version!"},
        {23, 2, "CGdJobEvisceration::CGdJobEvisceration: savefile: wrong version!"},
        {5, 5, "CGdJobHitTargetMelee::CGdJobHitTargetMelee: savefile: wrong version!"},
        {28, 1, "CGdJobHitTargetMelee::CGdJobHitTargetMelee: savefile: wrong version!"},
        {6, 2, "CGdJobHitTargetRanged1::CGdJobHitTargetRanged1: savefile: wrong version!"},
        {30, 0, "CGdJobInstantCast::CGdJobInstantCast: savefile: wrong version!"},
        {8, 2, "CGdJobCast::CGdJobCast: savefile: wrong version!"},
        {14, 2, "CGdJobWarCry::CGdJobWarCry: savefile: wrong version!"},
        {7, 1, "CGdJobHitTargetRanged2::CGdJobHitTargetRanged2: savefile: wrong version!"},
        {9, 2, "CGdJobCastResolve::CGdJobCastResolve: savefile: wrong version!"},
        {4, 2, "CGdJobBuild::CGdJobBuild: savefile: wrong version!"},
        {10, 2, "CGdJobDie::CGdJobDie: savefile: wrong version!"},
        {11, 2, "CGdJobCorpseRot::CGdJobCorpseRot: savefile: wrong version!"},
        {3, 2, "CGdJobCollectResource::CGdJobCollectResource: save file: wrong version!"},
        {31, 2, "CGdJobBuildDemonic::CGdJobBuildDemonic: savefile: wrong version!"},
        {12, 2, "CGdJobRod::CGdJobRod: savefile: wrong version!"},
        // These read nothing more on another version, which put the rest of the save game out of step.
        {15, 2, "CGdJobCriticalHit::CGdJobCriticalHit: savefile: wrong version!"},
        {17, 0, "CGdJobPauseWork::CGdJobPauseWork: savefile: wrong version!"},
        {16, 2, "CGdJobFreeze::CGdJobFreeze: savefile: wrong version!"},
    };
    for (const auto& c : cases) {
        // The zero bytes give a reader that wrongly accepts the version something to read, so
        // running out of data is not mistaken for the version check.
        const std::string bytes = head(c.type).U8(c.version).Data() + std::string(64, '\0');
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        // ErrorOf gives an empty string when nothing is thrown, so a reader that accepts the
        // version fails here just like one with another message.
        EXPECT_EQ(ErrorOf([&] { CGdJob::CreateFromStream(*chain, in, 2, nullptr); }), c.error);
    }
}

// The melee job feeds the same bytes as type 5 and as type 28, so the checksum does not tell the
// two types apart.
TEST_F(TimedJobsTest, ChecksumsAndDumps) {
    const CGdTarget target = TargetOf(*foe);
    auto* melee5 = chain->Run<CGdJobHitTargetMelee>(target, Attack(1000), 5, 0u);
    const std::string feed5 = CrcFeed(*melee5);
    chain->DeleteCurrentJob();
    auto* melee28 = chain->Run<CGdJobHitTargetMelee>(target, Attack(1000), 28, 0u);
    EXPECT_EQ(CrcFeed(*melee28), feed5);
    chain->DeleteCurrentJob();

    // Classes that feed the job's own checksum begin with their type id; the war cry feeds its span only.
    EXPECT_EQ(CrcFeed(*chain->Run<CGdJobCriticalHit>(530u)), FmtBlobWriter().U32(15).U32(500).U32(530).Data());
    chain->DeleteCurrentJob();
    // The feed holds the type and the target only; the hide-weapon value of 1 does not reach the
    // checksum.
    EXPECT_EQ(CrcFeed(*chain->Run<CGdJobTalk>(9u, 1u)), FmtBlobWriter().U32(13).U32(9).Data());
    chain->DeleteCurrentJob();
    // No length is stored for the chain's spell here, so the cry takes the minimum of one step and
    // its span is 500 to 501.
    EXPECT_EQ(CrcFeed(*chain->Run<CGdJobWarCry>()), FmtBlobWriter().U32(500).U32(501).Data());
    chain->DeleteCurrentJob();
    data.durations[CGdJob::JOB_COLLECT_RESOURCE] = 1000;
    auto* collect = chain->Run<CGdJobCollectResource>(target, uint8_t(6));
    CBaseMemoryStreamOutput targetFeed;
    target.Crc(targetFeed);
    // The resource is passed as a uint8_t but enters the feed as a 32-bit value, after the
    // target's own bytes.
    EXPECT_EQ(CrcFeed(*collect),
              FmtBlobWriter().U32(3).U32(0).Data() + Bytes(targetFeed) + FmtBlobWriter().U32(0).U32(6).Data());

    CBaseStringTextOutput text;
    collect->DebugDump(text);
    CBaseStringTextOutput targetText;
    target.DebugDump(targetText);
    CBaseStringTextOutput jobText;
    // The qualified call bypasses the override and gives the base part alone, so the expected text
    // has to spell out only the lines that the collect job adds.
    collect->CGdJob::DebugDump(jobText);
    EXPECT_EQ(text.GetText(), "# CGdJobCollectResource #\nCrc: " + std::to_string(CrcOf(*collect)) + "\n" +
                                  jobText.GetText() + "WorkValue: 0\n" + targetText.GetText() +
                                  "Cancelled: 0\nReource: 6\n# \\CGdJobCollectResource #\n");
    chain->DeleteCurrentJob();
    CBaseStringTextOutput freezeText;
    chain->Run<CGdJobFreeze>(530u)->DebugDump(freezeText);
    // Only the tail is compared: the end step must be the last line before the closing marker.
    EXPECT_NE(freezeText.GetText().find("EndStep: 530\n# \\CGdJobFreeze #\n"), std::string::npos);
}
