#include "CnkFileInput.h"

#include <libdeflate.h>

#include <cstring>
#include <new>

#include "BaseAssert.h"
#include "BaseRawStorage.h"
#include "BaseMemoryStream.h"
#include "BaseStreamException.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"

namespace {
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Deflate emits at most 258 bytes per two bits of compressed data, so no zlib stream of n bytes inflates
// to more than 1032 * n bytes: a larger declared size is corrupt and must not be allocated.
constexpr uint64_t kMaxChunkInflateRatio = 1032;
}  // namespace

CCnkFileInput::CCnkFileInput(const std::string& path, EReading reading) : m_ReadWhole(reading == EReading::eWhole) {
    if (!CFsFileSystem::GetInstance().FileExists(path)) throw CCnkException(0, path, "File not found");
    std::unique_ptr<CFsFileInput> file;
    try {
        file = std::make_unique<CFsFileInput>(path);  // its own open errors pass through
    } catch (const std::bad_alloc&) {
        throw CCnkException(1, path, "Error opening file");
    }
    m_FileName = file->GetName();
    m_File = std::move(file);
    Init();
}

CCnkFileInput::CCnkFileInput(std::unique_ptr<CBaseStreamInputSeekable> stream, const std::string& name,
                             EReading reading)
    : m_File(std::move(stream)), m_FileName(name), m_ReadWhole(reading == EReading::eWhole) {
    if (!m_File) throw CCnkException(1, name, "Error opening file");
    Init();
}

void CCnkFileInput::Init() {
    const auto left = m_File->BytesLeft();
    if (!left) throw CCnkException(1, m_FileName, "Error opening file");
    m_Start = m_File->Tell();
    m_Size = *left;
    if (m_ReadWhole && m_Size <= UINT32_MAX) {
        m_Whole = std::make_unique_for_overwrite<uint8_t[]>(m_Size ? m_Size : 1);
        BaseAdviseHugePages(m_Whole.get(), m_Size);
        if (m_Size) m_File->Read(m_Whole.get(), uint32_t(m_Size));
        m_StreamAt = m_Size;
    }
    ReadTable();
}

CCnkFileInput::~CCnkFileInput() = default;

uint32_t CCnkFileInput::ChunkHeaderSize() const {
    return m_FileHeader.formatVersion == 2 ? kCnkChunkHeaderSizeOld : kCnkChunkHeaderSize;
}

void CCnkFileInput::ReadAt(uint64_t position, void* out, uint32_t length) {
    if (m_Whole && position + length <= m_Size) {
        std::memcpy(out, m_Whole.get() + position, length);
        return;
    }
    // Past the end the stream itself reads what is there and fails as it does.
    if (position != m_StreamAt) m_File->Seek(uint32_t(m_Start + position));
    m_StreamAt = UINT64_MAX;  // unknown should the read fail
    m_File->Read(out, length);
    m_StreamAt = position + length;
}

SCnkChunkHeader CCnkFileInput::ReadChunkHeader(uint64_t position) {
    uint8_t bytes[kCnkChunkHeaderSize];
    const uint32_t size = ChunkHeaderSize();
    ReadAt(position, bytes, size);
    SCnkChunkHeader header;
    header.id = Get16(bytes);
    header.key = Get16(bytes + 2);
    header.flags = Get16(bytes + 4);
    header.storedSize = Get32(bytes + 6);
    header.version = Get16(bytes + 10);
    header.unpackedSize = size == kCnkChunkHeaderSize ? Get32(bytes + 12) : header.storedSize;
    return header;
}

void CCnkFileInput::ReadTable() {
    uint8_t bytes[kCnkFileHeaderSize];
    ReadAt(0, bytes, sizeof bytes);
    m_FileHeader.magic = Get32(bytes);
    m_FileHeader.formatVersion = Get32(bytes + 4);
    m_FileHeader.callerWordA = Get32(bytes + 8);
    m_FileHeader.callerWordB = Get32(bytes + 12);
    m_FileHeader.reserved = Get32(bytes + 16);
    if (m_FileHeader.magic != kCnkMagic) throw CCnkException(2, "", "Invalid file (wrong magic)");
    if (m_FileHeader.formatVersion != 2 && m_FileHeader.formatVersion != 3)
        throw CCnkException(2, "", "Invalid file (wrong format)");

    // Positions are kept in 64 bits so that a corrupt stored size cannot wrap back onto earlier headers.
    uint64_t position = kCnkFileHeaderSize;
    while (position < m_Size) {
        m_ChunkHeader = ReadChunkHeader(position);
        if (m_FileHeader.formatVersion == 3 && m_ChunkHeader.id == 0) break;
        if (m_Entries.size() >= kMaxChunks) {
            AssertFailedMsg(".\\CnkFileInput.cpp", 85, "", "CCnkFileInput::CCnkFileInput: Cache overflow!");
            break;  // the further chunks are dropped
        }
        m_Entries.push_back({m_ChunkHeader, uint32_t(position)});
        // A chunk that runs past the end stays in the table (opening it fails) and ends the scan.
        position += ChunkHeaderSize() + uint64_t(m_ChunkHeader.storedSize);
    }
    m_ChunkHeader = SCnkChunkHeader{};
}

