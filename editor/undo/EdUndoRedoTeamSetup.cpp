/*
 * Swaps the complete list of team setups with a stored snapshot, so Apply works in both
 * directions. StoreState must have found a logic type first; without a snapshot Apply changes only
 * the label.
 */
#include "EdUndoRedoTeamSetup.h"

#include "EdUndoRedoAccess.h"
#include "LogTeamSetupList.h"
#include "LogTypeBase.h"

namespace {
std::vector<CLogTeamSetup> CopyAll(CLogTeamSetupList& list) {
    std::vector<CLogTeamSetup> copies;
    copies.reserve(list.GetCount());
    for (uint32_t i = 0; i < list.GetCount(); ++i) copies.push_back(list.GetSetup(uint8_t(i)));
    return copies;
}
}  // namespace

void CEdUndoRedoTeamSetup::StoreState() {
    if (m_Stored) return;
    CLogTypeBase* logType = EdUndoRedoAccess::LogType(m_LogType);
    if (!logType) return;
    m_Setups = CopyAll(logType->GetTeamSetups());
    m_Stored = 1;
}

void CEdUndoRedoTeamSetup::Apply() {
    CLogTypeBase* logType = EdUndoRedoAccess::LogType(m_LogType);
    if (m_Stored && logType) {
        CLogTeamSetupList& list = logType->GetTeamSetups();
        // A separate copy is needed because the loop below removes setups from the list while it
        // walks their names, and this copy becomes the next snapshot.
        std::vector<CLogTeamSetup> current = CopyAll(list);
        for (const CLogTeamSetup& setup : current) list.RemoveSetup(setup.GetName());
        for (const CLogTeamSetup& setup : m_Setups) list.AddSetup(setup);
        m_Setups = std::move(current);
    }
    SwapLabelWord();
}
