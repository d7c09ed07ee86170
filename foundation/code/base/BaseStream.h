#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

// Abstract byte streams under files, chunks, commands and saved records. Positions, lengths and sizes are
// unsigned 32-bit byte counts. Every failure throws CBaseStreamException (or a subclass); nothing is returned
// as an error code.

class CBaseStreamInput {
public:
    virtual ~CBaseStreamInput() = default;

    // Copies exactly `length` bytes into `buffer` and advances; throws (code 1) when fewer are available,
    // leaving the position unchanged. Returns `length`.
    virtual uint32_t Read(void* buffer, uint32_t length) = 0;
    virtual bool IsEof() = 0;

    // Bytes that can still be read, where the stream knows it (memory windows, files, packed files).
    // Readers of counts and lengths from untrusted data check against it before allocating.
    virtual std::optional<uint32_t> BytesLeft() const { return std::nullopt; }
    // BytesLeft, answered inline where the bytes lie in memory: counts and strings ask it for every field.
    std::optional<uint32_t> BytesLeftFast() const {
        if (m_ReadCursor) return static_cast<uint32_t>(m_ReadEnd - m_ReadCursor);
        return BytesLeft();
    }
    // The next `length` bytes in place, the stream advanced past them, where the stream holds its bytes in
    // memory; null for every other stream. Throws the short-read error when fewer are left.
    const uint8_t* TakeInPlace(uint64_t length) {
        if (!m_ReadCursor) return nullptr;
        if (length > static_cast<uint64_t>(m_ReadEnd - m_ReadCursor)) ThrowReadError();
        const uint8_t* data = m_ReadCursor;
        m_ReadCursor += length;
        return data;
    }

    // Throws this stream's short-read error (memory: code 1 "Could not read all data!"; files and packed
    // files word it their own way).
    [[noreturn]] virtual void ThrowReadError() const;

    // One value of a fixed size, as Read would copy it. Records are read a field at a time, so a stream
    // whose bytes lie in memory hands them over here without a call through the table.
    template <typename T>
    [[gnu::always_inline]] void ReadValue(T& value) {
        if (static_cast<std::size_t>(m_ReadEnd - m_ReadCursor) >= sizeof(T)) {
            std::memcpy(&value, m_ReadCursor, sizeof(T));
            m_ReadCursor += sizeof(T);
        } else {
            Read(&value, sizeof(T));
        }
    }

protected:
    // The unread bytes [cursor, end) of a stream that holds them in memory, its position kept in the cursor;
    // null for every other stream, whose values all go through Read.
    const uint8_t* m_ReadCursor = nullptr;
    const uint8_t* m_ReadEnd = nullptr;
};

class CBaseStreamInputSeekable : public CBaseStreamInput {
public:
    // A new stream over the window [offset, offset + length) of this stream's data; owned by the caller.
    virtual CBaseStreamInputSeekable* CreateSubStream(uint32_t offset, uint32_t length) = 0;
    virtual void Skip(int32_t delta) = 0;
    virtual void Seek(uint32_t position) = 0;
    virtual uint32_t Tell() = 0;
};

class CBaseStreamOutput {
public:
    virtual ~CBaseStreamOutput() = default;
    virtual uint32_t Write(const void* buffer, uint32_t length) = 0;
};

class CBaseStreamOutputSeekable : public CBaseStreamOutput {
public:
    virtual void Skip(int32_t delta) = 0;
    virtual void Seek(uint32_t position) = 0;
    virtual uint32_t Tell() = 0;
};

// Typed operators: little-endian, floats as their IEEE 754 bit pattern. Each returns its stream.
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, unsigned char& value) { return in.ReadValue(value), in; }
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, signed char& value) { return in.ReadValue(value), in; }
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, char& value) { return in.ReadValue(value), in; }
// One byte, non-zero = true.
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, bool& value) {
    unsigned char b = 0;
    in.ReadValue(b);
    value = b != 0;
    return in;
}
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, unsigned short& value) { return in.ReadValue(value), in; }
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, short& value) { return in.ReadValue(value), in; }
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, unsigned int& value) { return in.ReadValue(value), in; }
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, int& value) { return in.ReadValue(value), in; }
inline CBaseStreamInput& operator>>(CBaseStreamInput& in, float& value) { return in.ReadValue(value), in; }
// u32 length, then the bytes. Long strings are read in bounded blocks (BaseReadArray), so a corrupt length fails with the
// stream's own read error instead of allocating what the data cannot hold.
CBaseStreamInput& operator>>(CBaseStreamInput& in, std::string& value);
// u32 count of UTF-16LE code units, then the units.
CBaseStreamInput& operator>>(CBaseStreamInput& in, std::u16string& value);

CBaseStreamOutput& operator<<(CBaseStreamOutput& out, unsigned char value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, signed char value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, char value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, bool value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, unsigned short value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, short value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, unsigned int value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, int value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, float value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const std::string& value);
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const std::u16string& value);

// Throws the stream's read error (code 1) unless `count` items of `itemSize` bytes can still be read where
// the stream knows its length. For counts read from data, before anything is allocated for them. Inline:
// records ask it for every list and string.
[[gnu::always_inline]] inline void BaseRequireBytes(CBaseStreamInput& in, uint64_t count,
                                                    uint64_t itemSize = 1) {
    const auto left = in.BytesLeftFast();
    if (!left) return;
    uint64_t need = 0;
    if (__builtin_mul_overflow(count, itemSize, &need) || need > *left) in.ThrowReadError();
}

// Reads a u32 count, then checks with BaseRequireBytes that `count` items of `itemSize` bytes can still be read.
[[gnu::always_inline]] inline uint32_t BaseReadCount(CBaseStreamInput& in, uint64_t itemSize) {
    uint32_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, itemSize);
    return count;
}

static_assert(std::endian::native == std::endian::little, "arrays are read and written as stored");

// Largest block BaseReadArray reads (and allocates) at once.
inline constexpr uint32_t kBaseReadBlockBytes = 1u << 20;

// Reads `count` items of the container's element type as stored (raw little-endian bytes) into `out`, replacing
// its contents. A count the data cannot hold fails with the stream's read error before anything is allocated
// where the stream knows its length (which then reads all in one go), and after at most one block of
// kBaseReadBlockBytes otherwise.
template <class Container>
void BaseReadArray(CBaseStreamInput& in, uint64_t count, Container& out) {
    using Item = typename Container::value_type;
    constexpr uint64_t kBlockItems = sizeof(Item) < kBaseReadBlockBytes ? kBaseReadBlockBytes / sizeof(Item) : 1;
    BaseRequireBytes(in, count, sizeof(Item));
    out.clear();
    if (in.BytesLeftFast() && count * sizeof(Item) <= UINT32_MAX) {
        // The stream holds them all (checked above): one allocation, one read.
        out.resize(count);
        if (count) in.Read(out.data(), uint32_t(count * sizeof(Item)));
        return;
    }
    while (out.size() < count) {
        const uint64_t before = out.size();
        const uint64_t block = count - before < kBlockItems ? count - before : kBlockItems;
        out.resize(before + block);
        in.Read(out.data() + before, uint32_t(block * sizeof(Item)));
    }
}

// Writes the items as stored (raw little-endian bytes), in writes of at most 1 GiB.
template <class Container>
void BaseWriteArray(CBaseStreamOutput& out, const Container& items) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(items.data());
    uint64_t left = uint64_t(items.size()) * sizeof(typename Container::value_type);
    while (left > 0) {
        const uint32_t block = left < (1u << 30) ? uint32_t(left) : 1u << 30;
        out.Write(bytes, block);
        bytes += block;
        left -= block;
    }
}
