#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "PathGoalBase.h"
#include "PathStorageMemory.h"

// The node storage of a search: every record ever reached (open and closed) in a hash table keyed by node,
// and a binary min-heap of the open records on f = estimate + cost. Records keep their addresses until
// Clear and are numbered in the order they were first reached. Hash names the map view's node hash: its
// operator(), the starting bucket count kInitialBuckets and the load kMaxLoad of the view's own tables.
//
// Heap order: a pushed entry moves up only while it is strictly below its parent, so it never passes an
// equal one; a pop walks the hole down to the smaller child (the right one on equal f), puts the last entry
// there and moves it up as a push does. These tie-breaks decide which of equal-cost paths a search finds.
//
// The table is open-addressed (linear probing, at most three quarters full) with slots of 8 bytes (the
// record's number and 32 bits of the key's hash), and the heap keeps each entry's f beside it: a search of
// thousands of nodes then touches few cache lines per step. Tables and record blocks come from and go back
// to PathStorageMemory, so a running game's searches reuse each other's memory.
template <class NodeT, class Hash>
class CPathStorageDefault {
public:
    using Node = NodeT;
    using Record = SPathNodeRecord<Node>;

    // The records in the order first reached.
    class CRecordList {
    public:
        size_t size() const { return m_Count; }
        bool empty() const { return m_Count == 0; }
        const Record& operator[](size_t i) const { return m_Blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }

    private:
        friend class CPathStorageDefault;
        Record& At(size_t i) const { return m_Blocks[i >> kBlockShift][i & (kBlockSize - 1)]; }
        std::vector<Record*> m_Blocks;
        size_t m_Count = 0;
    };

    CPathStorageDefault() {
        size_t slotCount = 16;
        while (slotCount * 3 < size_t(double(Hash::kInitialBuckets) * double(Hash::kMaxLoad)) * 4)
            slotCount *= 2;
        Allocate(slotCount);
        m_Heap.reserve(128);
    }
    virtual ~CPathStorageDefault() {
        PathStorageMemory::Give(m_Slots, m_SlotCount * sizeof(SSlot));
        for (Record* block : m_Records.m_Blocks) PathStorageMemory::Give(block, kBlockSize * sizeof(Record));
    }
    CPathStorageDefault(const CPathStorageDefault&) = delete;
    CPathStorageDefault& operator=(const CPathStorageDefault&) = delete;

    Record* Find(const Node& key) const { return RecordOf(m_Slots[Probe(key)]); }
    // A start record: inserted and pushed; one already there is overwritten (and pushed unless queued).
    void Seed(const Record& record) {
        const size_t slot = Probe(record.key);
        Record* r = RecordOf(m_Slots[slot]);
        if (!r) {
            Push(Add(slot, record));
            return;
        }
        Replace(r, record);
    }
    // The candidate replaces the record of its key only when that one's f is strictly larger; a closed
    // record replaced is open again.
    void Relax(const Record& candidate) {
        const size_t slot = Probe(candidate.key);
        Record* r = RecordOf(m_Slots[slot]);
        if (!r) {
            Push(Add(slot, candidate));
            return;
        }
        if (!(r->Total() > candidate.Total())) return;
        Replace(r, candidate);
    }
    // Relax for a caller that looked the key up already: existing is what Find gave for it.
    void Relax(const Record& candidate, Record* existing) {
        if (!existing) {
            Push(Add(Probe(candidate.key), candidate));
            return;
        }
        if (!(existing->Total() > candidate.Total())) return;
        Replace(existing, candidate);
    }
    bool IsHeapEmpty() const { return m_Heap.empty(); }
    // The open record at heap place i (0: the next to pop), or null past the end.
    const Record* PeekHeap(size_t i) const { return i < m_Heap.size() ? m_Heap[i].record : nullptr; }
    size_t GetHeapSize() const { return m_Heap.size(); }
    // Preconditions: the heap is not empty. The record stays in the table, still open.
    Record* Pop() {
        Record* top = m_Heap.front().record;
        top->heapIndex = Record::kNotInHeap;
        const SHeapEntry last = m_Heap.back();
        m_Heap.pop_back();
        const size_t n = m_Heap.size();
        if (n == 0) return top;
        size_t hole = 0;
        for (;;) {
            const size_t left = 2 * hole + 1;
            if (left >= n) break;
            const size_t right = left + 1;
            const size_t child = (right < n && !(m_Heap[left].total < m_Heap[right].total)) ? right : left;
            Place(hole, m_Heap[child]);
            hole = child;
        }
        MoveUp(hole, last);
        return top;
    }
    void Clear() {
        m_Heap.clear();
        std::memset(static_cast<void*>(m_Slots), 0, m_SlotCount * sizeof(SSlot));
        m_Used = 0;
        m_Records.m_Count = 0;  // the blocks are kept for the next search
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
    const CRecordList& GetRecords() const { return m_Records; }
    // Among the closed records the one with the smallest cost + estimate (the first on ties, in record
    // order): its key goes to out and its total is returned; 0 (out untouched) when none is closed.
    float FindBestClosedNode(Node& out) const {
        const Record* best = nullptr;
        for (size_t i = 0; i < m_Records.size(); ++i) {
            const Record& r = m_Records[i];
            if (r.state == Record::STATE_CLOSED && (!best || r.Total() < best->Total())) best = &r;
        }
        if (!best) return 0.0f;
        out = best->key;
        return best->Total();
    }
    // The cost + estimate of the first record of the key, in record order; 0 when there is none.
    float GetNodeScore(const Node& key) const {
        for (size_t i = 0; i < m_Records.size(); ++i) {
            if (m_Records[i].key == key) return m_Records[i].Total();
        }
        return 0.0f;
    }
    size_t GetBucketCount() const { return m_SlotCount; }

private:
    static constexpr size_t kBlockShift = 8;
    static constexpr size_t kBlockSize = size_t(1) << kBlockShift;
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);

