// The sample map: a new 256 × 256 map made and saved by the engine's own new-map and save path, with a hill
// raised through the world's grid access as the editor's height tools do.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "AiServices.h"
#include "CnkFileInput.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "LogMapFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatVector2.h"
#include "SampleData.h"

namespace {
// Tears the game-data singletons down however the map making ends.
struct SWorldScope {
    ~SWorldScope() {
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdWeatherManager::Destroy();
        CGdEntityQuadTree::DestroyInstance();
    }
};

void RaiseHill(CGdWorld& world) {
    constexpr float kCentre = sample::kMapSize / 2.0f, kRadius = 56.0f, kHeight = 18.0f;
    CGdWorldGrid grid;
    world.GetGridAccess(grid);
    for (int row = 0; row < sample::kMapSize; ++row)
        for (int column = 0; column < sample::kMapSize; ++column) {
            const float d = std::hypot(float(column) - kCentre, float(row) - kCentre) / kRadius;
            if (d >= 1.0f) continue;
            const float c = std::cos(d * 1.5707964f);
            const CMatVector2 point{float(column), float(row)};
            grid.ExtendRect(point);
            grid.SetHeight(point, kHeight * c * c);
        }
    world.Commit(grid);
}
}  // namespace

void SampleWriteMap(CSampleRoot& root) {
    root.Write(sample::kMap, "");  // the folder; the save replaces the file
    std::filesystem::remove(root.Path(sample::kMap));
    const std::string path = root.Path(sample::kMap).string();
    AiInstallServices();
    SWorldScope scope;
    CLogTriggerEditor trigger(10.0f);
    {
        CLogTypeEditorEmptyMap logic(&trigger, sample::kMapSize, sample::kMapSize, 0);
        RaiseHill(*CGdIdAdministration::GetInstance().GetWorld());
        LogSaveMapFile(logic, path, 1);
    }
    // Opened and saved once more, as the editor does: a height field's change count is not kept by
    // loading, so from here on every open and save gives the same entities again.
    {
        CCnkFileInput reader(path);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        LogSaveMapFile(logic, path, reader.GetCallerWordB() + 1);
    }
    std::filesystem::remove(std::filesystem::path(path).replace_extension(".bak"));
}
