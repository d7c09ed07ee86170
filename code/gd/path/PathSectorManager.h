#pragma once

#include <cstddef>
#include <list>
#include <vector>

class CPathRect;
class CPathRectIndex;
class CPathSector;

// Groups the rectangles of a rectangle world into sectors (connected components over neighbour links).
// Rectangles wait in the pending list until ProcessPending floods sectors from them; a flood that reaches
// another sector merges the smaller member set into the larger, which keeps its number. Owns the sectors;
// the rectangles and the index belong to the rectangle world.
class CPathSectorManager {
public:
    explicit CPathSectorManager(const CPathRectIndex& index) : m_Index(&index) {}
    ~CPathSectorManager();
    CPathSectorManager(const CPathSectorManager&) = delete;
    CPathSectorManager& operator=(const CPathSectorManager&) = delete;

    void AddPending(CPathRect* rect) { m_Pending.push_back(rect); }
    // Drops a rectangle that is about to be deleted from the pending list.
    void ForgetPending(CPathRect* rect);
    // Floods a sector from every pending rectangle that has none, in order; empties the pending list.
    void ProcessPending();
    // Inserts the remaining members of each sector into the pending list at position (default: the end).
    void RequeueSectors(const std::vector<CPathSector*>& sectors, size_t position = size_t(-1));
    // Clears the sector pointers of the members, unlists and deletes each sector.
    void DestroySectors(const std::vector<CPathSector*>& sectors);
    // Every rectangle of the index (CollectAll order) becomes pending; then ProcessPending.
    void RebuildAllSectors();
    // Takes the rectangle out of its sector; a sector left without members is deleted unless keepEmpty.
    void Leave(CPathRect* rect, bool keepEmpty);

    const std::list<CPathSector*>& GetSectors() const { return m_Sectors; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    void Flood(CPathRect* start);
    void Unlist(CPathSector* sector);

    std::vector<CPathRect*> m_Pending;
    std::list<CPathSector*> m_Sectors;
    const CPathRectIndex* m_Index;
};
