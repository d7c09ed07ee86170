/*
 * Saves a game-data root into memory, opens such bytes again as a chunk file and compares two
 * parsed chunk files.
 */
#include "GdMapTestKit.h"

namespace {
std::string SaveInMode(CGdMain& main, int mode) {
    CBaseMemoryStreamOutput file;
    {
        // The inner scope destroys the writer before `file` is read, so anything it still writes
        // on destruction is in the result.
        CCnkFileOutput writer(&file, 1, 1, false);
        main.Save(writer, mode);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}
}  // namespace

std::string SaveMap(CGdMain& main) {
    return SaveInMode(main, 1);
}

std::string SaveGame(CGdMain& main) {
    return SaveInMode(main, 2);
}

std::unique_ptr<CCnkFileInput> OpenMap(const std::string& bytes, const std::string& name) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), name);
}

std::set<uint16_t> ExpectSameChunks(const FmtCnkFile& a, const FmtCnkFile& b) {
    EXPECT_EQ(a.chunks.size(), b.chunks.size());
    std::set<uint16_t> filled;
    // Runs to the shorter list, so differing counts fail above without reading past an end.
    for (size_t i = 0; i < std::min(a.chunks.size(), b.chunks.size()); ++i) {
        EXPECT_EQ(a.chunks[i].id, b.chunks[i].id);
        EXPECT_EQ(a.chunks[i].payload, b.chunks[i].payload) << "chunk " << a.chunks[i].id;
        if (a.chunks[i].payload.size() > 8) filled.insert(a.chunks[i].id);
    }
    return filled;
}
