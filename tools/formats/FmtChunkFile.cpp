/*
 * Writes and reads a chunk container: five 32-bit words of header, then chunks of a small header
 * and their stored bytes, all little-endian. A chunk header takes 12 bytes in format 2 and 16 in
 * format 3, which adds the unpacked size. The reader goes through Cursor, which throws when the
 * bytes run out.
 */
#include "FmtChunkFile.h"

#include <stdexcept>

namespace {
void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

struct Cursor {
    const std::string& bytes;
    size_t at = 0;
    void Need(size_t n) const {
        // Subtracting avoids the wrap that at + n could have with a huge n; at never passes the
        // end, since each read checks before it advances.
        if (bytes.size() - at < n) throw std::runtime_error("chunk file ends early at " + std::to_string(at));
    }
    uint16_t U16() {
        Need(2);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        at += 2;
        return uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t U32() {
        Need(4);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        at += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    std::string Bytes(size_t n) {
        Need(n);
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
};
}  // namespace

std::string FmtCnkWriteFile(const FmtCnkFileHeader& header, const std::vector<FmtCnkChunk>& chunks) {
    std::string out;
    Put32(out, header.magic);
    Put32(out, header.format);
    Put32(out, header.callerWordA);
    Put32(out, header.callerWordB);
    Put32(out, header.reserved);
    for (const FmtCnkChunk& c : chunks) {
        // Given stored bytes go out as they are, whatever the compressed flag says, and the size
        // fields can be overridden too, so a caller can write chunks that contradict themselves.
        const std::string stored =
            c.storedBytes ? *c.storedBytes : (c.compressed ? FmtZlibCompress(c.payload) : c.payload);
        Put16(out, c.id);
        Put16(out, c.key);
        Put16(out, c.compressed ? 1 : 0);
        Put32(out, c.storedSize.value_or(uint32_t(stored.size())));
        Put16(out, c.version);
        if (header.format != 2) Put32(out, c.unpackedSize.value_or(uint32_t(c.payload.size())));
        out += stored;
    }
    return out;
}

FmtCnkFile FmtCnkReadFile(const std::string& bytes) {
    Cursor in{bytes};
    FmtCnkFile file;
    file.header.magic = in.U32();
    file.header.format = in.U32();
    file.header.callerWordA = in.U32();
    file.header.callerWordB = in.U32();
    file.header.reserved = in.U32();
    if (file.header.magic != 0xDD72DD12u) throw std::runtime_error("wrong magic");
    if (file.header.format != 2 && file.header.format != 3) throw std::runtime_error("wrong format");
    while (in.at < bytes.size()) {
        FmtCnkReadChunk c;
        c.id = in.U16();
        c.key = in.U16();
        c.flags = in.U16();
        c.storedSize = in.U32();
        c.version = in.U16();
        // Format 2 holds no unpacked size, so the stored size stands in and a plain chunk passes
        // the equality check below.
        c.unpackedSize = file.header.format == 3 ? in.U32() : c.storedSize;
        // In format 3 id 0 ends the list once its whole header is read, and later bytes are
        // ignored; in format 2 it is an ordinary chunk.
        if (file.header.format == 3 && c.id == 0) break;
        c.storedBytes = in.Bytes(c.storedSize);
        if (c.flags & 1) {
            c.payload = FmtZlibInflate(c.storedBytes, c.unpackedSize, file.header.format == 3);
        } else {
            if (c.unpackedSize != c.storedSize)
                throw std::runtime_error("stored chunk with another unpacked size");
            c.payload = c.storedBytes;
        }
        file.chunks.push_back(std::move(c));
    }
    return file;
}
