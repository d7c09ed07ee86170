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
// Clear or Release and are numbered in the order they were first reached. Hash names the map view's node hash: its
// operator(), the starting bucket count kInitialBuckets and the load kMaxLoad of the view's own tables.
//
// Heap order: a pushed entry moves up only while it is strictly below its parent, so it never passes an
// equal one; a pop walks the hole down to the smaller child (the right one on equal f), puts the last entry
// there and moves it up as a push does. These tie-breaks decide which of equal-cost paths a search finds.
//
// The table is open-addressed (linear probing, at most three quarters full) with slots of 8 bytes (the
// record's number and 32 bits of the key's hash), and the heap keeps each entry's f beside it: a search of
// thousands of nodes then touches few cache lines per step. Table, heap and record blocks are taken from
// PathStorageMemory when the first record comes and go back to it on Release or destruction, so a running
// game's searches reuse each other's memory while it is still in the cache, and a search waiting for its turn
// holds none. A table is never cleared whole: its slots number the records above the table's stamp, and a
// slot at or below it is empty, so emptying the storage only raises the stamp past the numbers it handed out.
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

    CPathStorageDefault() = default;
    virtual ~CPathStorageDefault() { Release(); }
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
    bool IsHeapEmpty() const { return m_HeapSize == 0; }
    // The open record at heap place i (0: the next to pop), or null past the end.
    const Record* PeekHeap(size_t i) const { return i < m_HeapSize ? m_Heap[i].record : nullptr; }
    size_t GetHeapSize() const { return m_HeapSize; }
    // Preconditions: the heap is not empty. The record stays in the table, still open.
    Record* Pop() {
        Record* top = m_Heap[0].record;
        top->heapIndex = Record::kNotInHeap;
        const SHeapEntry last = m_Heap[--m_HeapSize];
        const size_t n = m_HeapSize;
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
    // Empties the storage, keeping its memory for the next search.
    void Clear() {
        m_HeapSize = 0;
        if (m_SlotCount != 0) {
            const uint32_t stamp = m_Stamp + uint32_t(m_Records.m_Count);
            if (stamp > PathStorageMemory::kMaxStamp) {
                std::memset(static_cast<void*>(m_Slots), 0, m_SlotCount * sizeof(SSlot));
                m_Stamp = 0;
            } else {
                m_Stamp = stamp;
            }
        }
        m_Records.m_Count = 0;
    }
    // Empties the storage and hands its memory back for other searches.
    void Release() noexcept {
        if (m_SlotCount != 0)
            PathStorageMemory::GiveTable(m_Slots, m_SlotCount * sizeof(SSlot), m_Stamp + uint32_t(m_Records.m_Count));
        SetTable(PathStorageMemory::STable{&s_NoSlot, 0}, 0);
        PathStorageMemory::Give(m_Heap, m_HeapCapacity * sizeof(SHeapEntry));
        m_Heap = nullptr;
        m_HeapSize = m_HeapCapacity = 0;
        for (Record* block : m_Records.m_Blocks) PathStorageMemory::Give(block, kBlockSize * sizeof(Record));
        m_Records.m_Blocks.clear();
        m_Records.m_Count = 0;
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
    // The table's slots; before the first record, the number it will start with.
    size_t GetBucketCount() const { return m_SlotCount != 0 ? m_SlotCount : InitialSlotCount(); }

private:
    static constexpr size_t kBlockShift = 8;
    static constexpr size_t kBlockSize = size_t(1) << kBlockShift;
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);

    struct SSlot {
        uint32_t number = 0;  // the table's stamp + the record's number + 1; at or below the stamp: empty
        uint32_t tag = 0;     // high bits of the spread hash, to skip most foreign keys unread
    };
    struct SHeapEntry {
        float total;
        Record* record;
    };

    static constexpr size_t kInitialHeap = 128;

    static size_t InitialSlotCount() {
        size_t slotCount = 16;
        while (slotCount * 3 < size_t(double(Hash::kInitialBuckets) * double(Hash::kMaxLoad)) * 4) slotCount *= 2;
        return slotCount;
    }
    // Preconditions: the old table (if any) is handed back or kept by the caller.
    void SetTable(PathStorageMemory::STable table, size_t slotCount) {
        m_Slots = static_cast<SSlot*>(table.memory);
        m_Stamp = table.stamp;
        m_SlotCount = slotCount;
        m_Mask = slotCount != 0 ? slotCount - 1 : 0;
        m_Shift = 32;
        for (size_t s = slotCount; s > 1; s >>= 1) --m_Shift;
    }
    Record* RecordOf(const SSlot& slot) const {
        return slot.number > m_Stamp ? &m_Records.At(slot.number - m_Stamp - 1) : nullptr;
    }
    // The high word of the node hash spread by a Fibonacci multiply (pointer hashes have low bits that
    // never change); a key's first slot is the tag's top bits, so growing needs no key.
    static uint32_t Tag(const Node& key) { return uint32_t((uint64_t(Hash()(key)) * 0x9E3779B97F4A7C15ull) >> 32); }
    // The slot holding the key, or the empty one where it belongs (before the first record the shared empty
    // slot, never written).
    size_t Probe(const Node& key) const {
        const uint32_t tag = Tag(key);
        size_t i = size_t(tag) >> m_Shift;
        for (;;) {
            const SSlot& s = m_Slots[i];
            if (s.number <= m_Stamp || (s.tag == tag && m_Records.At(s.number - m_Stamp - 1).key == key)) return i;
            i = (i + 1) & m_Mask;
        }
    }
    // The empty slot for a key known to be absent.
    size_t ProbeEmpty(uint32_t tag) const {
        size_t i = size_t(tag) >> m_Shift;
        while (m_Slots[i].number > m_Stamp) i = (i + 1) & m_Mask;
        return i;
    }
    Record* Add(size_t slot, const Record& record) {
        const size_t i = m_Records.m_Count;
        if ((i + 1) * 4 > m_SlotCount * 3) {
            Grow();
            slot = ProbeEmpty(Tag(record.key));
        }
        if ((i >> kBlockShift) == m_Records.m_Blocks.size()) {
            // Room first, so that a block taken is never lost.
            if (m_Records.m_Blocks.size() == m_Records.m_Blocks.capacity())
                m_Records.m_Blocks.reserve(std::max<size_t>(8, 2 * m_Records.m_Blocks.size()));
            m_Records.m_Blocks.push_back(static_cast<Record*>(PathStorageMemory::Take(kBlockSize * sizeof(Record))));
        }
        Record* r = new (&m_Records.At(i)) Record(record);
        ++m_Records.m_Count;
        // Fewer than 2^31 records fit in memory, so the number stays within 32 bits above any stamp handed out.
        m_Slots[slot] = SSlot{m_Stamp + uint32_t(i + 1), Tag(record.key)};
        return r;
    }
    // The first table, or one of twice the slots with every record moved over.
    void Grow() {
        SSlot* const old = m_Slots;
        const size_t count = m_SlotCount;
        const uint32_t oldStamp = m_Stamp;
        const size_t slotCount = count != 0 ? count * 2 : InitialSlotCount();
        SetTable(PathStorageMemory::TakeTable(slotCount * sizeof(SSlot)), slotCount);
        if (count == 0) return;
        for (size_t i = 0; i < count; ++i) {
            if (old[i].number > oldStamp)
                m_Slots[ProbeEmpty(old[i].tag)] = SSlot{old[i].number - oldStamp + m_Stamp, old[i].tag};
        }
        PathStorageMemory::GiveTable(old, count * sizeof(SSlot), oldStamp + uint32_t(m_Records.m_Count));
    }
    void Replace(Record* r, const Record& record) {
        const uint32_t place = r->heapIndex;
        *r = record;
        r->heapIndex = place;
        if (place == Record::kNotInHeap) Push(r);
        else MoveUp(place, SHeapEntry{r->Total(), r});
    }
    void Push(Record* r) {
        if (m_HeapSize == m_HeapCapacity) GrowHeap();
        MoveUp(m_HeapSize++, SHeapEntry{r->Total(), r});
    }
    void GrowHeap() {
        const size_t capacity = m_HeapCapacity != 0 ? m_HeapCapacity * 2 : kInitialHeap;
        auto* heap = static_cast<SHeapEntry*>(PathStorageMemory::Take(capacity * sizeof(SHeapEntry)));
        if (m_HeapSize != 0) std::memcpy(static_cast<void*>(heap), m_Heap, m_HeapSize * sizeof(SHeapEntry));
        PathStorageMemory::Give(m_Heap, m_HeapCapacity * sizeof(SHeapEntry));
        m_Heap = heap;
        m_HeapCapacity = capacity;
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

    // Every storage without a table probes this one empty slot.
    static inline SSlot s_NoSlot{};

    CRecordList m_Records;
    SSlot* m_Slots = &s_NoSlot;
    size_t m_SlotCount = 0;  // 0: no table taken yet
    size_t m_Mask = 0;
    uint32_t m_Shift = 32;  // 32 − log2 of the slot count
    uint32_t m_Stamp = 0;   // slots numbered at or below it are empty
    SHeapEntry* m_Heap = nullptr;
    size_t m_HeapSize = 0;
    size_t m_HeapCapacity = 0;
};
