#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A width × height block of elements, row-major: element (x, y) at y × width + x. Plain value type.
template <class T>
class TplArray2D {
public:
    TplArray2D() = default;
    TplArray2D(uint32_t width, uint32_t height, const T& value = T())
        : m_Width(width), m_Height(height), m_Data(size_t(width) * height, value) {}

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    // Preconditions: Contains(x, y).
    T& At(uint32_t x, uint32_t y) { return m_Data[size_t(y) * m_Width + x]; }
    const T& At(uint32_t x, uint32_t y) const { return m_Data[size_t(y) * m_Width + x]; }
    void Fill(const T& value) { m_Data.assign(m_Data.size(), value); }
    std::vector<T>& GetData() { return m_Data; }
    const std::vector<T>& GetData() const { return m_Data; }
    // Takes the sizes and the elements; `data` holds width × height elements.
    void Assign(uint32_t width, uint32_t height, std::vector<T> data) {
        m_Width = width;
        m_Height = height;
        m_Data = std::move(data);
    }

    bool operator==(const TplArray2D&) const = default;

private:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<T> m_Data;
};
