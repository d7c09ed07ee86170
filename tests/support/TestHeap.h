#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV2_TEST_HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KV2_TEST_HEAP_ASAN 1
#endif

#ifdef KV2_TEST_HEAP_ASAN
// The sanitizer runtime's own count (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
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
