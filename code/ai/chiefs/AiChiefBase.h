#pragma once

#include <cstdint>
#include <map>

#include "AiChiefService.h"
#include "AiGroup.h"
#include "AiGroupFactory.h"
#include "GdEntityRef.h"

class CAiClan;

// What every chief shares: its clan, its group factory (the pool of the clan's figures in no group), the
// groups it made (by the Group Type they were made with) and the hooks the clan and the groups call. The
// chief owns its groups: when it goes, so do they. Main thread only.
class CAiChiefBase : public CAiGroupListener, public IAiChief {
public:
    enum EChiefCategory : int32_t { CHIEF_CONSTRUCTION = 0, CHIEF_MILITARY = 1, CHIEF_CLOCKWORK = 3 };
    static constexpr uint8_t kVersion = 2;
    using GroupList = std::multimap<int32_t, CGdEntityRef>;

    // Makes the group factory (and its pool) for the clan.
    CAiChiefBase(const CGdEntityRef& clan, int32_t category);
    // The save-game record (the clan reads chiefs from save games only): the group factory's record, then
    // version 2 and the group list; another version leaves the list empty. Throws the stream's errors.
    CAiChiefBase(const CGdEntityRef& clan, int32_t category, CBaseStreamInput& in, int mode,
                 CGdListenerLoadSaveLoad* links);
    // Stops listening to the groups that still exist and deletes them (unless the world is being torn down,
    // which deletes them itself).
    ~CAiChiefBase() override;
    CAiChiefBase(const CAiChiefBase&) = delete;
    CAiChiefBase& operator=(const CAiChiefBase&) = delete;

    // --- group listener ---
    // The group leaves the list and the defense zones that named it as their guard; no more listening.
    void OnGroupRemoved(CAiGroup* group) override;

    // --- the clan's hooks ---
    // A live figure joins the pool.
    void OnFigureAdded(CGdFigure* figure) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void Dump(CBaseStreamTextOutput& out) const override;
    // Save games only (mode 2).
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    int32_t GetChiefCategory() const override { return m_ChiefCategory; }

    const CGdEntityRef& GetClanRef() const { return m_Clan; }
    CAiGroupFactory& GetGroupFactory() { return m_GroupFactory; }
    const CAiGroupFactory& GetGroupFactory() const { return m_GroupFactory; }
    const GroupList& GetGroups() const { return m_Groups; }

protected:
    // The clan, null when it is gone.
    CAiClan* GetClan() const;
    // The chief lists the group under the kind and listens to it under the label.
    void AdoptGroup(int32_t kind, CAiGroup& group, const char* label);
    static CAiGroup* FindGroup(const CGdEntityRef& ref);
    // Only CAiChiefBase's own fields, for the shared dump.
    void BaseCrc(CBaseStreamOutput& checksum) const;

private:
    CGdEntityRef m_Clan;
    CAiGroupFactory m_GroupFactory;
    int32_t m_ChiefCategory = CHIEF_MILITARY;
    GroupList m_Groups;
};
