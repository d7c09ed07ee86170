#include "PathStorageMemory.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {
struct SFree {
    void* p;
    uint32_t stamp;
};

// Free blocks by size; searches use only a handful of sizes. Tables are listed apart from plain blocks of the
// same size (the key's low bit), since only they have a stamp.
struct SKept {
    std::vector<std::pair<size_t, std::vector<SFree>>> bySize;
    size_t bytes = 0;

    std::vector<SFree>& ListOf(size_t key) {
        for (auto& entry : bySize)
            if (entry.first == key) return entry.second;
        return bySize.emplace_back(key, std::vector<SFree>{}).second;
    }
    ~SKept() {
        for (auto& entry : bySize)
            for (const SFree& f : entry.second) ::operator delete(f.p);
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

constexpr size_t PlainKey(size_t bytes) {
    return bytes << 1;
}
constexpr size_t TableKey(size_t bytes) {
    return bytes << 1 | 1;
}

// A kept block of the key, or {null, 0}.
SFree TakeKept(size_t key, size_t bytes) {
    if (SKept* kept = Kept()) {
        std::vector<SFree>& list = kept->ListOf(key);
        if (!list.empty()) {
            const SFree f = list.back();
            list.pop_back();
            kept->bytes -= bytes;
            return f;
        }
    }
    return SFree{nullptr, 0};
}

void GiveKept(size_t key, SFree f, size_t bytes) noexcept {
    if (!f.p) return;
    SKept* kept = t_Kept;
    if (kept && kept->bytes + bytes <= PathStorageMemory::kMaxKeptBytes) {
        try {
            kept->ListOf(key).push_back(f);
            kept->bytes += bytes;
            return;
        } catch (...) {
            // No room to note it: free it instead.
        }
    }
    ::operator delete(f.p);
}
}  // namespace

void* PathStorageMemory::Take(size_t bytes) {
    if (void* p = TakeKept(PlainKey(bytes), bytes).p) return p;
    return ::operator new(bytes);
}

void PathStorageMemory::Give(void* p, size_t bytes) noexcept {
    GiveKept(PlainKey(bytes), SFree{p, 0}, bytes);
}

PathStorageMemory::STable PathStorageMemory::TakeTable(size_t bytes) {
    SFree f = TakeKept(TableKey(bytes), bytes);
    if (!f.p) f.p = ::operator new(bytes);
    else if (f.stamp <= kMaxStamp) return STable{f.p, f.stamp};
    std::memset(f.p, 0, bytes);
    return STable{f.p, 0};
}

void PathStorageMemory::GiveTable(void* slots, size_t bytes, uint32_t stamp) noexcept {
    GiveKept(TableKey(bytes), SFree{slots, stamp}, bytes);
}
