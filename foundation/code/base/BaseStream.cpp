/*
 * Implements the string reads and the typed writes on top of a stream's raw calls. Numbers go out
 * as their bytes in memory; strings go out as a 32-bit count of units followed by the units.
 * Reading a string takes one of three paths, depending on whether the stream holds its bytes in
 * memory, knows only how many are left, or knows neither.
 */
#include "BaseStream.h"

#include "BaseStreamException.h"

namespace {
template <typename T>
CBaseStreamOutput& WriteRaw(CBaseStreamOutput& out, const T& value) {
    out.Write(&value, sizeof(T));
    return out;
}

template <typename Str>
void ReadString(CBaseStreamInput& in, Str& value) {
    uint32_t count = 0;
    in >> count;
    // Strings are the commonest field of the game's records: where the bytes lie in memory they are copied
    // straight out; where only the length is known, one check and one read (BaseReadArray asks twice).
    using Char = typename Str::value_type;
    // Widened before multiplying: 0x80000001 two-byte units would wrap to 2 in 32 bits and pass
    // the check. A length beyond the data throws here, before the string allocates, with the count
    // already consumed.
    if (const uint8_t* data = in.TakeInPlace(uint64_t(count) * sizeof(Char))) {
        if constexpr (sizeof(Char) == 1) {
            value.assign(reinterpret_cast<const char*>(data), count);
        } else {
            // Copied bytewise because the units may start at an odd address, where reading them
            // through a char16_t pointer is not allowed.
            value.resize(count);
            if (count) std::memcpy(value.data(), data, size_t(count) * sizeof(Char));
        }
        return;
    }
    const std::optional<uint32_t> left = in.BytesLeft();
    if (!left) {
        // With no length to check against, the string grows block by block, so a false count
        // cannot force one huge allocation.
        BaseReadArray(in, count, value);
        return;
    }
    const uint64_t bytes = uint64_t(count) * sizeof(typename Str::value_type);
    // Passing this check also proves that the byte count fits the 32-bit length Read takes.
    if (bytes > *left) in.ThrowReadError();
    value.resize(count);
    if (count) in.Read(value.data(), uint32_t(bytes));
}
}  // namespace

static_assert(sizeof(float) == 4 && sizeof(unsigned int) == 4 && sizeof(unsigned short) == 2);

CBaseStreamInput& operator>>(CBaseStreamInput& in, std::string& v) {
    ReadString(in, v);
    return in;
}
CBaseStreamInput& operator>>(CBaseStreamInput& in, std::u16string& v) {
    ReadString(in, v);
    return in;
}

CBaseStreamOutput& operator<<(CBaseStreamOutput& out, unsigned char v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, signed char v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, char v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, bool v) { return out << static_cast<unsigned char>(v ? 1 : 0); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, unsigned short v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, short v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, unsigned int v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, int v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, float v) { return WriteRaw(out, v); }
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const std::string& v) {
    out << static_cast<uint32_t>(v.size());
    out.Write(v.data(), static_cast<uint32_t>(v.size()));
    return out;
}
CBaseStreamOutput& operator<<(CBaseStreamOutput& out, const std::u16string& v) {
    out << static_cast<uint32_t>(v.size());
    // Write counts bytes, the prefix counts units: three units give a prefix of 3 and 6 bytes.
    out.Write(v.data(), static_cast<uint32_t>(v.size() * 2));
    return out;
}

void CBaseStreamInput::ThrowReadError() const { throw CBaseStreamException(1, "Could not read all data!"); }
