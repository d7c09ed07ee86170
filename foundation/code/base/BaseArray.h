#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Growable array of plain elements (trivially copyable, moved by copying their bytes). Grows to
// max(count + n, count·3/2 + 16) elements when it runs out of room, so appends are amortised constant.
// An empty array owns no block. Not thread-safe.
template <class T>
class CBaseArray {
    static_assert(std::is_trivially_copyable_v<T>, "CBaseArray holds plain data only");

public:
    CBaseArray() = default;
    // Same count, copies of the other's elements; the capacity is exactly the count.
    CBaseArray(const CBaseArray& other) {
        if (other.m_Count == 0) return;
        m_Data = Allocate(other.m_Count);
        m_Capacity = other.m_Count;
        m_Count = other.m_Count;
        std::memcpy(static_cast<void*>(m_Data), other.m_Data, size_t(m_Count) * sizeof(T));
    }
    CBaseArray(CBaseArray&& other) noexcept
        : m_Data(std::exchange(other.m_Data, nullptr)),
          m_Count(std::exchange(other.m_Count, 0u)),
          m_Capacity(std::exchange(other.m_Capacity, 0u)) {}
    CBaseArray& operator=(CBaseArray other) noexcept {
        Swap(other);
        return *this;
    }
    ~CBaseArray() { Free(m_Data, m_Capacity); }

    void Swap(CBaseArray& other) noexcept {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Count, other.m_Count);
        std::swap(m_Capacity, other.m_Capacity);
    }

    // Opens room for n elements at `position` (0 to count): the elements from there on move n places up and
    // the count grows by n. The n places keep whatever they held (indeterminate in a new block): the caller
    // fills them. Throws std::out_of_range for a position beyond the count, std::length_error when the count
    // would pass 2^32 − 1, std::bad_alloc when memory runs out (the array is then unchanged).
    void InsertGap(uint32_t position, uint32_t n) {
        if (position > m_Count) throw std::out_of_range("CBaseArray::InsertGap: position beyond the count");
        const uint64_t needed = uint64_t(m_Count) + n;
        if (needed > UINT32_MAX) throw std::length_error("CBaseArray::InsertGap: too many elements");
        const size_t tail = size_t(m_Count - position) * sizeof(T);
        if (needed > m_Capacity) {
            uint64_t capacity = uint64_t(m_Count) * 3 / 2 + 16;
            if (capacity < needed) capacity = needed;
            if (capacity > UINT32_MAX) capacity = UINT32_MAX;
            T* block = Allocate(size_t(capacity));
            if (m_Count != 0) {
                std::memcpy(static_cast<void*>(block + position + n), m_Data + position, tail);
                std::memcpy(static_cast<void*>(block), m_Data, size_t(position) * sizeof(T));
            }
            Free(m_Data, m_Capacity);
            m_Data = block;
            m_Capacity = uint32_t(capacity);
        } else if (n != 0 && tail != 0) {
            std::memmove(static_cast<void*>(m_Data + position + n), m_Data + position, tail);
        }
        m_Count = uint32_t(needed);
    }

    // InsertGap at the end with n = 1, then the element is written there. Safe for an element of this array.
    void Append(const T& element) {
        const T copy = element;
        InsertGap(m_Count, 1);
        m_Data[m_Count - 1] = copy;
    }

    // Count 0; the block is kept for reuse.
    void Clear() { m_Count = 0; }

    uint32_t GetCount() const { return m_Count; }
    uint32_t GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Count == 0; }
    T* GetData() { return m_Data; }
    const T* GetData() const { return m_Data; }
    // No range check: index < count.
    T& operator[](uint32_t index) { return m_Data[index]; }
    const T& operator[](uint32_t index) const { return m_Data[index]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Count; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Count; }

private:
    static T* Allocate(size_t count) { return std::allocator<T>().allocate(count); }
    static void Free(T* block, uint32_t capacity) {
        if (block) std::allocator<T>().deallocate(block, capacity);
    }

    T* m_Data = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
};
