/*
 * Brings a game world up, drives it and takes it down by calling the singletons and the script and
 * AI services in a fixed order. A world comes either from a size or, through Load, from an open
 * file; both ways bring the administration to its ready state before pending path blocking is
 * applied. DoStep then moves the clock and runs its triggers, and Save writes the parts in the
 * order in which Load reads them. The destructor and a failing constructor share TearDown.
 */
#include "GdMain.h"

#include <cfenv>
#include <memory>
#include <string>

#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "DbgLogger.h"
#include "FsFileSystem.h"
#include "GdBuildingFootprint.h"
#include "GdEntityQuadTree.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPathManagerService.h"
#include "GdPlayerKit.h"
#include "GdRandomGenerator.h"
#include "GdTriggerManager.h"
#include "GdWeatherManager.h"
#include "GdWorld.h"

namespace {
// The script of a map: its path without the extension of the file name.
std::string ScriptPath(const std::string& mapPath) {
    // The last dot counts only when it lies behind the last slash of either kind. "maps/arena.map"
    // becomes "maps/arena", while "maps/v1.2/arena" stays whole: its dot at index 7 comes before
    // the file name, which starts at 10.
    const size_t slash = mapPath.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = mapPath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return mapPath;
    return mapPath.substr(0, dot);
}
}  // namespace

void CGdMain::SetFloatingPointState() {
    // The C library's default environment is that state; on x86 it also clears the SSE unit's flush-to-zero
    // and denormals-are-zero bits, which code built for fast math sets when it is loaded. The x87 unit's
    // precision is left alone: the game data computes in double (on the SSE unit), never in long double.
    std::fesetenv(FE_DFL_ENV);
}

CGdMain::CGdMain(uint16_t width, uint16_t height) {
    SetFloatingPointState();
    // C++ runs no destructor for an object whose constructor throws, so the catch block has to
    // take down the parts made so far.
    try {
        CGdTriggerManager::GetInstance();
        CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
        CGdWeatherManager::Create();
        CGdRandomGenerator::GetInstance();
        IGdScriptMain::Get().CreateNew();
        administration.SetState(CGdIdAdministration::STATE_CREATING_MAP);

        auto world = std::make_unique<CGdWorld>(width, height);
        // From release() on, the administration holds the entity. The world must go in before
        // ApplyPendingBlocking below, which needs the path manager that the world creates.
        administration.AddEntity(world.release());
        for (const char* name : {"pk_kit1", "pk_kit2"}) {
            auto kit = std::make_unique<CGdPlayerKit>(name);
            administration.AddEntity(kit.release());
        }
        // The presence of this file is enough to switch the AI off; its content is not read here.
        if (CFsFileSystem::GetInstance().FileExists(".\\ai.off")) {
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_INFO, "GD", "[%i] \n\n\t!! AI.OFF !!\n",
                                                int(CGdTriggerManager::GetInstance().GetStep()));
            IGdAiDataStore::Get().SetActiveFlag(0);
        }
        administration.SetState(CGdIdAdministration::STATE_READY);
        IGdPathManager::Get().ApplyPendingBlocking(0);
    } catch (...) {
        TearDown();
        throw;
    }
}

CGdMain::CGdMain(CCnkFileInput& file, int mode, int noScript, CGdLoadProgress* progress, uint16_t seed) {
    SetFloatingPointState();
    try {
        Load(file, mode, noScript, progress, seed);
    } catch (...) {
        TearDown();
        throw;
    }
}

