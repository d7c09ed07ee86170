#include "PathStorageMemory.h"

#include <new>
#include <utility>
#include <vector>

namespace {
// Free blocks by size; searches use only a handful of sizes.
struct SKept {
    std::vector<std::pair<size_t, std::vector<void*>>> bySize;
    size_t bytes = 0;

    std::vector<void*>& ListOf(size_t size) {
        for (auto& entry : bySize)
            if (entry.first == size) return entry.second;
        return bySize.emplace_back(size, std::vector<void*>{}).second;
    }
    ~SKept() {
        for (auto& entry : bySize)
            for (void* p : entry.second) ::operator delete(p);
    }
};

// The pointer and the flag are trivially destructible, so storages destroyed late in the thread's (or the
// program's) end still find them; the guard frees the kept blocks first and closes the cache.
thread_local SKept* t_Kept = nullptr;
thread_local bool t_Closed = false;
struct SGuard {
    bool armed = false;
    ~SGuard() {
        delete t_Kept;
        t_Kept = nullptr;
        t_Closed = true;
    }
};
thread_local SGuard t_Guard;

SKept* Kept() {
    if (!t_Kept && !t_Closed) {
        t_Guard.armed = true;  // the first use constructs the guard and registers its destructor
        t_Kept = new SKept;
    }
    return t_Kept;
}
}  // namespace

void* PathStorageMemory::Take(size_t bytes) {
    if (SKept* kept = Kept()) {
        std::vector<void*>& list = kept->ListOf(bytes);
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            kept->bytes -= bytes;
            return p;
        }
    }
    return ::operator new(bytes);
}

void PathStorageMemory::Give(void* p, size_t bytes) noexcept {
    if (!p) return;
    SKept* kept = t_Kept;
    if (kept && kept->bytes + bytes <= kMaxKeptBytes) {
        try {
            kept->ListOf(bytes).push_back(p);
            kept->bytes += bytes;
            return;
        } catch (...) {
            // No room to note it: free it instead.
        }
    }
    ::operator delete(p);
}
