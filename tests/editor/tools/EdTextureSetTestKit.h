#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EdFormTestKit.h"
#include "EdTextureChangeListener.h"
#include "EdUndoRedoTestKit.h"
#include "FmtImageFile.h"
#include "GdPathManagerService.h"
#include "TestTempDir.h"
#include "TextureSelection.h"

// Counts the blocking refreshes the world asks of the path manager; keeps no path maps.
class CEdBlockingRecorder : public IGdPathManager {
public:
    void Create(uint16_t, uint16_t, const CGdBitGrid&) override {}
    void Destroy() override {}
    void SetBlocking(const SGdCellRect& rect, int32_t mode) override { refreshes.push_back({rect, mode}); }
    CPathRect* GetPathRect(float, float) const override { return nullptr; }
    uint8_t GetLLPCellValue(float, float) const override { return 0; }
    bool HasOverlappingFigure(const CGdFigure&, float, float, uint8_t) const override { return false; }
    bool TestFootprint(const std::vector<SGeoSpan>&, int32_t, int32_t) const override { return true; }
    float GetPathLength(float, float, float, float) const override { return 0.0f; }
    bool IsShapeFree(const CMatMatrix43&, const CGeoMesh&, bool) override { return true; }
    std::vector<std::pair<SGdCellRect, int32_t>> refreshes;
};

// Installs the recorder for the scope (before the world is made, after it is gone).
struct CEdBlockingRecorderScope {
    explicit CEdBlockingRecorderScope(CEdBlockingRecorder& recorder) { IGdPathManager::Set(&recorder); }
    ~CEdBlockingRecorderScope() { IGdPathManager::Set(nullptr); }
};

// Records the heard it is told of.
class CEdRecordingTextureListener : public CEdTextureChangeListener {
public:
    void OnTextureChanged(int slot) override { heard.push_back(slot); }
    std::vector<int> heard;
};

inline FmtImage EdSolidPicture(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    FmtImage image{width, height, {}};
    for (uint32_t i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

// A 64 × 64 map in a temporary game folder that holds "base" and "addon1" terrain folders, the paths
// recorded, the application made.
class EdTextureSetFixture : public ::testing::Test {
protected:
    EdTextureSetFixture() { EdFormApplication(); }

    CGdWorld& World() { return map.World(); }
    void SetSlot(int slot, const std::string& name, uint32_t blocked = 0) {
        World().SetTerrainTexture(uint32_t(slot), CGdWorld::STextureSlot{name, blocked});
    }
    std::string SlotName(int slot) { return World().GetTerrainTexture(uint32_t(slot)).Name; }
    uint32_t SlotValue(int slot) { return World().GetTerrainTexture(uint32_t(slot)).Value; }
    static CTextureSelection& Selection() { return CTextureSelection::GetInstance(); }

    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CEdBlockingRecorder paths;
    CEdBlockingRecorderScope pathsInstalled{paths};
    EdUndoRedoMapFixture map;  // destroys the singletons (the selection among them) first
};
