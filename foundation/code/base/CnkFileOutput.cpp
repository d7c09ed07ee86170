#include "CnkFileOutput.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

#include "BaseMemoryStream.h"
#include "FsFileOutput.h"

namespace {
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

CCnkFileOutput::CCnkFileOutput(const std::string& path, uint32_t callerWordA, uint32_t callerWordB,
                               bool compress)
    : m_Compress(compress) {
    m_FileHeader.callerWordA = callerWordA;
    m_FileHeader.callerWordB = callerWordB;
    auto file = std::make_unique<CFsFileOutput>(path, false, true, false);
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
    return uint64_t(size) / 64 + size + 12;
}

CBaseMemoryStreamOutput* CCnkFileOutput::BeginChunk(uint16_t id, uint16_t key, uint16_t version,
                                                    uint32_t initialCapacity) {
    DiscardChunk();
    try {
        m_ChunkBuffer = std::make_unique<CBaseMemoryStreamOutput>(initialCapacity);
    } catch (const std::bad_alloc&) {
        m_Error = ERROR_NO_BUFFER;
        return nullptr;
    }
    m_ChunkHeader = SCnkChunkHeader{};
    m_ChunkHeader.id = id;
    m_ChunkHeader.key = key;
    m_ChunkHeader.flags = m_Compress ? kCnkFlagCompressed : 0;
    m_ChunkHeader.version = version;
    m_ChunkOpen = true;
    return m_ChunkBuffer.get();
}

void CCnkFileOutput::DiscardChunk() {
    m_ChunkBuffer.reset();
    m_ChunkOpen = false;
    m_ChunkHeader = SCnkChunkHeader{};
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
    const uint8_t* payload = size ? m_ChunkBuffer->GetData() : &kNothing;
    uint32_t stored = size;
    std::vector<uint8_t> packed;
    if (m_Compress) {
        uLongf packedSize = uLongf(CompressBufferSize(size));
        try {
            packed.resize(packedSize);
        } catch (const std::bad_alloc&) {
            m_Error = ERROR_COMPRESSION;
            DiscardChunk();
            return false;
        }
        if (compress(packed.data(), &packedSize, payload, size) != Z_OK) {
            m_Error = ERROR_COMPRESSION;
            DiscardChunk();
            return false;
        }
        payload = packed.data();
        stored = uint32_t(packedSize);
    }
    m_ChunkHeader.storedSize = stored;
    m_ChunkHeader.unpackedSize = size;

    uint8_t header[kCnkChunkHeaderSize];
    Put16(header, m_ChunkHeader.id);
    Put16(header + 2, m_ChunkHeader.key);
    Put16(header + 4, m_ChunkHeader.flags);
    Put32(header + 6, m_ChunkHeader.storedSize);
    Put16(header + 10, m_ChunkHeader.version);
    Put32(header + 12, m_ChunkHeader.unpackedSize);
    try {
        m_File->Write(header, sizeof header);
        if (stored) m_File->Write(payload, stored);
    } catch (...) {
        DiscardChunk();
        throw;
    }
    DiscardChunk();
    return true;
}

bool CCnkFileOutput::IsEof() const {
    return m_FsFile ? m_FsFile->GetFile().IsEof() : true;
}
