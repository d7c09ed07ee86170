#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV2_TEST_HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV2_TEST_HEAP_ASAN 1
#endif

#ifdef KV2_TEST_HEAP_ASAN
// The sanitizer runtime's own count and hooks (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* block);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#else
#include <malloc.h>

#include <fstream>
#include <string>
#endif

// The bytes the heap has handed out and not taken back, as the allocator counts them (AddressSanitizer's
// under the sanitizers, glibc's otherwise): what a test measures memory growth by.
inline std::size_t TestHeapBytes() {
#ifdef KV2_TEST_HEAP_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

namespace test_heap {
#ifdef KV2_TEST_HEAP_ASAN
inline std::atomic<bool> g_Watching{false};
inline std::atomic<std::int64_t> g_Grown{0};
inline std::atomic<std::int64_t> g_Peak{0};

inline void OnMalloc(const volatile void*, std::size_t size) {
    if (!g_Watching.load(std::memory_order_relaxed)) return;
    const std::int64_t now = g_Grown.fetch_add(std::int64_t(size)) + std::int64_t(size);
    std::int64_t peak = g_Peak.load();
    while (now > peak && !g_Peak.compare_exchange_weak(peak, now)) {
    }
}

inline void OnFree(const volatile void* block) {
    if (!block || !g_Watching.load(std::memory_order_relaxed)) return;
    g_Grown.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(block)));
}
#else
// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline std::size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::size_t(std::stoull(line.substr(field.size() + 1))) * 1024;
    }
    return 0;
}
#endif
}  // namespace test_heap

// How far the heap rose above where it stood when the object was made, at its highest: under the sanitizers
// block by block through the allocator's hooks (realloc's new block counts before its old one goes);
// otherwise by the process's resident peak, which /proc/self/clear_refs starts afresh. One at a time.
class TestHeapPeak {
public:
    TestHeapPeak() {
#ifdef KV2_TEST_HEAP_ASAN
        static const int installed =
            __sanitizer_install_malloc_and_free_hooks(&test_heap::OnMalloc, &test_heap::OnFree);
        (void)installed;
        test_heap::g_Grown = 0;
        test_heap::g_Peak = 0;
        test_heap::g_Watching = true;
#else
        std::ofstream("/proc/self/clear_refs") << "5";
        m_Start = test_heap::StatusBytes("VmRSS");
#endif
    }
    ~TestHeapPeak() {
#ifdef KV2_TEST_HEAP_ASAN
        test_heap::g_Watching = false;
#endif
    }
    TestHeapPeak(const TestHeapPeak&) = delete;
    TestHeapPeak& operator=(const TestHeapPeak&) = delete;

    std::size_t Bytes() const {
#ifdef KV2_TEST_HEAP_ASAN
        return std::size_t(test_heap::g_Peak.load());
#else
        const std::size_t peak = test_heap::StatusBytes("VmHWM");
        return peak > m_Start ? peak - m_Start : 0;
#endif
    }

private:
#ifndef KV2_TEST_HEAP_ASAN
    std::size_t m_Start = 0;
#endif
};
