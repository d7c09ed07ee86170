#pragma once

// Makes allocations fail. A binary that links kv2_test_allocation_faults has its global operator new (plain
// and array, throwing and nothrow) replaced by one over malloc that, while a CTestAllocationFaults arms it,
// counts every allocation of every thread and throws std::bad_alloc for the chosen ones, as a full heap would.
// Disarmed it only allocates.

#include <cstdint>
#include <new>

// The counter and the failures the replacement reads (TestAllocationFaults.cpp).
void TestAllocationArm(std::uint64_t failAt, std::uint64_t failFrom);
// Stops counting; the allocations counted since the last arm.
std::uint64_t TestAllocationDisarm();

class CTestAllocationFaults {
public:
    CTestAllocationFaults() = default;
    ~CTestAllocationFaults() { TestAllocationDisarm(); }
    CTestAllocationFaults(const CTestAllocationFaults&) = delete;
    CTestAllocationFaults& operator=(const CTestAllocationFaults&) = delete;

    // The allocations `make` makes, none failing.
    template <class FMake>
    std::uint64_t Count(FMake&& make) {
        TestAllocationArm(0, 0);
        try {
            make();
        } catch (...) {
            TestAllocationDisarm();
            throw;
        }
        return TestAllocationDisarm();
    }
    // Runs `make` with its n-th allocation (1 the first) failing, once: whether std::bad_alloc came out of it.
    template <class FMake>
    bool ThrowAt(std::uint64_t n, FMake&& make) {
        return Run(n, 0, make);
    }
    // Runs `make` with its n-th allocation and every one after failing.
    template <class FMake>
    bool ThrowFrom(std::uint64_t n, FMake&& make) {
        return Run(0, n, make);
    }

private:
    template <class FMake>
    static bool Run(std::uint64_t at, std::uint64_t from, FMake& make) {
        TestAllocationArm(at, from);
        bool threw = false;
        try {
            make();
        } catch (const std::bad_alloc&) {
            threw = true;
        } catch (...) {
            TestAllocationDisarm();
            throw;
        }
        TestAllocationDisarm();
        return threw;
    }
};
