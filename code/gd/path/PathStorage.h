#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "PathGoalBase.h"

// The node storage of a search: every record ever reached (open and closed) in a hash map keyed by node,
// and a binary min-heap of the open records on f = estimate + cost. Records keep their addresses until
// Clear and are iterated in the order they were first reached. Hash names the map view's node hash: its
// operator(), the starting bucket count kInitialBuckets and the load kMaxLoad at which the map grows.
//
// Heap order: a pushed entry moves up only while it is strictly below its parent, so it never passes an
// equal one; a pop walks the hole down to the smaller child (the right one on equal f), puts the last entry
// there and moves it up as a push does. These tie-breaks decide which of equal-cost paths a search finds.
template <class NodeT, class Hash>
class CPathStorageDefault {
public:
    using Node = NodeT;
    using Record = SPathNodeRecord<Node>;

    CPathStorageDefault() : m_Index(&m_Pool) {
        m_Index.max_load_factor(Hash::kMaxLoad);
        m_Index.rehash(Hash::kInitialBuckets);
        m_Heap.reserve(128);
    }
    virtual ~CPathStorageDefault() = default;
    CPathStorageDefault(const CPathStorageDefault&) = delete;
    CPathStorageDefault& operator=(const CPathStorageDefault&) = delete;

    Record* Find(const Node& key) const {
        const auto it = m_Index.find(key);
        return it == m_Index.end() ? nullptr : it->second;
    }
    // A start record: inserted and pushed; one already there is overwritten (and pushed unless queued).
    void Seed(const Record& record) {
        Record* r = Find(record.key);
        if (!r) {
            Push(Add(record));
            return;
        }
        const uint32_t place = r->heapIndex;
        *r = record;
        r->heapIndex = place;
        if (place == Record::kNotInHeap) Push(r);
        else MoveUp(place);
    }
    // The candidate replaces the record of its key only when that one's f is strictly larger; a closed
    // record replaced is open again.
    void Relax(const Record& candidate) {
        Record* r = Find(candidate.key);
        if (!r) {
            Push(Add(candidate));
            return;
        }
        if (!(r->Total() > candidate.Total())) return;
        const uint32_t place = r->heapIndex;
        *r = candidate;
        r->heapIndex = place;
        if (place == Record::kNotInHeap) Push(r);
        else MoveUp(place);
    }
    bool IsHeapEmpty() const { return m_Heap.empty(); }
    size_t GetHeapSize() const { return m_Heap.size(); }
    // Preconditions: the heap is not empty. The record stays in the map, still open.
    Record* Pop() {
        Record* top = m_Heap.front();
        top->heapIndex = Record::kNotInHeap;
        Record* last = m_Heap.back();
        m_Heap.pop_back();
        const size_t n = m_Heap.size();
        if (n == 0) return top;
        size_t hole = 0;
        for (;;) {
            const size_t left = 2 * hole + 1;
            if (left >= n) break;
            const size_t right = left + 1;
            const size_t child = (right < n && !(m_Heap[left]->Total() < m_Heap[right]->Total())) ? right : left;
            Place(hole, m_Heap[child]);
            hole = child;
        }
        Place(hole, last);
        MoveUp(hole);
        return top;
    }
    void Clear() {
        m_Heap.clear();
        m_Index.clear();
        m_Records.clear();
    }
    // The keys from start to end along the parents. Stops early (never loops) should a parent be missing.
    template <class Path>
    void ExtractPath(const Node& start, const Node& end, Path& out) const {
        out.push_front(end);
        size_t guard = m_Records.size() + 1;
        while (!(out.front() == start) && guard-- > 0) {
            const Record* r = Find(out.front());
            if (!r) return;
            out.push_front(r->parent);
        }
    }
    // Every record, in the order first reached.
    const std::deque<Record>& GetRecords() const { return m_Records; }
    size_t GetBucketCount() const { return m_Index.bucket_count(); }
    const std::vector<Record*>& GetHeap() const { return m_Heap; }

private:
    Record* Add(const Record& record) {
        m_Records.push_back(record);
        Record* r = &m_Records.back();
        m_Index.emplace(r->key, r);
        return r;
    }
    void Push(Record* r) {
        m_Heap.push_back(r);
        r->heapIndex = uint32_t(m_Heap.size() - 1);
        MoveUp(m_Heap.size() - 1);
    }
    void Place(size_t i, Record* r) {
        m_Heap[i] = r;
        r->heapIndex = uint32_t(i);
    }
    void MoveUp(size_t i) {
        Record* r = m_Heap[i];
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (!(r->Total() < m_Heap[parent]->Total())) break;
            Place(i, m_Heap[parent]);
            i = parent;
        }
        Place(i, r);
    }

    std::deque<Record> m_Records;
    // Map nodes come from a pool: a search inserts hundreds of them and frees them all at once.
    std::pmr::unsynchronized_pool_resource m_Pool;
    std::pmr::unordered_map<Node, Record*, Hash> m_Index;
    std::vector<Record*> m_Heap;
};