bool CCnkFileInput::HasChunk(uint16_t id, uint16_t key, uint16_t version, uint32_t* index) const {
    for (uint32_t i = 0; i < m_Entries.size(); ++i) {
        const SCnkChunkHeader& h = m_Entries[i].header;
        if (h.id == id && h.key == key && h.version == version) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

void CCnkFileInput::CloseChunk() {
    m_Chunk.reset();
    m_ChunkOpen = false;
    m_ChunkHeader = SCnkChunkHeader{};
}

CBaseMemoryStreamInput* CCnkFileInput::OpenChunk(uint16_t id, uint16_t key, uint16_t version) {
    CloseChunk();
    const SEntry* entry = nullptr;
    for (const SEntry& e : m_Entries) {
        if (e.header.id == id && e.header.key == key) {
            entry = &e;
            break;
        }
    }
    if (!entry || (version != kCnkAnyVersion && version != entry->header.version))
        throw CCnkException(4, "", "Chunk not found");

    m_ChunkHeader = ReadChunkHeader(entry->offset);
    if (m_ChunkHeader.id != id || m_ChunkHeader.key != key) return nullptr;
    try {
        m_Chunk = ReadPayload(*entry);
    } catch (...) {
        m_ChunkHeader = SCnkChunkHeader{};
        throw;
    }
    m_ChunkOpen = true;
    return m_Chunk.get();
}

void CCnkFileInput::SInflaterDeleter::operator()(libdeflate_decompressor* inflater) const {
    libdeflate_free_decompressor(inflater);
}

std::unique_ptr<CBaseMemoryStreamInput> CCnkFileInput::ReadPayload(const SEntry& entry) {
    const SCnkChunkHeader& h = m_ChunkHeader;
    const uint64_t end = uint64_t(entry.offset) + ChunkHeaderSize() + h.storedSize;
    if (end > m_Size) m_File->ThrowReadError();

    // Each payload is read, and inflated, straight into the block its stream then owns; a file read whole
    // is inflated from where it lies.
    const uint64_t start = uint64_t(entry.offset) + ChunkHeaderSize();
    std::unique_ptr<uint8_t[]> stored;
    const uint8_t* packed = m_Whole ? m_Whole.get() + start : nullptr;
    if (!packed || !h.IsCompressed()) {
        stored = std::make_unique_for_overwrite<uint8_t[]>(h.storedSize ? h.storedSize : 1);
        BaseAdviseHugePages(stored.get(), h.storedSize);
        if (h.storedSize) ReadAt(start, stored.get(), h.storedSize);
        if (!h.IsCompressed()) return std::make_unique<CBaseMemoryStreamInput>(std::move(stored), h.storedSize);
        packed = stored.get();
    }

    if (uint64_t(h.unpackedSize) > uint64_t(h.storedSize) * kMaxChunkInflateRatio)
        throw CCnkException(3, "", "Error unzipping chunk");
    if (!m_Inflater) {
        m_Inflater.reset(libdeflate_alloc_decompressor());
        if (!m_Inflater) throw CCnkException(3, "", "Error unzipping chunk");
    }
    auto unpacked = std::make_unique_for_overwrite<uint8_t[]>(h.unpackedSize ? h.unpackedSize : 1);
    BaseAdviseHugePages(unpacked.get(), h.unpackedSize);
    // Format 3 declares the unpacked size: a stream that inflates to fewer bytes is as corrupt as one that
    // does not inflate. Format 2 declares none (the stored size only bounds the output).
    const bool exact = m_FileHeader.formatVersion != 2;
    size_t produced = h.unpackedSize;
    const libdeflate_result result = libdeflate_zlib_decompress(
        m_Inflater.get(), packed, h.storedSize, unpacked.get(), h.unpackedSize, exact ? nullptr : &produced);
    if (result != LIBDEFLATE_SUCCESS) throw CCnkException(3, "", "Error unzipping chunk");
    stored.reset();
    return std::make_unique<CBaseMemoryStreamInput>(std::move(unpacked), uint32_t(produced));
}
