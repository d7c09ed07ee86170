/*
 * Reads and writes byte streams in memory. An input keeps a window into a block and two pointers,
 * the read cursor and its end, which SetPosition derives from the window; sub-streams read the
 * same bytes through windows of their own. Linked sharers carry one ownership flag among them,
 * which LeaveChain passes on or uses to free the block. An output writes at its position and moves
 * to a larger buffer when the write would pass the capacity.
 */
#include "BaseMemoryStream.h"

#include <algorithm>
#include <cstring>

#include <new>

#include "BaseStreamException.h"
#include "OsMemory.h"

namespace {
[[noreturn]] void ThrowBadPosition() { throw CBaseStreamException(1, "Invalid seek position!"); }

// Output buffers of megabytes (a world's chunk) are written once and dropped: huge pages spare the page
// faults of filling them.
uint8_t* AllocateOutputBuffer(uint32_t capacity) {
    void* block = os::AllocateLargeBlock(capacity);
    if (!block) throw std::bad_alloc();
    return static_cast<uint8_t*>(block);
}
}  // namespace

CBaseMemoryStreamInput::CBaseMemoryStreamInput(const void* data, uint32_t length, bool copy)
    : m_WindowLength(length) {
    if (copy) {
        auto* block = new uint8_t[length ? length : 1];
        if (length) std::memcpy(block, data, length);
        m_Data = block;
        m_OwnsData = true;
    } else {
        m_Data = static_cast<const uint8_t*>(data);
    }
    SetPosition(0);
}

CBaseMemoryStreamInput::CBaseMemoryStreamInput(std::unique_ptr<uint8_t[]> block, uint32_t length)
    : m_WindowLength(length) {
    if (!block) block = std::make_unique<uint8_t[]>(1);  // the stream always owns a block
    m_Data = block.release();
    m_OwnsData = true;
    SetPosition(0);
}

CBaseMemoryStreamInput::CBaseMemoryStreamInput(const CBaseMemoryStreamInput& other)
    : CBaseStreamInputSeekable() {
    CopyWindowFrom(other);
}

CBaseMemoryStreamInput& CBaseMemoryStreamInput::operator=(const CBaseMemoryStreamInput& other) {
    if (this == &other) return *this;
    // When both streams share a block, leaving passes ownership to a sharer that stays, so the
    // other's bytes are still there for the copy.
    LeaveChain();
    CopyWindowFrom(other);
    return *this;
}

void CBaseMemoryStreamInput::CopyWindowFrom(const CBaseMemoryStreamInput& other) {
    auto* block = new uint8_t[other.m_WindowLength ? other.m_WindowLength : 1];
    // Only the window is copied: a sub-stream with start 100 and length 20 becomes a 20-byte block
    // with start 0.
    if (other.m_WindowLength) std::memcpy(block, other.m_Data + other.m_WindowStart, other.m_WindowLength);
    m_Data = block;
    m_OwnsData = true;
    m_WindowStart = 0;
    m_WindowLength = other.m_WindowLength;
    m_NextSharer = m_PrevSharer = nullptr;
    SetPosition(0);
}

void CBaseMemoryStreamInput::SetPosition(uint32_t position) {
    m_ReadCursor = m_Data + m_WindowStart + position;
    m_ReadEnd = m_Data + m_WindowStart + m_WindowLength;
}

CBaseMemoryStreamInput::~CBaseMemoryStreamInput() { LeaveChain(); }

void CBaseMemoryStreamInput::LeaveChain() {
    if (m_PrevSharer) m_PrevSharer->m_NextSharer = m_NextSharer;
    if (m_NextSharer) m_NextSharer->m_PrevSharer = m_PrevSharer;
    if (m_OwnsData) {
        if (m_NextSharer) {
            m_NextSharer->m_OwnsData = true;
        } else if (m_PrevSharer) {
            // The block is still read further up the chain: hand ownership back there.
            m_PrevSharer->m_OwnsData = true;
        } else {
            delete[] m_Data;
        }
    }
    m_NextSharer = m_PrevSharer = nullptr;
    m_OwnsData = false;
    m_Data = nullptr;
    m_ReadCursor = m_ReadEnd = nullptr;
}

