#pragma once

#include <cstdint>
#include <map>

#include "MatVector2.h"

class CGdEntityPositioned;

// Candidate entities handed back nearest first, by their distance from a fixed point: the straight distance
// on the map plane, or with `usePath` the length of the coarse path to within 5.0 of the entity. Entities of
// equal distance come back in the order they were added. A short-lived object on the stack of a search;
// the entities are not owned and must outlive the list's use. Add nothing after the first Next.
class CGdEntityDistanceList {
public:
    static constexpr float kPathRangeMax = 5.0f;

    CGdEntityDistanceList(const CMatVector2& origin, uint32_t usePath);

    void Add(CGdEntityPositioned* entity);
    // The next entity in ascending distance; null after the last one (and on an empty list), again and again.
    CGdEntityPositioned* Next();

    // The distance Add files the entity under. With `usePath` an entity the path map cannot reach ranks
    // behind every reachable one (+∞): a worker sent to it could never arrive.
    float Distance(const CGdEntityPositioned& entity) const;

private:
    using TEntries = std::multimap<float, CGdEntityPositioned*>;

    CMatVector2 m_Origin;
    TEntries m_Entries;
    TEntries::iterator m_Cursor;
    uint32_t m_Started = 0;
    uint32_t m_UsePath;
};
