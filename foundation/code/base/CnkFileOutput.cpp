/*
 * Builds each chunk in memory and appends it to a stream behind a header that carries its sizes,
 * which is why nothing of a chunk reaches the stream before EndChunk. BeginChunk resets the shared
 * m_ChunkHeader and hands out m_ChunkBuffer; EndChunk passes that buffer through Compress if
 * wanted, completes the header and writes both. DiscardChunk returns the writer to the state
 * without an open chunk, before each new chunk and after each finished or failed one. m_Error
 * keeps the latest failure and is not cleared by a later success, so IsOk speaks for the whole
 * file.
 */
#include "CnkFileOutput.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <new>

#include "BaseMemoryStream.h"
#include "FsFileOutput.h"
#include "OsMemory.h"

namespace {
// Storing byte by byte keeps the layout little-endian on every host and allows unaligned fields,
// such as the 32-bit stored size at offset 6. The magic 0xDD72DD12 becomes 12 DD 72 DD.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The level of zlib's compress, so both compressors trade size for time alike.
constexpr int kDeflateLevel = 6;
}  // namespace

void CCnkFileOutput::SDeflaterDeleter::operator()(libdeflate_compressor* deflater) const {
    libdeflate_free_compressor(deflater);
}

void CCnkFileOutput::SBlockDeleter::operator()(uint8_t* block) const { os::FreeLargeBlock(block); }

CCnkFileOutput::CCnkFileOutput(const std::string& path, uint32_t callerWordA, uint32_t callerWordB,
                               bool compress)
    : m_Compress(compress) {
    m_FileHeader.callerWordA = callerWordA;
    m_FileHeader.callerWordB = callerWordB;
    auto file = std::make_unique<CFsFileOutput>(path, false, true, false);
    // Both raw pointers are taken before the move. m_File serves all writing, while m_FsFile keeps
    // the concrete type that IsEof needs.
    m_FsFile = file.get();
    m_File = file.get();
    m_OwnedFile = std::move(file);
    m_File->Seek(0);
    WriteFileHeader();
}

CCnkFileOutput::CCnkFileOutput(CBaseStreamOutputSeekable* stream, uint32_t callerWordA, uint32_t callerWordB,
                               bool compress)
    : m_File(stream), m_Compress(compress) {
    m_FileHeader.callerWordA = callerWordA;
    m_FileHeader.callerWordB = callerWordB;
    if (!m_File) {
        m_Error = ERROR_NO_FILE;
        return;
    }
    m_File->Seek(0);
    WriteFileHeader();
}

CCnkFileOutput::~CCnkFileOutput() = default;

void CCnkFileOutput::WriteFileHeader() {
    uint8_t bytes[kCnkFileHeaderSize];
    Put32(bytes, m_FileHeader.magic);
    Put32(bytes + 4, m_FileHeader.formatVersion);
    Put32(bytes + 8, m_FileHeader.callerWordA);
    Put32(bytes + 12, m_FileHeader.callerWordB);
    Put32(bytes + 16, m_FileHeader.reserved);
    m_File->Write(bytes, sizeof bytes);
}

void CCnkFileOutput::RewriteHeader() {
    if (!m_File) return;
    // Chunks written after this call must follow the existing ones, not overwrite them.
    const uint32_t end = m_File->Tell();
    m_File->Seek(0);
    WriteFileHeader();
    m_File->Seek(end);
}

uint64_t CCnkFileOutput::CompressBufferSize(uint32_t size) {
    // The sum is formed in 64 bits, so sizes near 4 GiB do not wrap. A payload of 6400 bytes gives
    // 100 + 6400 + 12 = 6512.
    return uint64_t(size) / 64 + size + 12;
}

CBaseMemoryStreamOutput* CCnkFileOutput::BeginChunk(uint16_t id, uint16_t key, uint16_t version,
                                                    uint32_t initialCapacity) {
    DiscardChunk();
    if (!m_ChunkBuffer || m_ChunkBuffer->GetCapacity() < initialCapacity) {
        m_ChunkBuffer.reset();  // before the new one: never two payload buffers at once
        try {
            m_ChunkBuffer = std::make_unique<CBaseMemoryStreamOutput>(initialCapacity);
        } catch (const std::bad_alloc&) {
            // No chunk is open at this point, so a caller that ignores the null and calls EndChunk
            // replaces this code with ERROR_NO_CHUNK, given a file.
            m_Error = ERROR_NO_BUFFER;
            return nullptr;
        }
    }
    m_ChunkBuffer->Seek(0);
    m_ChunkHeader = SCnkChunkHeader{};
    m_ChunkHeader.id = id;
    m_ChunkHeader.key = key;
    // The flag is settled here from m_Compress, which is fixed at construction; both sizes stay 0
    // until EndChunk knows them.
    m_ChunkHeader.flags = m_Compress ? kCnkFlagCompressed : 0;
    m_ChunkHeader.version = version;
    m_ChunkOpen = true;
    return m_ChunkBuffer.get();
}

