#pragma once

#include <string>
#include <vector>

// Ordered list of strings handed between the XML, configuration, log and directory code. Positions count
// from 1. Iterate: `size_t pos = 0; while (list.Next(pos)) use(list.Get(pos));`
class CBaseStringList {
public:
    void Add(const char* text) { m_Items.emplace_back(text ? text : ""); }
    void Add(const std::string& text) { m_Items.push_back(text); }
    // Throws std::out_of_range unless 1 <= position <= count.
    const std::string& Get(size_t position) const;
    // False when empty or at the last position; else advances the position and returns true.
    bool Next(size_t& position) const;

    size_t GetCount() const { return m_Items.size(); }
    void Clear() { m_Items.clear(); }
    const std::vector<std::string>& Items() const { return m_Items; }

private:
    std::vector<std::string> m_Items;
};
