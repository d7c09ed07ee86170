#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Storage for large arrays of plain elements that spares the pass of zeros a value-initialising container
// writes: readers that overwrite every element, and tables whose zeros the system already provides.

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
