#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <span>
#include <vector>

class CPathRect;
class CPathSector;

// What a search reads of a linked rectangle, carried in the link: a search reaching a rectangle for the
// first time then need not read the rectangle itself, which lies anywhere on a large map.
struct SPathRectLink {
    CPathRect* rect;
    uint16_t centreX, centreY;  // the centre cell, (x0 + x1) / 2 and (y0 + y1) / 2
    uint8_t cls;
};

// A rectangle of fine-grid cells of one clearance class (1 or 3), half-open: x0 <= x < x1, y0 <= y < y1.
// Linked with every rectangle that touches it (edge or corner), each once, symmetrically. Owned by the
// rectangle world; the sector pointer is null while the rectangle waits for sector assignment.
//
// The links of most rectangles lie inline, right after the fields a search reads, in the rectangle's own
// three cache lines: a search then finds them without a dependent load, and a map's hundreds of thousands
// of rectangles need no allocation each. Only a rectangle with more links keeps them on the heap.
class alignas(64) CPathRect {
public:
    static constexpr uint16_t kInlineLinks = 9;

    CPathRect(uint16_t ax0, uint16_t ay0, uint16_t ax1, uint16_t ay1, uint8_t cls, uint64_t sequence)
        : x0(ax0), y0(ay0), x1(ax1), y1(ay1), m_Class(cls), m_Sequence(sequence) {}
    ~CPathRect() {
        if (m_Links != m_Inline) delete[] m_Links;
    }
    CPathRect(const CPathRect&) = delete;
    CPathRect& operator=(const CPathRect&) = delete;

    uint8_t GetClass() const { return m_Class; }
    CPathSector* GetSector() const { return m_Sector; }
    void SetSector(CPathSector* sector) { m_Sector = sector; }
    // The linked rectangles, as a range of CPathRect*.
    class CNeighbours {
    public:
        class iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = CPathRect*;
            using difference_type = std::ptrdiff_t;
            using pointer = CPathRect* const*;
            using reference = CPathRect* const&;
            iterator() = default;
            explicit iterator(const SPathRectLink* link) : m_Link(link) {}
            reference operator*() const { return m_Link->rect; }
            reference operator[](difference_type n) const { return m_Link[n].rect; }
            iterator& operator++() { ++m_Link; return *this; }
            iterator operator++(int) { iterator old = *this; ++m_Link; return old; }
            iterator& operator--() { --m_Link; return *this; }
            iterator operator--(int) { iterator old = *this; --m_Link; return old; }
            iterator& operator+=(difference_type n) { m_Link += n; return *this; }
            iterator& operator-=(difference_type n) { m_Link -= n; return *this; }
            friend iterator operator+(iterator i, difference_type n) { return i += n; }
            friend iterator operator+(difference_type n, iterator i) { return i += n; }
            friend iterator operator-(iterator i, difference_type n) { return i -= n; }
            friend difference_type operator-(iterator a, iterator b) { return a.m_Link - b.m_Link; }
            friend auto operator<=>(iterator a, iterator b) = default;

        private:
            const SPathRectLink* m_Link = nullptr;
        };
        using const_iterator = iterator;
        explicit CNeighbours(std::span<const SPathRectLink> links) : m_Links(links) {}
        iterator begin() const { return iterator(m_Links.data()); }
        iterator end() const { return iterator(m_Links.data() + m_Links.size()); }
        size_t size() const { return m_Links.size(); }
        bool empty() const { return m_Links.empty(); }
        CPathRect* operator[](size_t i) const { return m_Links[i].rect; }

    private:
        std::span<const SPathRectLink> m_Links;
    };
    CNeighbours GetNeighbours() const { return CNeighbours(GetLinks()); }
    std::span<const SPathRectLink> GetLinks() const { return {m_Links, m_LinkCount}; }
    // Where the inline links lie, to prefetch them with no read of the rectangle.
    static const void* InlineLinksOf(const CPathRect* rect) { return &rect->m_Inline[1]; }
    // Adds other unless listed already.
    void AddNeighbour(CPathRect* other);
    void RemoveNeighbour(CPathRect* other);
    // Creation order within the process; orders sector members so that numbering is reproducible.
    uint64_t GetSequence() const { return m_Sequence; }
    bool Contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }

    uint16_t x0, y0, x1, y1;
    // Depth-first rank of the index cell holding the rectangle (set by CPathRectIndex::Insert).
    uint32_t indexRank = 0;
    // Position in its sector's member list (kept by CPathSector).
    uint32_t sectorSlot = 0;

private:
    uint8_t m_Class;
    uint16_t m_LinkCount = 0;
    uint16_t m_LinkCapacity = kInlineLinks;
    CPathSector* m_Sector = nullptr;
    uint64_t m_Sequence;
    SPathRectLink* m_Links = m_Inline;
    SPathRectLink m_Inline[kInlineLinks];
};
static_assert(sizeof(CPathRect) == 192,
              "three cache lines: the fields a search reads, then the inline links");

struct SPathRectByCreation {
    bool operator()(const CPathRect* a, const CPathRect* b) const { return a->GetSequence() < b->GetSequence(); }
};

// A connected group of rectangles: two points are reachable from each other on foot only when their
// rectangles share a sector. Numbers come from a process-wide counter that is never reset, so only
// equality of numbers means anything. The members are held unordered (constant-time add and remove);
// GetMembersInOrder lists them by creation. Owned by the sector manager.
class CPathSector {
public:
    CPathSector();
    CPathSector(const CPathSector&) = delete;
    CPathSector& operator=(const CPathSector&) = delete;

    uint32_t GetNumber() const { return m_Number; }
    const std::vector<CPathRect*>& GetMembers() const { return m_Members; }
    std::vector<CPathRect*> GetMembersInOrder() const;
    // Preconditions: Add only a rectangle that is no member; Remove only a member.
    void Add(CPathRect* rect);
    void Remove(CPathRect* rect);

    // Position in the sector manager's list while listed.
    std::list<CPathSector*>::iterator m_ListPosition;
    bool m_Listed = false;

private:
    std::vector<CPathRect*> m_Members;
    uint32_t m_Number;
};
