#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "BaseSingleton.h"
#include "GdEntityQuadTree.h"
#include "GdIdAdministration.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"
#include "GdWorldListener.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"

// Counts the world's committed grid updates.
class EdGridChangeCounter : public CGdWorldListener {
public:
    void OnGridChanged(CGdWorld*, const SGdCellRect&, uint32_t) override { ++commits; }
    int commits = 0;
};

// The singletons an editor map leaves behind once its logic type is gone, and the editor's own.
inline void EdDestroyMapSingletons() {
    CBaseSingleton::DestroyAll();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
    CGdRandomGenerator::DestroyTheInstance();
    CGdWeatherManager::Destroy();
    CGdEntityQuadTree::DestroyInstance();
}

// An empty editor map (no view; 64 × 64 unless sized), the hub's undo signals recorded, critical errors
// answered with Ignore and recorded. Tears the game-data singletons down afterwards.
class EdUndoRedoMapFixture {
public:
    explicit EdUndoRedoMapFixture(uint16_t width = 64, uint16_t height = 64) {
        logic = std::make_unique<CLogTypeEditorEmptyMap>(&trigger, width, height, 0);
        World().AddListener(&grid, "undo test");
        CSignalHandler& hub = CSignalHandler::GetInstance();
        QObject::connect(&hub, &CSignalHandler::SigUndoRedoChanged, [this] { ++listChanges; });
        QObject::connect(&hub, &CSignalHandler::SigUndoRedoWeatherChanged, [this] { ++weatherChanges; });
        QObject::connect(&hub, &CSignalHandler::SigGrassLayerParamsChanged,
                         [this](u32 layer) { grassLayers.push_back(layer); });
    }
    ~EdUndoRedoMapFixture() {
        World().RemoveListener(&grid);
        logic.reset();
        EdDestroyMapSingletons();
    }
    CGdWorld& World() { return *CGdIdAdministration::GetInstance().GetWorld(); }

    TestMessageBoxRecorder boxes;
    CLogTriggerEditor trigger{10.0f};
    std::unique_ptr<CLogTypeEditorEmptyMap> logic;
    EdGridChangeCounter grid;
    int listChanges = 0;
    int weatherChanges = 0;
    std::vector<u32> grassLayers;
};
