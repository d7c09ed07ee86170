#pragma once

#include <cstdint>
#include <map>
#include <string>

// Two small tables the figure visualisation reads to attach things to a figure: which unit's model rides on
// a unit's model, and which animation set a figure uses while it carries an item. Each is one process-wide
// object, created on first use, that reads its file once in its constructor; a file that is missing or
// broken leaves the table empty or with what was read before the fault. GUI thread only.
class CGdAttachedFigureTable {
public:
    static constexpr const char* kPath = "./addon2/data/Attachedfigures.xml";

    static CGdAttachedFigureTable& Instance();
    // Reads `path`: the "Unit" element below the first "Figure" element and every sibling after it, each
    // with a non-zero "Base" and "Attach" (decimal); a key seen before keeps its first value.
    explicit CGdAttachedFigureTable(const std::string& path = kPath);

    // The unit attached to `unitId`, 0 when none.
    uint32_t GetAttached(uint32_t unitId) const;
    const std::map<uint32_t, uint32_t>& GetEntries() const { return m_Entries; }

private:
    std::map<uint32_t, uint32_t> m_Entries;
};

class CGdAttachmentAnimationSetTable {
public:
    static constexpr const char* kPath = "./addon2/data/Attachment_Animationset.xml";

    static CGdAttachmentAnimationSetTable& Instance();
    // Reads `path`: the first "Animationsets" element and every sibling after it, each with a non-zero
    // "ItemID" (decimal) and a non-empty "Animation"; a key seen before keeps its first value.
    explicit CGdAttachmentAnimationSetTable(const std::string& path = kPath);

    // The animation-set name (without ".ams") for `itemId`, empty when none.
    std::string GetAnimationSet(uint32_t itemId) const;
    const std::map<uint32_t, std::string>& GetEntries() const { return m_Entries; }

private:
    std::map<uint32_t, std::string> m_Entries;
};
