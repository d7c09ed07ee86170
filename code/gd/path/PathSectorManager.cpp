/*
 * Groups rectangles that are linked as neighbours into sectors, so that two rectangles can be
 * compared by sector alone. Rectangles wait in a pending list until ProcessPending floods outwards
 * from those without a sector. Each rectangle points to its sector and each sector lists its
 * members, and both sides must change together. To dissolve sectors, call RequeueSectors before
 * DestroySectors, which deletes the member lists the former reads.
 */
#include "PathSectorManager.h"

#include <algorithm>
#include <deque>

#include "PathRect.h"
#include "PathRectIndex.h"

CPathSectorManager::~CPathSectorManager() {
    for (CPathSector* sector : m_Sectors) {
        for (CPathRect* rect : sector->GetMembers()) rect->SetSector(nullptr);
        delete sector;
    }
}

void CPathSectorManager::Unlist(CPathSector* sector) {
    if (!sector->m_Listed) return;
    m_Sectors.erase(sector->m_ListPosition);
    sector->m_Listed = false;
}

void CPathSectorManager::ProcessPending() {
    // Floods may not add to the list while it is walked, but take a copy all the same.
    std::vector<CPathRect*> pending;
    pending.swap(m_Pending);
    for (CPathRect* rect : pending) {
        // An earlier flood in this loop may already have reached the rectangle.
        if (!rect->GetSector()) Flood(rect);
    }
}

// Searches breadth first, and q may be swapped for an existing sector on the way. A rectangle gets
// its sector when it is queued, so it is not queued twice.
void CPathSectorManager::Flood(CPathRect* start) {
    CPathSector* q = new CPathSector();
    bool isNew = true;
    start->SetSector(q);
    q->Add(start);
    std::deque<CPathRect*> queue{start};
    while (!queue.empty()) {
        CPathRect* rect = queue.front();
        queue.pop_front();
        for (CPathRect* m : rect->GetNeighbours()) {
            CPathSector* e = m->GetSector();
            if (e) {
                if (e == q) continue;
                // The smaller side moves, to keep relabelling cheap: if q has 5 members and e has
                // 3, those 3 move. On a tie q moves into e.
                if (e->GetMembers().size() < q->GetMembers().size()) {
                    for (CPathRect* member : e->GetMembers()) {
                        member->SetSector(q);
                        q->Add(member);
                    }
                    Unlist(e);
                    delete e;
                } else {
                    for (CPathRect* member : q->GetMembers()) {
                        member->SetSector(e);
                        e->Add(member);
                    }
                    // Does nothing for a sector begun in this flood, but q may be a listed one
                    // taken over at an earlier merge.
                    Unlist(q);
                    delete q;
                    q = e;
                    isNew = false;
                }
            } else {
                m->SetSector(q);
                q->Add(m);
                queue.push_back(m);
            }
        }
    }
    if (isNew) {
        m_Sectors.push_back(q);
        q->m_ListPosition = std::prev(m_Sectors.end());
        q->m_Listed = true;
    }
}

// Inserts the members as one block in their sector order; a position past the end appends them.
void CPathSectorManager::RequeueSectors(const std::vector<CPathSector*>& sectors, size_t position) {
    std::vector<CPathRect*> members;
    for (CPathSector* sector : sectors) {
        for (CPathRect* rect : sector->GetMembersInOrder()) members.push_back(rect);
    }
    position = std::min(position, m_Pending.size());
    m_Pending.insert(m_Pending.begin() + std::ptrdiff_t(position), members.begin(), members.end());
}

void CPathSectorManager::DestroySectors(const std::vector<CPathSector*>& sectors) {
    for (CPathSector* sector : sectors) {
        for (CPathRect* rect : sector->GetMembers()) rect->SetSector(nullptr);
        Unlist(sector);
        delete sector;
    }
}

// Rectangles that still have a sector keep it, as ProcessPending passes over them.
void CPathSectorManager::RebuildAllSectors() {
    m_Pending.clear();
    m_Index->CollectAll(m_Pending);
    ProcessPending();
}

// The remaining members stay together even if this rectangle was their only link. With keepEmpty
// an emptied sector stays listed.
void CPathSectorManager::Leave(CPathRect* rect, bool keepEmpty) {
    CPathSector* sector = rect->GetSector();
    if (!sector) return;
    sector->Remove(rect);
    rect->SetSector(nullptr);
    if (sector->GetMembers().empty() && !keepEmpty) {
        Unlist(sector);
        delete sector;
    }
}

// Needed before a rectangle is deleted, or ProcessPending would follow a dangling pointer.
void CPathSectorManager::ForgetPending(CPathRect* rect) {
    if (m_Pending.empty()) return;
    m_Pending.erase(std::remove(m_Pending.begin(), m_Pending.end(), rect), m_Pending.end());
}
