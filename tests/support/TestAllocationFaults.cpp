/*
 * Replaces the global operator new and delete so that chosen allocations fail. The new forms go
 * through Allocate, which counts while armed and throws at the numbers given to TestAllocationArm;
 * TestAllocationDisarm ends this and returns the count. The state is atomic because any thread may
 * allocate.
 */
#include "TestAllocationFaults.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_Armed{false};
std::atomic<std::uint64_t> g_Count{0};
std::atomic<std::uint64_t> g_FailAt{0};
std::atomic<std::uint64_t> g_FailFrom{0};

void* Allocate(std::size_t size) {
    if (g_Armed.load(std::memory_order_acquire)) {
        const std::uint64_t n = g_Count.fetch_add(1) + 1;
        const std::uint64_t at = g_FailAt.load();
        const std::uint64_t from = g_FailFrom.load();
        // Numbers start at 1 and 0 turns a condition off: failAt 3 fails only the third
        // allocation, failFrom 3 the third and all later ones.
        if ((at != 0 && n == at) || (from != 0 && n >= from)) throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a full heap.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void TestAllocationArm(std::uint64_t failAt, std::uint64_t failFrom) {
    // Disarmed while the values change; the release store below publishes them to Allocate's
    // acquire load.
    g_Armed.store(false);
    g_Count.store(0);
    g_FailAt.store(failAt);
    g_FailFrom.store(failFrom);
    g_Armed.store(true, std::memory_order_release);
}

std::uint64_t TestAllocationDisarm() {
    g_Armed.store(false);
    g_FailAt.store(0);
    g_FailFrom.store(0);
    return g_Count.load();
}

// The replacements: every form a delete of these pointers may take frees with free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
