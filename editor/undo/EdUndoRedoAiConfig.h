#pragma once

#include <map>
#include <string>

#include "EdUndoRedoBase.h"
#include "GdGameDataServices.h"

// The clan AI configuration of the AI data store (IGdAiDataStore), per clan the record from before the
// clan's first change. The clan AI panel holds one entry while it is open and pushes it when it closes.
class CEdUndoRedoAiConfig : public CEdUndoRedoBase {
public:
    explicit CEdUndoRedoAiConfig(std::string label) : CEdUndoRedoBase(std::move(label)) {}

    // Copies the store's configuration of the clan, unless the name is empty, is recorded already (the first
    // copy stays) or the store has no configuration for it.
    void AddClan(const std::string& clan);

    // Per clan in ascending name order: the store's record (a default one, parameters 0 to 10 at 0, when
    // it has none) is exchanged with the recorded one.
    void Apply() override;
    void Redo() override { Apply(); }
    bool HasChanges() const override { return !m_Clans.empty(); }

    const std::map<std::string, CAiClanConfig>& GetClans() const { return m_Clans; }

private:
    std::map<std::string, CAiClanConfig> m_Clans;
};