uint32_t CBaseMemoryStreamInput::Read(void* buffer, uint32_t length) {
    // Compares with what is left, so a short read throws before the cursor moves: with 2 bytes
    // left, a read of 4 takes none.
    if (length > static_cast<uint32_t>(m_ReadEnd - m_ReadCursor))
        throw CBaseStreamException(1, "Could not read all data!");
    // Records are read a field at a time: the field sizes copy inline instead of through a library call.
    switch (length) {
        case 0: break;
        case 1: std::memcpy(buffer, m_ReadCursor, 1); break;
        case 2: std::memcpy(buffer, m_ReadCursor, 2); break;
        case 4: std::memcpy(buffer, m_ReadCursor, 4); break;
        case 8: std::memcpy(buffer, m_ReadCursor, 8); break;
        default: std::memcpy(buffer, m_ReadCursor, length); break;
    }
    m_ReadCursor += length;
    return length;
}

bool CBaseMemoryStreamInput::IsEof() { return m_ReadCursor >= m_ReadEnd; }

std::optional<uint32_t> CBaseMemoryStreamInput::BytesLeft() const {
    return static_cast<uint32_t>(m_ReadEnd - m_ReadCursor);
}

CBaseMemoryStreamInput* CBaseMemoryStreamInput::CreateSubStream(uint32_t offset, uint32_t length) {
    // Subtracting avoids a wrapped sum: in a window of 10, offset 8 with length 0xFFFFFFFF would
    // add up to 7, but is refused as more than 2.
    if (offset > m_WindowLength || length > m_WindowLength - offset) ThrowBadPosition();
    auto* sub = new CBaseMemoryStreamInput();
    sub->m_Data = m_Data;
    sub->m_WindowStart = m_WindowStart + offset;
    sub->m_WindowLength = length;
    sub->SetPosition(0);
    // A borrowed block has no owner to hand on, so its sub-streams stay unlinked; an owner, or a
    // sharer with a predecessor, appends the new one to the chain's end.
    if (m_OwnsData || m_PrevSharer) {
        CBaseMemoryStreamInput* last = this;
        while (last->m_NextSharer) last = last->m_NextSharer;
        last->m_NextSharer = sub;
        sub->m_PrevSharer = last;
    }
    return sub;
}

void CBaseMemoryStreamInput::Skip(int32_t delta) {
    // A negative delta works by wrapping: in a window of 100, -4 from position 10 gives 6, and
    // from 2 gives 0xFFFFFFFE, which the check below refuses.
    const uint32_t target = Tell() + static_cast<uint32_t>(delta);
    if (target >= m_WindowLength) ThrowBadPosition();
    SetPosition(target);
}

void CBaseMemoryStreamInput::Seek(uint32_t position) {
    // An empty window refuses even position 0.
    if (position >= m_WindowLength) ThrowBadPosition();
    SetPosition(position);
}

CBaseMemoryStreamOutput::CBaseMemoryStreamOutput(uint32_t initialCapacity) : m_Capacity(initialCapacity) {
    if (initialCapacity) m_Buffer = AllocateOutputBuffer(initialCapacity);
}

CBaseMemoryStreamOutput::~CBaseMemoryStreamOutput() { os::FreeLargeBlock(m_Buffer); }

uint32_t CBaseMemoryStreamOutput::Write(const void* buffer, uint32_t length) {
    const uint64_t needed = uint64_t(m_Position) + length;
    if (needed > UINT32_MAX) throw CBaseStreamException(8, "Could not write all data");
    if (needed > m_Capacity) {
        const uint32_t newCapacity = uint32_t(std::max<uint64_t>(uint64_t(m_Capacity) * 2, needed));
        // Allocated before any member changes, so a std::bad_alloc leaves the stream as it was.
        uint8_t* grown = AllocateOutputBuffer(newCapacity);
        // The position may lie past the old capacity after a Seek: keep what existed, zero the gap.
        const uint32_t kept = std::min(m_Position, m_Capacity);
        // With capacity 16 and position 20, a 4-byte write keeps 16 bytes and zeroes bytes 16 to
        // 19. With the position below the capacity, only the bytes before it are kept.
        if (kept) std::memcpy(grown, m_Buffer, kept);
        if (m_Position > kept) std::memset(grown + kept, 0, m_Position - kept);
        os::FreeLargeBlock(m_Buffer);
        m_Buffer = grown;
        m_Capacity = newCapacity;
    }
    // A zero length may come with a null buffer, which memcpy must not get.
    if (length) std::memcpy(m_Buffer + m_Position, buffer, length);
    m_Position += length;
    return length;
}
