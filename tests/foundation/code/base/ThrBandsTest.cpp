#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestAllocationFaults.h"
#include "ThrBands.h"

namespace {

struct SBandFailure : std::runtime_error {
    explicit SBandFailure(std::uint32_t band) : std::runtime_error("band " + std::to_string(band)) {}
};

// Per band: how often it ran and whether it was still running when ThrRunBands left.
struct SBandJournal {
    explicit SBandJournal(std::uint32_t count) : runs(count), done(count) {
        for (auto& r : runs) r = 0;
        for (auto& d : done) d = false;
    }
    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<bool>> done;
};

}  // namespace

// Each band runs once, whatever fails; ThrRunBands leaves only after every helper ended (the helpers are slower
// than band 0, which fails at once), and throws the lowest failing band's exception.
TEST(ThrBandsTest, EveryBandRunsOnceEveryHelperIsJoinedAndTheLowestFailureComesOut) {
    struct Case {
        std::uint32_t count;
        std::vector<std::uint32_t> failing;
        int thrown;  // the band whose exception comes out, −1 none
    } cases[] = {
        {0, {}, -1}, {1, {}, -1}, {1, {0}, 0}, {4, {}, -1},
        {4, {0}, 0},        // the calling thread's band fails while the helpers still run
        {4, {2}, 2},        // a helper's exception reaches the caller, not std::terminate
        {4, {3, 1}, 1},     // the lowest band's wins
        {8, {0, 5, 7}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bands");
        SBandJournal journal(c.count);
        int thrown = -1;
        try {
            ThrRunBands(c.count, [&](std::uint32_t band) {
                ++journal.runs[band];
                for (std::uint32_t f : c.failing)
                    if (f == band) throw SBandFailure(band);
                if (band != 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
                journal.done[band] = true;
            });
        } catch (const SBandFailure& failure) {
            thrown = std::stoi(std::string(failure.what()).substr(5));
        }
        EXPECT_EQ(thrown, c.thrown);
        for (std::uint32_t b = 0; b < c.count; ++b) {
            bool fails = false;
            for (std::uint32_t f : c.failing) fails = fails || f == b;
            EXPECT_EQ(journal.runs[b], 1) << "band " << b;
            EXPECT_EQ(journal.done[b], !fails) << "band " << b;
        }
    }
}

// Bands run side by side, band 0 on the calling thread.
TEST(ThrBandsTest, HelpersRunOnThreadsOfTheirOwn) {
    std::vector<std::thread::id> threads(4);
    ThrRunBands(4, [&](std::uint32_t band) { threads[band] = std::this_thread::get_id(); });
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    for (std::uint32_t b = 1; b < 4; ++b) {
        EXPECT_NE(threads[b], std::this_thread::get_id());
        for (std::uint32_t o = 1; o < b; ++o) EXPECT_NE(threads[b], threads[o]);
    }
}

// Every allocation of the run failing in turn: before any band has started the run is refused with
// std::bad_alloc and nothing ran; a helper that could not be started has its band run on the calling thread.
TEST(ThrBandsTest, AnAllocationFailureRefusesTheRunOrRunsTheBandOnTheCallingThread) {
    CTestAllocationFaults faults;
    std::vector<int> runs(5, 0);
    std::atomic<int> total{0};
    const auto make = [&] {
        for (int& r : runs) r = 0;
        ThrRunBands(5, [&](std::uint32_t band) {
            ++runs[band];
            ++total;
        });
    };
    const std::uint64_t count = faults.Count(make);
    ASSERT_GE(count, 4u);  // at least the run's own storage and the helpers' states
    for (std::uint64_t n = 1; n <= count; ++n) {
        SCOPED_TRACE(n);
        total = 0;
        const bool refused = faults.ThrowAt(n, make);
        if (refused) {
            EXPECT_EQ(total, 0);
        } else {
            EXPECT_EQ(runs, std::vector<int>(5, 1));
        }
    }
}
