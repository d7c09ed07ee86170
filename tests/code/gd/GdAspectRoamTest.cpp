/*
 * Checks how a figure with the roam aspect wanders around its home position, and what the aspect
 * saves, loads, checksums and dumps. The walking test seeds the shared random generator, repeats
 * the expected draws on a second generator with the same seed and compares both the walk and the
 * generator's state afterwards. The number and order of draws is therefore part of what is tested.
 * The second test moves the figure away from its home to tell the two positions apart in the
 * records.
 */
#include <gtest/gtest.h>

#include <string>

#include "BaseChecksum32.h"
#include "BaseStreamTextOutput.h"
#include "GdAspectFactory.h"
#include "GdAspectRoam.h"
#include "GdFigureTestKit.h"
#include "GdMain.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GtRandom.h"

namespace {
// Makes the answer to the rectangle question settable, so that a target can be refused for that
// reason alone.
class RoamPaths : public RecordingPathManager {
public:
    bool IsSameRect(float, float, float, float) const override { return sameRect; }
    bool sameRect = true;
};
}  // namespace

// Home is the figure's position when the aspect is created, here 10 and 20, and targets are
// offsets from it.
TEST_F(FigureTest, RoamWalksIdleFiguresByItsDrawsAndKeepsBusyOnesStill) {
    CGdMain main(64, 64);
    RoamPaths roamPaths;
    IGdPathManager::Set(&roamPaths);
    CGdFigure* figure = NewFigure(kWorkerUnit);
    auto* roam = new CGdAspectRoam(*figure);
    EXPECT_EQ(roam->GetRoamPosition(), CMatVector2(10.0f, 20.0f));
    auto& manager = static_cast<RecordingJobManager&>(figure->GetJobManager());
    CGtRandom& random = CGdRandomGenerator::GetInstance().GetRandom();

    // Busy: no draw.
    manager.running = true;
    manager.current = {1, true, 7, 0};
    random.Seed(5);
    jobs.log.clear();
    EXPECT_EQ(roam->Trigger(CGdAspectRoam::kKey), 1);
    // The next value equals the first one of a fresh generator with seed 5, which proves that the
    // busy figure used up no random number.
    EXPECT_EQ(random.GetRandom1(), CGtRandom(5).GetRandom1());
    EXPECT_TRUE(jobs.log.empty());

    // Idle: one draw, two more when it passes 10; the walk starts for a usable target.
    manager.current = {1, true, 1, 0};
    int walks = 0;
    for (uint32_t seed = 0; seed < 300; ++seed) {
        CGtRandom expected(seed);
        FigureLog want;
        if (expected.Next(100) <= 10) {
            // A draw is turned into an offset in hundredths: 200 gives 3.00, so the target x is
            // 13.00, and 500 gives 0. X is drawn before y. When both offsets are 0 there is no
            // walk, but the two draws are still used up.
            const float dx = float(500 - int(expected.Next(1000))) * 0.01f;
            const float dy = float(500 - int(expected.Next(1000))) * 0.01f;
            if (dx != 0.0f || dy != 0.0f) {
                want.push_back("goto " + std::to_string(10.0f + dx) + " " + std::to_string(20.0f + dy));
            }
        }
        random.Seed(seed);
        jobs.log.clear();
        roam->Trigger(CGdAspectRoam::kKey);
        // Comparing the next value of both generators catches a missing or extra draw even when no
        // walk was due.
        EXPECT_EQ(random.GetRandom1(), expected.GetRandom1()) << seed;
        EXPECT_EQ(jobs.log, want) << seed;
        walks += int(!want.empty());
    }
    // Guards against a run in which no seed passed the first draw, where the comparisons above
    // would hold without a single walk.
    EXPECT_GT(walks, 0);

    // Another path rectangle or a cell too narrow for the figure drops the target.
    for (bool sameRect : {false, true}) {
        // Each pass spoils one condition only: first another rectangle with a cell value of 3,
        // then the same rectangle with a value of 0.
        roamPaths.sameRect = sameRect;
        roamPaths.llpValue = sameRect ? 0 : 3;
        for (uint32_t seed = 0; seed < 100; ++seed) {
            random.Seed(seed);
            jobs.log.clear();
            roam->Trigger(CGdAspectRoam::kKey);
            EXPECT_TRUE(jobs.log.empty());
        }
    }

    // The cell must fit the size class in use, which the path code lowers while a figure squeezes through.
    ASSERT_EQ(figure->GetRadiusType(), 2);
    roamPaths.sameRect = true;
    // A cell value of 1 is too small for radius type 2, so nothing walks. Once the current radius
    // type is lowered to 1, the same 100 seeds do produce walks, which also shows that the empty
    // logs above were not for lack of passing draws.
    roamPaths.llpValue = 1;
    auto walksOver100Seeds = [&] {
        int n = 0;
        for (uint32_t seed = 0; seed < 100; ++seed) {
            random.Seed(seed);
            jobs.log.clear();
            roam->Trigger(CGdAspectRoam::kKey);
            n += int(!jobs.log.empty());
        }
        return n;
    };
    EXPECT_EQ(walksOver100Seeds(), 0);
    figure->SetCurrentRadiusType(1);
    EXPECT_GT(walksOver100Seeds(), 0);
    // The global pointer goes back to the fixture's path manager because roamPaths is local to
    // this test.
    IGdPathManager::Set(&paths);
}

