#pragma once

#include <vector>

#include "EdUndoRedoBase.h"
#include "LogTeamSetup.h"

class CLogTypeBase;

// All team setups of the map's logic type, as one snapshot from before the first change. The team setup
// panel holds one entry while it is open, stores the state before every change and pushes it when it closes.
class CEdUndoRedoTeamSetup : public CEdUndoRedoBase {
public:
    // `logType` (not owned) is the map's logic type; null means the central view's current one.
    explicit CEdUndoRedoTeamSetup(std::string label, CLogTypeBase* logType = nullptr)
        : CEdUndoRedoBase(std::move(label)), m_LogType(logType) {}

    // Copies every setup in list order, once: later calls keep the first snapshot. Nothing while no map
    // exists.
    void StoreState();

    // The setups of the snapshot's names are removed, the stored ones appended in their order; the removed
    // ones become the snapshot.
    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return m_Stored != 0; }

    const std::vector<CLogTeamSetup>& GetSetups() const { return m_Setups; }

private:
    CLogTypeBase* m_LogType;
    uint32_t m_Stored = 0;
    std::vector<CLogTeamSetup> m_Setups;
};
