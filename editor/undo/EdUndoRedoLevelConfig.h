#pragma once

#include <cstdint>
#include <string>

#include "EdUndoRedoBase.h"
#include "GdWorld.h"

class CLogTypeBase;

// The level settings of the world (level configuration names, music) and the map information (type, the
// three texts, level range), as one snapshot. The level configuration panel takes the snapshot, pushes the
// entry and then changes the data.
class CEdUndoRedoLevelConfig : public CEdUndoRedoBase {
public:
    struct SState {
        uint32_t stored = 0;
        uint32_t musicWaitForCutScene = 0;
        std::string musicOpener;
        std::string musicLoop;
        CGdWorld::SLevelConfig levelConfig;
        int32_t mapType = 0;
        std::string name;
        std::string description;
        std::string thirdText;
        int32_t levelMin = 0;
        int32_t levelMax = 0;
        bool operator==(const SState&) const = default;
    };

    // `logType` (not owned) is the map's logic type; null means the central view's current one.
    explicit CEdUndoRedoLevelConfig(std::string label, CLogTypeBase* logType = nullptr)
        : CEdUndoRedoBase(std::move(label)), m_LogType(logType) {}

    // Takes the snapshot, replacing an earlier one. Nothing while no map exists.
    void StoreState();

    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return m_State.stored != 0; }

    const SState& GetState() const { return m_State; }

private:
    CLogTypeBase* m_LogType;
    SState m_State;
};
