#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// A growable array of vertex records in 64-byte aligned storage, so whole cache lines stream to the device.
// Growing to k elements allocates max(k, 1.5 · size + 16) elements; new elements take T's default contents.
// T must be trivially copyable. Not thread-safe.
template <typename T>
class CDrwAlignedVertexArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t kAlignment = 64;

    CDrwAlignedVertexArray() = default;
    ~CDrwAlignedVertexArray() { Free(); }
    CDrwAlignedVertexArray(const CDrwAlignedVertexArray&) = delete;
    CDrwAlignedVertexArray& operator=(const CDrwAlignedVertexArray&) = delete;

    // Grows or shrinks to `count` elements; elements past the old size are default ones.
    void Resize(std::size_t count) {
        if (count > m_Capacity) Reserve(std::max(count, m_Size + m_Size / 2 + 16));
        for (std::size_t i = m_Size; i < count; ++i) ::new (static_cast<void*>(m_Data + i)) T();
        m_Size = count;
    }
    void PushBack(const T& value) {
        Resize(m_Size + 1);
        m_Data[m_Size - 1] = value;
    }
    void Clear() { m_Size = 0; }

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    std::size_t Size() const { return m_Size; }
    std::size_t Capacity() const { return m_Capacity; }
    bool Empty() const { return m_Size == 0; }
    T& operator[](std::size_t i) { return m_Data[i]; }
    const T& operator[](std::size_t i) const { return m_Data[i]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

private:
    void Reserve(std::size_t capacity) {
        T* fresh = static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t(kAlignment)));
        if (m_Data) std::copy(m_Data, m_Data + m_Size, fresh);
        Free();
        m_Data = fresh;
        m_Capacity = capacity;
    }
    void Free() {
        if (m_Data) ::operator delete(m_Data, std::align_val_t(kAlignment));
        m_Data = nullptr;
    }

    T* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
};
