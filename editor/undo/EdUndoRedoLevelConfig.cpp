/*
 * Exchanges the world's level settings and the map information with a stored snapshot. Storing and
 * applying share one reading function, so both cover the same fields. Applying reads the current
 * state first, writes the snapshot and keeps what it read, so the next call reverses it.
 */
#include "EdUndoRedoLevelConfig.h"

#include "EdUndoRedoAccess.h"
#include "LogMapInfo.h"
#include "LogTypeBase.h"

namespace {
bool Read(CLogTypeBase* logType, CEdUndoRedoLevelConfig::SState& state) {
    CGdWorld* world = EdUndoRedoAccess::World();
    // Checked before any field is filled, so a failed read leaves the state as it was.
    if (!world || !logType) return false;
    world->GetLevelConfig(state.levelConfig);
    state.musicWaitForCutScene = world->GetMusicWaitForCutScene();
    state.musicOpener = world->GetMusicOpener();
    state.musicLoop = world->GetMusicLoop();
    const CLogMapInfo& info = logType->GetMapInfo();
    state.mapType = info.GetMapType();
    state.name = info.GetSaveGameName();
    // The description holds the in-game name and the name the save-game name; Apply must keep
    // these pairs.
    state.description = info.GetInGameName();
    state.thirdText = info.GetLoadingText();
    state.levelMin = info.GetLevelMin();
    state.levelMax = info.GetLevelMax();
    state.stored = 1;
    return true;
}
}  // namespace

void CEdUndoRedoLevelConfig::StoreState() {
    SState state;
    if (Read(EdUndoRedoAccess::LogType(m_LogType), state)) m_State = std::move(state);
}

void CEdUndoRedoLevelConfig::Apply() {
    CLogTypeBase* logType = EdUndoRedoAccess::LogType(m_LogType);
    SState current;
    // A successful read proves that world and logic type exist, which the dereferences below rely
    // on.
    if (m_State.stored && Read(logType, current)) {
        CGdWorld& world = *EdUndoRedoAccess::World();
        world.SetLevelConfig(m_State.levelConfig);
        world.SetMusicWaitForCutScene(m_State.musicWaitForCutScene);
        world.SetMusicOpener(m_State.musicOpener);
        world.SetMusicLoop(m_State.musicLoop);
        CLogMapInfo& info = logType->GetMapInfo();
        info.SetMapType(m_State.mapType);
        info.SetInGameName(m_State.description);
        info.SetSaveGameName(m_State.name);
        info.SetLoadingText(m_State.thirdText);
        info.SetLevelRange(m_State.levelMin, m_State.levelMax);
        m_State = std::move(current);
    }
    SwapLabelWord();
}
