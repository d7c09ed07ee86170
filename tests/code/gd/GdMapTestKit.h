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

// The chunk file of the root's map save (mode 1) and save-game save (mode 2).
std::string SaveMap(CGdMain& main);
std::string SaveGame(CGdMain& main);

// A reader over a copy of the bytes, named `name`.
std::unique_ptr<CCnkFileInput> OpenMap(const std::string& bytes, const std::string& name);

// Expects two map saves to hold the same chunks byte for byte; the ids of the chunks whose payload is more
// than an empty record list (8 bytes).
std::set<uint16_t> ExpectSameChunks(const FmtCnkFile& a, const FmtCnkFile& b);
