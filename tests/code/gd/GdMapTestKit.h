#pragma once

// Maps saved by the game-data root into memory and opened again from there.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "FmtChunkFile.h"
#include "GdMain.h"

// The chunk file of the root's map save (mode 1).
inline std::string SaveMap(CGdMain& main) {
    CBaseMemoryStreamOutput file;
    {
        CCnkFileOutput writer(&file, 1, 1, false);
        main.Save(writer, 1);
    }
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// A reader over a copy of the bytes, named `name`.
inline std::unique_ptr<CCnkFileInput> OpenMap(const std::string& bytes, const std::string& name) {
    return std::make_unique<CCnkFileInput>(
        std::make_unique<CBaseMemoryStreamInput>(bytes.data(), uint32_t(bytes.size()), true), name);
}

// Expects two map saves to hold the same chunks byte for byte; the ids of the chunks whose payload is more
// than an empty record list (8 bytes).
inline std::set<uint16_t> ExpectSameChunks(const FmtCnkFile& a, const FmtCnkFile& b) {
    EXPECT_EQ(a.chunks.size(), b.chunks.size());
    std::set<uint16_t> filled;
    for (size_t i = 0; i < std::min(a.chunks.size(), b.chunks.size()); ++i) {
        EXPECT_EQ(a.chunks[i].id, b.chunks[i].id);
        EXPECT_EQ(a.chunks[i].payload, b.chunks[i].payload) << "chunk " << a.chunks[i].id;
        if (a.chunks[i].payload.size() > 8) filled.insert(a.chunks[i].id);
    }
    return filled;
}
