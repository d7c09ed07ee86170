#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CnkChunkHeader.h"

class CBaseMemoryStreamInput;
class CBaseStreamInputSeekable;
struct libdeflate_decompressor;

// Reads a chunk file (format 2 or 3). The constructor reads the file header and scans the chunk headers
// into a table (at most kMaxChunks entries); payloads are read, and inflated, only when a chunk is opened.
// Protocol: HasChunk, OpenChunk, read the stream, CloseChunk. Not thread-safe.
//
// Throws CCnkException (codes 0 to 4, see the constructors and OpenChunk); failures of the underlying
// stream (a file that ends inside a chunk header or payload: code 1) pass through as the stream throws them.
class CCnkFileInput {
public:
    static constexpr uint32_t kMaxChunks = 8192;

    struct SEntry {
        SCnkChunkHeader header;
        uint32_t offset = 0;  // of the chunk header in the file
    };

    // Opens `path` through the file system. Throws CCnkException 0 "File not found" (file name = path) when
    // the file system does not have it, 2 "Invalid file (wrong magic)" / "Invalid file (wrong format)";
    // the file stream's own errors pass through. The file is closed again when the constructor throws.
    // With eWhole the file is read in one go and chunks are served from that copy: for a caller that opens
    // most of the chunks (one read instead of a seek and two reads per chunk, no packed copy per chunk).
    enum class EReading { eByChunk, eWhole };
    explicit CCnkFileInput(const std::string& path, EReading reading = EReading::eByChunk);
    // Reads `stream` (owned) from its current position, which is taken as the start of the file; `name` is
    // what GetFileName reports. The stream must know its length (BytesLeft); a null stream, or one that
    // does not, throws CCnkException 1 "Error opening file".
    CCnkFileInput(std::unique_ptr<CBaseStreamInputSeekable> stream, const std::string& name,
                  EReading reading = EReading::eByChunk);
    ~CCnkFileInput();
    CCnkFileInput(const CCnkFileInput&) = delete;
    CCnkFileInput& operator=(const CCnkFileInput&) = delete;

    // True when an entry has exactly this id, key and version; `index` (optional) receives the first one.
    bool HasChunk(uint16_t id, uint16_t key, uint16_t version, uint32_t* index = nullptr) const;
    // Opens the first entry of this id and key; `version` must match it unless it is kCnkAnyVersion.
    // Closes a chunk still open first. Returns the payload stream, owned by the reader and valid until
    // CloseChunk or the next OpenChunk; null when the header read back no longer matches the entry.
    // Throws CCnkException 4 "Chunk not found", 3 "Error unzipping chunk" (a payload that does not inflate
    // to exactly its unpacked size), or the stream's code 1 for a payload cut off by the end of the file.
    CBaseMemoryStreamInput* OpenChunk(uint16_t id, uint16_t key, uint16_t version);
    void CloseChunk();

    const std::string& GetFileName() const { return m_FileName; }
    uint32_t GetCallerWordA() const { return m_FileHeader.callerWordA; }
    uint32_t GetCallerWordB() const { return m_FileHeader.callerWordB; }
    uint32_t GetFormatVersion() const { return m_FileHeader.formatVersion; }
    SCnkChunkHeader GetChunkHeader() const { return m_ChunkHeader; }
    const std::vector<SEntry>& GetEntries() const { return m_Entries; }

private:
    void Init();
    void ReadTable();
    uint32_t ChunkHeaderSize() const;
    // `length` bytes at `position` (from the file header), from the whole copy where there is one.
    void ReadAt(uint64_t position, void* out, uint32_t length);
    SCnkChunkHeader ReadChunkHeader(uint64_t position);
    std::unique_ptr<CBaseMemoryStreamInput> ReadPayload(const SEntry& entry);
    struct SInflaterDeleter {
        void operator()(libdeflate_decompressor* inflater) const;
    };

    std::unique_ptr<CBaseStreamInputSeekable> m_File;
    std::string m_FileName;
    uint64_t m_Start = 0;  // stream position of the file header
    uint64_t m_Size = 0;   // bytes from m_Start to the end of the stream
    uint64_t m_StreamAt = 0;  // the stream's position from m_Start, where known (saves a seek)
    SCnkFileHeader m_FileHeader;
    SCnkChunkHeader m_ChunkHeader;
    std::unique_ptr<CBaseMemoryStreamInput> m_Chunk;
    bool m_ChunkOpen = false;
    std::vector<SEntry> m_Entries;
    std::unique_ptr<libdeflate_decompressor, SInflaterDeleter> m_Inflater;  // made with the first packed chunk
    bool m_ReadWhole = false;
    std::unique_ptr<uint8_t[]> m_Whole;  // the file's m_Size bytes from m_Start, with eWhole
};
