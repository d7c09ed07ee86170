#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Storage for large arrays of plain elements that spares the pass of zeros a value-initialising container
// writes: readers that overwrite every element, and tables whose zeros the system already provides.

// A huge page; blocks of at least one are backed by huge pages where the system gives them on request.
inline constexpr std::size_t kBaseHugePageBytes = std::size_t(2) << 20;

// Asks for huge pages under the whole 2 MB spans of a large fresh block: a load writes every page of its
// grids once, and with small pages each of them is a separate fault (the largest part of a first load's
// time). Contents and addresses stay as they are; where the system declines, nothing changes.
inline void BaseAdviseHugePages(void* block, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = kBaseHugePageBytes;
    if (bytes < kBaseHugePageBytes) return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// An allocator whose containers leave new elements of plain types uninitialised (resize without value):
// for buffers the caller fills completely right away. Elements given a value are constructed as usual.
template <class T>
class TBaseUninitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = TBaseUninitAllocator<U>;
    };
    TBaseUninitAllocator() = default;
    template <class U>
    TBaseUninitAllocator(const TBaseUninitAllocator<U>&) noexcept {}

    // A large block starts on a huge page's boundary, so that huge pages can back all of it.
    T* allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (count > std::size_t(-1) / sizeof(T) || bytes < kBaseHugePageBytes)
            return std::allocator<T>::allocate(count);
        constexpr std::size_t kHuge = kBaseHugePageBytes;
        T* block = static_cast<T*>(std::aligned_alloc(kHuge, (bytes + kHuge - 1) & ~(kHuge - 1)));
        if (!block) throw std::bad_alloc();
        BaseAdviseHugePages(block, bytes);
        return block;
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if (count * sizeof(T) < kBaseHugePageBytes)
            std::allocator<T>::deallocate(block, count);
        else
            std::free(block);
    }

    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A fixed block of `count` zero-filled plain elements from calloc. A large block comes as fresh pages the
// system has zeroed already, so making one writes nothing; a page costs only when first touched.
template <class T>
class TBaseZeroedBlock {
    static_assert(std::is_trivially_copyable_v<T>, "TBaseZeroedBlock holds plain data only");

public:
    TBaseZeroedBlock() = default;
    // Throws std::bad_alloc when memory runs out.
    explicit TBaseZeroedBlock(std::size_t count)
        : m_Data(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)))), m_Count(count) {
        if (!m_Data) throw std::bad_alloc();
    }

    T& operator[](std::size_t index) { return m_Data.get()[index]; }
    const T& operator[](std::size_t index) const { return m_Data.get()[index]; }
    T* data() { return m_Data.get(); }
    const T* data() const { return m_Data.get(); }
    std::size_t size() const { return m_Count; }

private:
    struct SFree {
        void operator()(T* block) const { std::free(block); }
    };
    std::unique_ptr<T, SFree> m_Data;
    std::size_t m_Count = 0;
};
