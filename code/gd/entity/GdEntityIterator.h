#pragma once

#include <cstdint>
#include <map>

class CGdEntity;

// Walks the entities of one category as they were registered when the iterator was made (or reset): it
// keeps a private copy of the category's id-to-entity map, in ascending ids. Entities created meanwhile are
// not returned; callers do not destroy entities of the category while they iterate.
class CGdEntityIterator {
public:
    explicit CGdEntityIterator(uint32_t category);

    // The entity at the current position, then advances; null at the end.
    CGdEntity* Next();
    // Takes a fresh copy of (another) category and starts from its first entity.
    void Reset(uint32_t category);

    uint32_t GetCategory() const { return m_Category; }

private:
    uint32_t m_Category = 0;
    std::map<uint32_t, CGdEntity*> m_Entities;
    std::map<uint32_t, CGdEntity*>::const_iterator m_Position;
};
