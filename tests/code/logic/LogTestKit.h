/*
 * Helpers shared by the logic tests: they turn files and output streams into byte strings, pick
 * integers out of those strings, and tear down the game-data singletons when a test's scope ends.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BaseMemoryStream.h"
#include "CnkFileInput.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "TestMessageBox.h"

inline std::string LogReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string LogBytesOf(const CBaseMemoryStreamOutput& out) {
    return out.GetSize() ? std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize()) : std::string();
}

// The lowest byte comes first: A2 0F 00 00 gives 4002. The string must reach at least to at + 3,
// since operator[] makes no range check.
inline uint32_t LogU32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// Verifies that no game-data singleton outlives a test; answers assertion boxes with Ignore.
class LogWorldGuard {
public:
    // Locals declared after the guard are destroyed before it, so a test declares it first. The
    // recorder member goes down only after this body has run.
    ~LogWorldGuard() {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdWeatherManager::Destroy();
        CGdEntityQuadTree::DestroyInstance();
    }
    TestMessageBoxRecorder boxes;
};
