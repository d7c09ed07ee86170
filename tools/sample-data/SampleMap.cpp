// The sample map: a new 256 × 256 map made and saved by the engine's own new-map and save path, with a hill
// raised through the world's grid access as the editor's height tools do and a grove of the sample trees
// placed by the engine's object creation, as the editor's object tool places them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "AiServices.h"
#include "CnkFileInput.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "LogMapFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatVector2.h"
#include "OsPath.h"
#include "ResMain.h"
#include "ResMeshCache.h"
#include "SampleData.h"
#include "ScriptServices.h"

namespace {
// Tears the game-data singletons down however the map making ends. The objects read their records from the
// database of the root being written: the root is the working directory meanwhile.
struct SWorldScope {
    explicit SWorldScope(const std::filesystem::path& root) {
        // A working directory removed meanwhile (a test's former root) has no path to return to.
        std::error_code error;
        previous = std::filesystem::current_path(error);
        std::filesystem::current_path(root);
        os::ForgetResolvedPaths();
        CResMain::DestroyTheInstance();
    }
    ~SWorldScope() {
        CResMain::DestroyTheInstance();
        CResMeshCache::DestroyTheInstance();
        CGdIdAdministration::DestroyTheInstance();
        CGdTriggerManager::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        CGdWeatherManager::Destroy();
        CGdEntityQuadTree::DestroyInstance();
        std::error_code error;
        if (!previous.empty()) std::filesystem::current_path(previous, error);
        os::ForgetResolvedPaths();
    }
    std::filesystem::path previous;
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

// The three sample trees in turn on a sunflower spiral around the hilltop, where the editor's camera starts.
void PlantGrove() {
    constexpr float kCentre = sample::kMapSize / 2.0f * CGdWorld::kCellSize;
    for (int i = 0; i < sample::kGroveTrees; ++i) {
        const float angle = float(i) * 2.3999631f, radius = 7.0f + 2.2f * std::sqrt(float(i) * 6.0f);
        const CMatVector3 position(kCentre + radius * std::cos(angle), 0.0f, kCentre + radius * std::sin(angle));
        CreateObject(uint16_t(sample::kTreeObject + uint32_t(i) % std::size(sample::kTreeNames)), position, angle);
    }
}
}  // namespace

void SampleWriteMap(CSampleRoot& root) {
    root.Write(sample::kMap, "");  // the folder; the save replaces the file
    std::filesystem::remove(root.Path(sample::kMap));
    const std::string path = std::filesystem::absolute(root.Path(sample::kMap)).string();
    AiInstallServices();
    ScriptInstallServices();
    SWorldScope scope(root.Folder());
    CLogTriggerEditor trigger(10.0f);
    {
        CLogTypeEditorEmptyMap logic(&trigger, sample::kMapSize, sample::kMapSize, 0);
        RaiseHill(*CGdIdAdministration::GetInstance().GetWorld());
        PlantGrove();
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
