#pragma once

#include <cstdint>
#include <memory>

// The shader sets one particle kind shares: made by the first Acquire, deleted by the Release that finds fewer
// than two uses.
template <typename T>
class TPtlSharedSet {
public:
    void Acquire() {
        if (m_Uses++ == 0) m_Set = std::make_unique<T>();
    }
    void Release() {
        if (m_Uses < 2) {
            m_Set.reset();
            m_Uses = 0;
        } else {
            --m_Uses;
        }
    }
    T* Get() const { return m_Set.get(); }
    std::uint32_t GetUses() const { return m_Uses; }

private:
    std::unique_ptr<T> m_Set;
    std::uint32_t m_Uses = 0;
};
