/*
 * Wraps ready-made entry blobs into chunk payloads and hands the chunks, with an end marker added,
 * to the chunk file writer. Text entries are built separately and passed in as entries.
 */
#include "FmtResDatabase.h"

#include "FmtChunkFile.h"

std::string FmtResChunkPayload(const std::vector<std::string>& entries) {
    FmtBlobWriter w;
    w.U32(uint32_t(entries.size()));
    // No length goes between entries, so a reader must find each end from the entry's own layout.
    for (const std::string& e : entries) w.Bytes(e);
    return w.Data();
}

std::string FmtResWriteFile(const std::vector<FmtResChunk>& chunks) {
    std::vector<FmtCnkChunk> out;
    for (const FmtResChunk& c : chunks) {
        FmtCnkChunk chunk;
        chunk.id = c.id;
        chunk.key = 0;
        chunk.version = c.version;
        chunk.payload = FmtResChunkPayload(c.entries);
        chunk.compressed = c.compressed;
        out.push_back(chunk);
    }
    out.push_back(FmtCnkChunk{});  // id 0 ends a format-3 file
    return FmtCnkWriteFile(FmtCnkFileHeader{}, out);
}

std::string FmtResTextEntry(uint32_t id, const std::vector<std::u16string>& texts) {
    FmtBlobWriter w;
    w.U32(id);
    for (const std::u16string& t : texts) w.WStr(t);
    return w.Data();
}