// The figure moves to 30 and 40 after the aspect took 10 and 20 as home. The map record must hold
// the new position, so a figure loaded from it roams there, while the save game keeps the old
// home.
TEST_F(FigureTest, RoamMapSaveAnchorsAtTheFigureAndSaveGameKeepsTheHome) {
    CGdFigure* figure = NewFigure(kWorkerUnit);
    auto* roam = new CGdAspectRoam(*figure);
    figure->SetPosition(CMatVector3(30.0f, 0.0f, 40.0f));

    CBaseMemoryStreamOutput map, save;
    roam->Save(map, 1, nullptr);
    roam->Save(save, 2, nullptr);
    EXPECT_EQ(BytesOf(map), FmtBlobWriter().U16(25).U8(1).F32(30.0f).F32(40.0f).Data());
    CBaseMemoryStreamOutput basePart;
    roam->CGdAspect::Save(basePart, 2, nullptr);
    EXPECT_EQ(BytesOf(save), BytesOf(basePart) + FmtBlobWriter().U8(1).F32(10.0f).F32(20.0f).Data());

    CGdFigure* other = NewFigure(kWorkerUnit);
    std::string bytes = BytesOf(map);
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    auto* loaded = static_cast<CGdAspectRoam*>(IGdAspectFactory::Get().CreateFromStream(*other, in, 1, nullptr));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetRoamPosition(), CMatVector2(30.0f, 40.0f));

    // The version byte comes first because the constructor is called directly; the type word is
    // the factory's to read.
    const std::string wrong = FmtBlobWriter().U8(2).Data();
    CBaseMemoryStreamInput wrongIn(wrong.data(), uint32_t(wrong.size()), false);
    EXPECT_EQ(ErrorOf([&] { CGdAspectRoam(*other, wrongIn, 1, nullptr); }), "CGdAspectRoam: map-file wrong version!");

    CBaseChecksum32 crc, expected;
    roam->Crc(crc);
    roam->CGdAspect::Crc(expected);
    expected << 10.0f << 20.0f;
    EXPECT_EQ(crc.GetRegister(), expected.GetRegister());
    CBaseStringTextOutput base, dump;
    roam->CGdAspect::DebugDump(base);
    roam->DebugDump(dump);
    // Both labels stand before both numbers in this text, so 10 is x and 20 is y.
    EXPECT_EQ(dump.GetText(), "# AspectRoam #\nCrc: " + std::to_string(crc.GetRegister()) + "\n" + base.GetText() +
                                  "RoamPosition X: Y:10,20\n# \\AspectRoam #\n");
}
