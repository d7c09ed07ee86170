#include "TestResDatabase.h"

#include "TestChunkFile.h"

std::string TestResChunkPayload(const std::vector<std::string>& entries) {
    TestBlobWriter w;
    w.U32(uint32_t(entries.size()));
    for (const std::string& e : entries) w.Bytes(e);
    return w.Data();
}

std::string TestResWriteFile(const std::vector<TestResChunk>& chunks) {
    std::vector<TestCnkChunk> out;
    for (const TestResChunk& c : chunks) {
        TestCnkChunk chunk;
        chunk.id = c.id;
        chunk.key = 0;
        chunk.version = c.version;
        chunk.payload = TestResChunkPayload(c.entries);
        chunk.compressed = c.compressed;
        out.push_back(chunk);
    }
    out.push_back(TestCnkChunk{});  // id 0 ends a format-3 file
    return TestCnkWriteFile(TestCnkFileHeader{}, out);
}

std::string TestResTextEntry(uint32_t id, const std::vector<std::u16string>& texts) {
    TestBlobWriter w;
    w.U32(id);
    for (const std::u16string& t : texts) w.WStr(t);
    return w.Data();
}