void CCnkFileOutput::DiscardChunk() {
    if (m_ChunkBuffer) m_ChunkBuffer->Seek(0);
    m_ChunkOpen = false;
    m_ChunkHeader = SCnkChunkHeader{};
}

bool CCnkFileOutput::Compress(const uint8_t* payload, uint32_t size, uint32_t& packedSize) {
    // zlib codes an empty payload in 8 bytes, libdeflate in 11: empty chunks, common in maps, keep zlib's.
    const bool zlib = m_Compressor == COMPRESSOR_ZLIB || size == 0;
    if (!zlib && !m_Deflater) {
        m_Deflater.reset(libdeflate_alloc_compressor(kDeflateLevel));
        if (!m_Deflater) {
            m_Error = ERROR_COMPRESSION;
            return false;
        }
    }
    // zlib is given the buffer size the format has always used; libdeflate its own bound, which it never
    // exceeds. Either way the compressed payload must fit the 32-bit stored size.
    const uint64_t bound =
        zlib ? CompressBufferSize(size) : libdeflate_zlib_compress_bound(m_Deflater.get(), size);
    const uint64_t needed = kCnkChunkHeaderSize + bound;
    if (needed > m_PackedCapacity) {
        // The old block goes first so that two are never held at once. Its contents are not
        // needed, and a zero capacity makes the next call allocate again if this allocation fails.
        m_Packed.reset();
        m_PackedCapacity = 0;
        m_Packed.reset(needed <= SIZE_MAX ? static_cast<uint8_t*>(os::AllocateLargeBlock(size_t(needed))) : nullptr);
        if (!m_Packed) {
            m_Error = ERROR_COMPRESSION;
            return false;
        }
        m_PackedCapacity = needed;
    }
    uint8_t* out = m_Packed.get() + kCnkChunkHeaderSize;
    uint64_t produced = 0;
    if (zlib) {
        uLongf zlibSize = uLongf(bound);
        // zlibSize goes in as the room available and comes back as the bytes written.
        if (compress(out, &zlibSize, payload, size) == Z_OK) produced = zlibSize;
    } else {
        produced = libdeflate_zlib_compress(m_Deflater.get(), payload, size, out, bound);
    }
    // Zero stands for failure from either library. The upper limit leaves 16 bytes spare, so
    // header plus payload still fits the 32-bit length of the single write in EndChunk.
    if (produced == 0 || produced > UINT32_MAX - kCnkChunkHeaderSize) {
        m_Error = ERROR_COMPRESSION;
        return false;
    }
    packedSize = uint32_t(produced);
    return true;
}

bool CCnkFileOutput::EndChunk() {
    if (!m_File) {
        m_Error = ERROR_NO_FILE;
        return false;
    }
    if (!m_ChunkOpen) {
        m_Error = ERROR_NO_CHUNK;
        return false;
    }
    const uint32_t size = m_ChunkBuffer->GetSize();
    static const uint8_t kNothing = 0;
    // An empty payload still gets a valid address to hand to the compressor.
    const uint8_t* payload = size ? m_ChunkBuffer->GetData() : &kNothing;
    uint32_t stored = size;
    if (m_Compress && !Compress(payload, size, stored)) {
        DiscardChunk();
        return false;
    }
    // Uncompressed, both sizes are equal, say 100 and 100. A compressed empty chunk has 8 stored
    // bytes and an unpacked size of 0.
    m_ChunkHeader.storedSize = stored;
    m_ChunkHeader.unpackedSize = size;

    // A compressed chunk is written from the output buffer, header and payload in one write.
    uint8_t ownHeader[kCnkChunkHeaderSize];
    // Compress left the first 16 bytes of m_Packed free, so the header lands directly in front of
    // the compressed payload. This pointer must be taken after Compress, which may replace the
    // block.
    uint8_t* header = m_Compress ? m_Packed.get() : ownHeader;
    Put16(header, m_ChunkHeader.id);
    Put16(header + 2, m_ChunkHeader.key);
    Put16(header + 4, m_ChunkHeader.flags);
    Put32(header + 6, m_ChunkHeader.storedSize);
    Put16(header + 10, m_ChunkHeader.version);
    Put32(header + 12, m_ChunkHeader.unpackedSize);
    try {
        if (m_Compress) {
            m_File->Write(header, kCnkChunkHeaderSize + stored);
        } else {
            m_File->Write(header, kCnkChunkHeaderSize);
            if (stored) m_File->Write(payload, stored);
        }
    } catch (...) {
        // The chunk is closed before the stream's exception travels on, so the writer does not
        // keep it open.
        DiscardChunk();
        throw;
    }
    DiscardChunk();
    return true;
}

bool CCnkFileOutput::IsEof() const {
    return m_FsFile ? m_FsFile->GetFile().IsEof() : true;
}
