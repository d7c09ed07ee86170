#pragma once

// Maps saved by the game-data root into memory and opened again from there.

#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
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