void CGdMain::Load(CCnkFileInput& file, int mode, int noScript, CGdLoadProgress* progress, uint16_t seed) {
    CGdTriggerManager::CreateInstance(file, mode);
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (mode == 1) administration.SetState(CGdIdAdministration::STATE_LOADING_MAP);
    if (mode == 2) administration.SetState(CGdIdAdministration::STATE_LOADING_SAVEGAME);
    CGdWeatherManager::Create(file, mode);
    CGdRandomGenerator::CreateInstance(file, mode).GetRandom().Seed(seed);

    std::unique_ptr<CGdListenerLoadSaveLoad> links;
    if (mode == 2) links = std::make_unique<CGdListenerLoadSaveLoad>(file);
    bool scriptFound = false;
    // Script state is looked for only in a save game, and only a chunk with key 0 counts. A map,
    // or a save game without that chunk, gets a new script host.
    if (mode == 2) {
        for (const CCnkFileInput::SEntry& entry : file.GetEntries()) {
            if (entry.header.id == IGdScriptMain::kChunk && entry.header.key == 0) scriptFound = true;
        }
    }
    if (scriptFound) {
        // The host's records throw without naming the chunk they lie in.
        try {
            IGdScriptMain::Get().CreateFromFile(file, links.get());
        } catch (const std::exception& e) {
            BaseRethrowInRecord("CGdMain::Load: chunk " + std::to_string(IGdScriptMain::kChunk) + " (script host)", e);
        }
    } else {
        IGdScriptMain::Get().CreateNew();
    }
    administration.Load(file, mode, links.get(), progress);
    // In load order, but knowing which building's ground a later one levels again.
    CGdBuildingFootprint::SettleBuildingGround();
    IGdAiDataStore::Get().Load(file, mode, links.get());
    // Comes after the script host, the administration and the AI store have read, as these are the
    // three that were handed links.
    if (links) {
        links->AllEntitiesLoaded();
        links.reset();
    }
    // The script is started while the administration is still in its loading state. A save game
    // never gets here.
    if (noScript == 0 && mode != 2) IGdScriptMain::Get().PostScriptLoad(ScriptPath(file.GetFileName()));
    administration.SetState(CGdIdAdministration::STATE_READY);
    // The world creates the path manager; a file without a world has no blocking to apply (the map
    // loader refuses such a file afterwards).
    if (administration.GetWorld()) IGdPathManager::Get().ApplyPendingBlocking(0);
    administration.CheckBuildingsAfterLoad();
    if (mode == 1) {
        if (CGdWorld* world = administration.GetWorld()) world->SetMapFile(file.GetFileName());
    }
}

CGdMain::~CGdMain() {
    SetFloatingPointState();
    TearDown();
}

void CGdMain::TearDown() {
    // Teardown may follow a constructor that failed before the administration existed, hence the
    // question. The script host and the entities go first, while the clock, weather and random
    // generator still stand.
    if (CGdIdAdministration::HasInstance())
        CGdIdAdministration::GetInstance().SetState(CGdIdAdministration::STATE_TEARDOWN);
    IGdScriptMain::Get().Destroy();
    if (CGdIdAdministration::HasInstance()) CGdIdAdministration::GetInstance().Clear();
    IGdAiDataStore::Get().Destroy();
    CGdEntityQuadTree::DestroyInstance();
    CGdRandomGenerator::DestroyTheInstance();
    CGdWeatherManager::Destroy();
    CGdIdAdministration::DestroyTheInstance();
    CGdTriggerManager::DestroyTheInstance();
}

int CGdMain::DoStep(uint32_t step) {
    SetFloatingPointState();
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    // The difference is unsigned. With the clock at 10, step 11 gives 1 and needs no catch-up,
    // step 15 gives 5 and catches up to 16, and step 9 wraps to 4294967295 and catches up to 10.
    if (step - clock.GetStep() > 1u) clock.TriggerCatchUp(step + 1);
    clock.SetStep(step);
    clock.TriggerRun();
    return 1;
}

void CGdMain::Save(CCnkFileOutput& writer, int mode) {
    SetFloatingPointState();
    std::unique_ptr<CGdListenerLoadSaveSave> links;
    if (mode == 2) links = std::make_unique<CGdListenerLoadSaveSave>();
    CGdTriggerManager::GetInstance().SaveStep(writer, mode);
    if (CGdWeatherManager* weather = CGdWeatherManager::GetInstance()) weather->Save(writer, mode);
    CGdRandomGenerator::GetInstance().Save(writer, mode);
    IGdScriptMain::Get().Save(writer, mode, links.get());
    CGdIdAdministration::GetInstance().Save(writer, mode, links.get());
    IGdAiDataStore::Get().Save(writer, mode, links.get());
    if (links) links->AllEntitiesSaved(writer);
    // The writer is asked for errors once, after every part has been handed over, not after each
    // chunk.
    if (!writer.IsOk()) {
        throw CFsException(8, "", "CGdMain::Save: chunk writer failed (Error: " +
                                      std::to_string(writer.GetError()) + ")");
    }
}
