#pragma once

#include <cstdint>
#include <memory>

#include "BaseStream.h"

// Reads a block of memory through a window. Several inputs may share one block: sub-streams of an owning
// stream (or of a stream already in a chain) join a chain of sharers, and the block lives until the last
// linked sharer is destroyed, whichever order they go in. Not thread-safe.
class CBaseMemoryStreamInput : public CBaseStreamInputSeekable {
public:
    // With `copy` the bytes are copied into a block this stream owns; otherwise they are borrowed and must
    // outlive this stream and every sub-stream made from it.
    CBaseMemoryStreamInput(const void* data, uint32_t length, bool copy);
    // Takes over `block` (at least `length` bytes; may be null when `length` is 0) without copying it.
    CBaseMemoryStreamInput(std::unique_ptr<uint8_t[]> block, uint32_t length);
    // Copies the other stream's window into a block of its own (position 0, no sharers).
    CBaseMemoryStreamInput(const CBaseMemoryStreamInput& other);
    CBaseMemoryStreamInput& operator=(const CBaseMemoryStreamInput& other);
    ~CBaseMemoryStreamInput() override;

    uint32_t Read(void* buffer, uint32_t length) override;
    bool IsEof() override;
    std::optional<uint32_t> BytesLeft() const override;

    // Throws code 1 "Invalid seek position!" when the window would reach past this stream's own.
    CBaseMemoryStreamInput* CreateSubStream(uint32_t offset, uint32_t length) override;
    // Both refuse a target at or past the window length (code 1 "Invalid seek position!").
    void Skip(int32_t delta) override;
    void Seek(uint32_t position) override;
    uint32_t Tell() override { return static_cast<uint32_t>(m_ReadCursor - (m_Data + m_WindowStart)); }

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetWindowLength() const { return m_WindowLength; }

private:
    CBaseMemoryStreamInput() = default;
    void LeaveChain();
    void CopyWindowFrom(const CBaseMemoryStreamInput& other);
    // Points the read cursor at `position` of the window (the position lives in the cursor).
    void SetPosition(uint32_t position);

    const uint8_t* m_Data = nullptr;
    bool m_OwnsData = false;
    uint32_t m_WindowStart = 0;
    uint32_t m_WindowLength = 0;
    CBaseMemoryStreamInput* m_NextSharer = nullptr;
    CBaseMemoryStreamInput* m_PrevSharer = nullptr;
};

// Collects bytes in a growable buffer. The position is also the size: seeking back and writing shortens the
// stream to the end of that write.
class CBaseMemoryStreamOutput : public CBaseStreamOutputSeekable {
public:
    explicit CBaseMemoryStreamOutput(uint32_t initialCapacity = 0);
    ~CBaseMemoryStreamOutput() override;
    CBaseMemoryStreamOutput(const CBaseMemoryStreamOutput&) = delete;
    CBaseMemoryStreamOutput& operator=(const CBaseMemoryStreamOutput&) = delete;

    uint32_t Write(const void* buffer, uint32_t length) override;
    void Skip(int32_t delta) override { m_Position += static_cast<uint32_t>(delta); }
    void Seek(uint32_t position) override { m_Position = position; }
    uint32_t Tell() override { return m_Position; }

    uint32_t GetSize() const { return m_Position; }
    // Valid until the next write or the stream's destruction; null while nothing was ever allocated.
    const uint8_t* GetData() const { return m_Buffer; }
    uint32_t GetCapacity() const { return m_Capacity; }

private:
    uint8_t* m_Buffer = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Position = 0;
};
