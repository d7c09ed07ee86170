#include "BaseStream.h"

#include "BaseStreamException.h"

namespace {
template <typename T>
CBaseStreamInput& ReadRaw(CBaseStreamInput& in, T& value) {
    in.Read(&value, sizeof(T));
    return in;
}
template <typename T>
CBaseStreamOutput& WriteRaw(CBaseStreamOutput& out, const T& value) {
    out.Write(&value, sizeof(T));
    return out;
}

template <typename Str>
void ReadString(CBaseStreamInput& in, Str& value) {
    uint32_t count = 0;
    in >> count;
    BaseReadArray(in, count, value);
}
}  // namespace

static_assert(sizeof(float) == 4 && sizeof(unsigned int) == 4 && sizeof(unsigned short) == 2);

CBaseStreamInput& operator>>(CBaseStreamInput& in, unsigned char& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, signed char& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, char& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, bool& v) {
    unsigned char b = 0;
    in >> b;
    v = b != 0;
    return in;
}
CBaseStreamInput& operator>>(CBaseStreamInput& in, unsigned short& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, short& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, unsigned int& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, int& v) { return ReadRaw(in, v); }
CBaseStreamInput& operator>>(CBaseStreamInput& in, float& v) { return ReadRaw(in, v); }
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
    out.Write(v.data(), static_cast<uint32_t>(v.size() * 2));
    return out;
}

void BaseRequireBytes(CBaseStreamInput& in, uint64_t count, uint64_t itemSize) {
    const auto left = in.BytesLeft();
    if (!left) return;
    const uint64_t need = count * itemSize;
    if (itemSize != 0 && count > UINT64_MAX / itemSize) in.ThrowReadError();
    if (need > *left) in.ThrowReadError();
}

uint32_t BaseReadCount(CBaseStreamInput& in, uint64_t itemSize) {
    uint32_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, itemSize);
    return count;
}

void CBaseStreamInput::ThrowReadError() const { throw CBaseStreamException(1, "Could not read all data!"); }
