#pragma once

#include <cstdint>
#include <vector>

// Tables of processor-specific routines. Every table registers itself in a process-wide list while it lives;
// its variant is chosen once (variant 0 at construction).
class IBaseDriverTable {
public:
    IBaseDriverTable();
    virtual ~IBaseDriverTable();
    IBaseDriverTable(const IBaseDriverTable&) = delete;
    IBaseDriverTable& operator=(const IBaseDriverTable&) = delete;
    virtual void SelectVariant(std::uint32_t index) = 0;
};

// The registered tables, in order of construction.
const std::vector<IBaseDriverTable*>& BaseDriverTables();

// The base routines: Copy moves bytes into locked device memory (16-byte blocks, then the rest byte by byte).
struct SBaseDriverTable {
    void (*Copy)(void* dest, const void* source, std::uint32_t byteCount) = nullptr;
};

// A table with three variants of the routine set T; SelectVariant takes one of them (others are ignored).
template <typename T>
class CDriverTableTemplate : public IBaseDriverTable {
public:
    explicit CDriverTableTemplate(const T (&variants)[3]) : m_Variants{variants[0], variants[1], variants[2]} {
        SelectVariant(0);
    }
    void SelectVariant(std::uint32_t index) override {
        if (index >= 3) return;
        m_Index = index;
        m_Selected = m_Variants[index];
    }
    std::uint32_t GetVariant() const { return m_Index; }
    const T& Get() const { return m_Selected; }

private:
    T m_Variants[3];
    std::uint32_t m_Index = 0;
    T m_Selected{};
};

// The one base table of the process (variant 0).
const CDriverTableTemplate<SBaseDriverTable>& BaseDriverTable();
// Every copy of vertex or index data into locked device memory goes through this.
inline void BaseDriverCopy(void* dest, const void* source, std::uint32_t byteCount) {
    BaseDriverTable().Get().Copy(dest, source, byteCount);
}
