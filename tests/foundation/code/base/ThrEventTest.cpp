/*
 * Checks that an event stays set until reset and stops blocking once closed, and that a critical
 * section admits its owner repeatedly while keeping other threads out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "ThrCriticalSection.h"
#include "ThrEvent.h"

TEST(ThrEventTest, ManualResetStaysSetUntilReset) {
    CThrEvent event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(CThrEvent::kInfinite));  // not consumed by a wait
    event.Reset();
    EXPECT_FALSE(event.Wait(5));
}

TEST(ThrEventTest, WaitReleasesWhenAnotherThreadSets) {
    CThrEvent event;
    // The set may come before or after the wait begins; either order passes because the event
    // stays set.
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(CThrEvent::kInfinite));
    setter.join();
}

TEST(ThrEventTest, ClosedEventNoLongerBlocks) {
    CThrEvent event;
    event.Close();
    EXPECT_FALSE(event.HasHandle());
    event.Set();
    event.Reset();
    // An infinite wait would hang the test here if a closed event still blocked.
    EXPECT_TRUE(event.Wait(CThrEvent::kInfinite));
}

TEST(ThrCriticalSectionTest, ReentrantForItsOwnerAndReleasedWhenAnExceptionPasses) {
    CThrCriticalSection section;
    try {
        CThrLock outer(section);
        CThrLock inner(section);  // the owner may enter again
        throw std::runtime_error("leave through the exception");
    } catch (const std::runtime_error&) {
    }
    // Another thread gets in: both levels were left.
    std::atomic<bool> entered{false};
    // Needs a second thread, because the owner could re-enter even if a level were still held.
    std::thread other([&] {
        CThrLock lock(section);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(ThrCriticalSectionTest, ExcludesOtherThreads) {
    CThrCriticalSection section;
    long counter = 0;
    auto add = [&] {
        for (int i = 0; i < 20000; ++i) {
            CThrLock lock(section);
            // A plain read and write, so without the lock increments from two threads could be
            // lost and the total fall below 2 × 20000.
            counter = counter + 1;
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}