    struct SSlot {
        uint32_t number = 0;  // the record's number + 1; 0: empty
        uint32_t tag = 0;     // high bits of the spread hash, to skip most foreign keys unread
    };
    struct SHeapEntry {
        float total;
        Record* record;
    };

    // Preconditions: the old table (if any) is handed back or kept by the caller.
    void Allocate(size_t slotCount) {
        m_Slots = static_cast<SSlot*>(PathStorageMemory::Take(slotCount * sizeof(SSlot)));
        m_SlotCount = slotCount;
        std::memset(static_cast<void*>(m_Slots), 0, slotCount * sizeof(SSlot));
        m_Shift = 32;
        for (size_t s = slotCount; s > 1; s >>= 1) --m_Shift;
    }
    Record* RecordOf(const SSlot& slot) const {
        return slot.number ? &m_Records.At(slot.number - 1) : nullptr;
    }
    // The high word of the node hash spread by a Fibonacci multiply (pointer hashes have low bits that
    // never change); a key's first slot is the tag's top bits, so growing needs no key.
    static uint32_t Tag(const Node& key) { return uint32_t((uint64_t(Hash()(key)) * 0x9E3779B97F4A7C15ull) >> 32); }
    // The slot holding the key, or the empty one where it belongs.
    size_t Probe(const Node& key) const {
        const uint32_t tag = Tag(key);
        const size_t mask = m_SlotCount - 1;
        size_t i = size_t(tag >> m_Shift);
        for (;;) {
            const SSlot& s = m_Slots[i];
            if (!s.number || (s.tag == tag && m_Records.At(s.number - 1).key == key)) return i;
            i = (i + 1) & mask;
        }
    }
    // The empty slot for a key known to be absent.
    size_t ProbeEmpty(uint32_t tag) const {
        const size_t mask = m_SlotCount - 1;
        size_t i = size_t(tag >> m_Shift);
        while (m_Slots[i].number) i = (i + 1) & mask;
        return i;
    }
    Record* Add(size_t slot, const Record& record) {
        if ((m_Used + 1) * 4 > m_SlotCount * 3) {
            Grow();
            slot = ProbeEmpty(Tag(record.key));
        }
        const size_t i = m_Records.m_Count;
        if ((i >> kBlockShift) == m_Records.m_Blocks.size()) {
            m_Records.m_Blocks.reserve(m_Records.m_Blocks.size() + 1);
            m_Records.m_Blocks.push_back(static_cast<Record*>(PathStorageMemory::Take(kBlockSize * sizeof(Record))));
        }
        Record* r = new (&m_Records.At(i)) Record(record);
        ++m_Records.m_Count;
        m_Slots[slot] = SSlot{uint32_t(i + 1), Tag(record.key)};
        ++m_Used;
        return r;
    }
    void Grow() {
        SSlot* const old = m_Slots;
        const size_t count = m_SlotCount;
        Allocate(count * 2);
        for (size_t i = 0; i < count; ++i) {
            if (old[i].number) m_Slots[ProbeEmpty(old[i].tag)] = old[i];
        }
        PathStorageMemory::Give(old, count * sizeof(SSlot));
    }
    void Replace(Record* r, const Record& record) {
        const uint32_t place = r->heapIndex;
        *r = record;
        r->heapIndex = place;
        if (place == Record::kNotInHeap) Push(r);
        else MoveUp(place, SHeapEntry{r->Total(), r});
    }
    void Push(Record* r) {
        m_Heap.push_back(SHeapEntry{r->Total(), r});
        MoveUp(m_Heap.size() - 1, m_Heap.back());
    }
    void Place(size_t i, const SHeapEntry& e) {
        m_Heap[i] = e;
        e.record->heapIndex = uint32_t(i);
    }
    void MoveUp(size_t i, const SHeapEntry e) {
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (!(e.total < m_Heap[parent].total)) break;
            Place(i, m_Heap[parent]);
            i = parent;
        }
        Place(i, e);
    }

    CRecordList m_Records;
    SSlot* m_Slots = nullptr;
    size_t m_SlotCount = 0;
    size_t m_Used = 0;
    uint32_t m_Shift = 32;  // 32 − log2 of the slot count
    std::vector<SHeapEntry> m_Heap;
};
