/*
 * Couples the terrain swap with the removed waters: Apply notes in m_Restored which ones it
 * re-created, and Redo uses that list to delete just those before the heights change again.
 */
#include "EdUndoRedoRaiseWorld.h"

#include "EdCreateWater.h"
#include "EdID.h"
#include "GdIdAdministration.h"

void CEdUndoRedoRaiseWorld::Apply() {
    CEdUndoRedoModifyTerrain::Apply();
    // Filled with nulls first so that index i means the same water in both lists, also where one
    // is skipped below.
    m_Restored.assign(m_Waters.size(), nullptr);
    CEdID& ids = CEdID::GetInstance();
    for (size_t i = 0; i < m_Waters.size(); ++i) {
        const SRemovedWater& water = m_Waters[i];
        if (!WaterFitsAgain(water.position, water.data.Level, water.type))
            continue;
        CGdWater* created = CreateWater(water.position, water.data, uint8_t(water.type));
        if (!created) continue;
        if (water.editorId) ids.Set(water.editorId, created->GetRef());
        m_Restored[i] = created;
    }
}

void CEdUndoRedoRaiseWorld::Redo() {
    CEdID& ids = CEdID::GetInstance();
    CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    for (size_t i = 0; i < m_Restored.size(); ++i) {
        if (!m_Restored[i]) continue;
        const uint32_t id = m_Waters[i].editorId;
        // The water may have gone meanwhile; only one still registered under its id is removed.
        const CGdEntityRef* ref = id ? ids.Find(id) : nullptr;
        if (ref) {
            if (CGdEntity* entity = admin.GetEntityByRef(*ref)) delete entity;
            ids.Remove(id);
        }
    }
    m_Restored.clear();
    // Names the base Apply directly: the base Redo calls the virtual Apply, which would land in
    // this class and create the waters again.
    CEdUndoRedoModifyTerrain::Apply();
}
