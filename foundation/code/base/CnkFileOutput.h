#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CnkChunkHeader.h"

class CBaseMemoryStreamOutput;
class CBaseStreamOutputSeekable;
class CFsFileOutput;
struct libdeflate_compressor;

// Writes a chunk file: the 20-byte file header, then one chunk at a time (BeginChunk, write the payload into
// the returned buffer, EndChunk), each optionally compressed into one zlib stream. Failures of the chunk
// protocol are stored as an error code, never thrown; stream write failures (CFsException code 8) pass
// through. Not thread-safe.
//
// Memory: the writer keeps one payload buffer and one output buffer (header plus compressed payload), each
// as large as the largest chunk so far; the payload goes to the compressor where it was written, and each
// compressed chunk reaches the file in one write.
class CCnkFileOutput {
public:
    enum EError : int {
        ERROR_NONE = 0,
        ERROR_NO_BUFFER = 1,     // the chunk buffer cannot be created
        ERROR_NO_FILE = 2,       // there is no file
        ERROR_NO_CHUNK = 3,      // EndChunk without BeginChunk
        ERROR_COMPRESSION = 11,  // the compressor failed
    };
    // Which library deflates the payloads. Both write zlib streams every zlib reader inflates; each is
    // deterministic, so the same payloads give the same file, but the two differ from each other.
    enum ECompressor : int {
        COMPRESSOR_LIBDEFLATE = 0,  // the default: whole-buffer deflate at level 6, several times faster
        COMPRESSOR_ZLIB = 1,        // zlib's compress (level 6)
    };

    // Creates or truncates `path` for exclusive writing and writes the file header. Throws CFsException
    // (code 7) when the file cannot be opened.
    CCnkFileOutput(const std::string& path, uint32_t callerWordA, uint32_t callerWordB, bool compress);
    // Writes into `stream`, borrowed (it must outlive the writer), from position 0. A null stream leaves the
    // writer without a file: every EndChunk then fails with ERROR_NO_FILE.
    CCnkFileOutput(CBaseStreamOutputSeekable* stream, uint32_t callerWordA, uint32_t callerWordB,
                   bool compress);
    // Drops an unfinished chunk without writing it, then closes an owned file.
    ~CCnkFileOutput();
    CCnkFileOutput(const CCnkFileOutput&) = delete;
    CCnkFileOutput& operator=(const CCnkFileOutput&) = delete;

    // Starts a chunk and returns the buffer for its payload, owned by the writer and valid until EndChunk
    // (or the next BeginChunk, which drops an unfinished chunk). Null, with ERROR_NO_BUFFER, when the buffer
    // cannot be allocated.
    CBaseMemoryStreamOutput* BeginChunk(uint16_t id, uint16_t key, uint16_t version,
                                        uint32_t initialCapacity);
    // The initial capacity the map's own chunks ask for.
    static constexpr uint32_t kMapChunkCapacity = 0x40000;
    // Writes the open chunk's header and payload (compressed when the writer compresses). False with the
    // error code set on failure; the chunk is discarded either way.
    bool EndChunk();
    bool IsOk() const { return m_Error == ERROR_NONE; }
    int GetError() const { return m_Error; }
    // Writes the file header again at offset 0 and returns to where writing stood.
    void RewriteHeader();
    // The platform's end-of-file test on the output file; a stream other than a file is always at its end.
    bool IsEof() const;
    // For the chunks ended from now on.
    void SetCompressor(ECompressor compressor) { m_Compressor = compressor; }
    ECompressor GetCompressor() const { return m_Compressor; }

    // Bytes the compressor is given for a payload of `size` bytes: size / 64 + size + 12.
    static uint64_t CompressBufferSize(uint32_t size);

private:
    void WriteFileHeader();
    void DiscardChunk();
    // Deflates `size` bytes into m_Packed after the room for the chunk header; the compressed size, or
    // nothing (m_Error set) when the compressor or the buffer failed.
    bool Compress(const uint8_t* payload, uint32_t size, uint32_t& packedSize);
    struct SDeflaterDeleter {
        void operator()(libdeflate_compressor* deflater) const;
    };
    struct SBlockDeleter {
        void operator()(uint8_t* block) const;
    };

    std::unique_ptr<CBaseStreamOutputSeekable> m_OwnedFile;
    CFsFileOutput* m_FsFile = nullptr;  // the owned file, when writing to one
    CBaseStreamOutputSeekable* m_File = nullptr;
    int m_Error = ERROR_NONE;
    SCnkFileHeader m_FileHeader;
    SCnkChunkHeader m_ChunkHeader;
    bool m_ChunkOpen = false;
    std::unique_ptr<CBaseMemoryStreamOutput> m_ChunkBuffer;  // kept from chunk to chunk
    bool m_Compress = false;
    ECompressor m_Compressor = COMPRESSOR_LIBDEFLATE;
    std::unique_ptr<libdeflate_compressor, SDeflaterDeleter> m_Deflater;  // made with the first chunk
    std::unique_ptr<uint8_t, SBlockDeleter> m_Packed;  // chunk header + compressed payload
    uint64_t m_PackedCapacity = 0;
};
