/*
 * Checks the path of profiling ticks: scopes read the clock and add samples to the profiler, which
 * sums them per section until a table's update moves them into per-section histories. Sections are
 * keyed by the address of the name, not its text, so the names here are static arrays that outlive
 * profiler and tables. The profiler is one shared instance, so it is destroyed around each test
 * and a consuming update empties it for other tables too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DbgProfileTable.h"
#include "DbgProfiler.h"
#include "OsClock.h"

namespace {

const char kDraw[] = "Draw";
const char kUpdate[] = "Update";

class DbgProfileTableTest : public testing::Test {
protected:
    void SetUp() override { CDbgProfiler::DestroyTheInstance(); }
    void TearDown() override { CDbgProfiler::DestroyTheInstance(); }
};

TEST_F(DbgProfileTableTest, ProfilerAccumulatesSectionsByNameAddress) {
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    EXPECT_GT(profiler.GetFrequency(), 0);
    static const char otherDraw[] = "Draw";  // same text, another address: another section
    profiler.AddSample(kDraw, 10);
    profiler.AddSample(kDraw, 5);
    profiler.AddSample(otherDraw, 1);
    ASSERT_EQ(profiler.GetSections().size(), 2u);
    EXPECT_EQ(profiler.GetSections().at(kDraw).calls, 2u);
    EXPECT_EQ(profiler.GetSections().at(kDraw).ticks, 15);
    profiler.Clear();
    EXPECT_TRUE(profiler.GetSections().empty());
}

TEST_F(DbgProfileTableTest, SamplesFillTheRingAndAbsentFramesPushZero) {
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    CDbgProfileTable table;
    profiler.AddSample(kDraw, 7);
    profiler.AddSample(kDraw, 3);
    profiler.AddSample(kUpdate, 4);
    table.Update(true);
    EXPECT_TRUE(profiler.GetSections().empty());  // consumed

    // Held across later updates, so the test relies on an entry staying in place once it is made.
    const CDbgProfileTable::SEntry& draw = table.GetEntries().at(kDraw);
    EXPECT_EQ(draw.active, 1u);
    EXPECT_EQ(draw.calls, 2u);
    EXPECT_EQ(draw.ticks, 10.0f);
    // The position moves on before the value is stored, so the first frame lands in slot 1, not
    // slot 0.
    EXPECT_EQ(draw.ringPosition, 1u);
    EXPECT_EQ(draw.ring[1], 10.0f);
    EXPECT_EQ(draw.ringSum, 10.0f);

    // Next frame: only Update has a sample; Draw keeps its entry and gets a zero.
    profiler.AddSample(kUpdate, 6);
    table.Update(true);
    EXPECT_EQ(draw.active, 0u);
    EXPECT_EQ(draw.calls, 0u);
    EXPECT_EQ(draw.ticks, 0.0f);
    EXPECT_EQ(draw.ringPosition, 2u);
    EXPECT_EQ(draw.ringSum, 10.0f);
    const CDbgProfileTable::SEntry& update = table.GetEntries().at(kUpdate);
    EXPECT_EQ(update.ringSum, 10.0f);
    EXPECT_EQ(update.ticks, 6.0f);

    // Twenty frames after its last sample every ring value of Draw is 0; the position wrapped.
    for (int frame = 0; frame < 19; ++frame) table.Update(true);
    // Draw's 10 was stored in slot 1 by the first update. Two updates plus 19 make 21, which wraps
    // to slot 1 in a ring of 20, so it is the last update that overwrites it.
    for (float value : draw.ring) EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(draw.ringSum, 0.0f);
    EXPECT_EQ(draw.ringPosition, 1u);
}

TEST_F(DbgProfileTableTest, TwoTablesSeeTheSameFrameWhenOnlyTheSecondConsumes) {
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    CDbgProfileTable first, second;
    profiler.AddSample(kDraw, 5);
    // Passing false leaves the samples in the profiler. The consuming update has to come last, or
    // the other table would see an empty frame.
    first.Update(false);
    EXPECT_EQ(profiler.GetSections().size(), 1u);
    second.Update(true);
    EXPECT_EQ(first.GetEntries().at(kDraw).ringSum, 5.0f);
    EXPECT_EQ(second.GetEntries().at(kDraw).ringSum, 5.0f);
    EXPECT_TRUE(profiler.GetSections().empty());
}

// Each read of the counter moves it on by the next step.
class DbgSteppingClock : public os::ClockSource {
public:
    // The previous source is declared last, so steps, now and read are initialised before the
    // clock is installed.
    DbgSteppingClock() : m_Previous(os::SetClockSource(this)) {}
    ~DbgSteppingClock() override { os::SetClockSource(m_Previous); }
    // With no steps the clock stands still, which also avoids a remainder by zero.
    int64_t GetTicks() override { return now += steps.empty() ? 0 : steps[read++ % steps.size()]; }
    int64_t GetFrequency() override { return 1000; }
    std::vector<int64_t> steps;
    int64_t now = 100;
    size_t read = 0;

private:
    os::ClockSource* m_Previous;
};

TEST_F(DbgProfileTableTest, AScopeRecordsOneCallWithTheTicksBetweenItsStartAndEnd) {
    DbgSteppingClock clock;
    // The scopes read 100, 140, 140 and 142: 40 ticks, then 2, giving 42.
    clock.steps = {0, 40, 0, 2};
    { CDbgProfileScope scope(kDraw); }
    { CDbgProfileScope scope(kDraw); }
    const CDbgProfiler::SSection& draw = CDbgProfiler::GetInstance().GetSections().at(kDraw);
    EXPECT_EQ(draw.calls, 2u);
    EXPECT_EQ(draw.ticks, 42);
}

TEST_F(DbgProfileTableTest, EntriesAreOrderedByNameAddress) {
    // Rows of one array have rising addresses while their texts do not rise, so sorting by text
    // would give another order.
    static const char names[3][4] = {"c", "a", "b"};
    CDbgProfiler& profiler = CDbgProfiler::GetInstance();
    for (const auto& name : names) profiler.AddSample(name, 1);
    CDbgProfileTable table;
    table.Update(true);
    std::vector<const char*> order;
    for (const auto& [name, entry] : table.GetEntries()) order.push_back(name);
    EXPECT_EQ(order, (std::vector<const char*>{names[0], names[1], names[2]}));
}

}  // namespace
