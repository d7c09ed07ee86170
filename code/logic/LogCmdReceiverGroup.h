#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "GdFigureListener.h"
#include "LogFigureRegistrations.h"

// The numbered groups of figures the group commands address: per owner (a global player number) the
// groups by number, each a list of entity ids in insertion order (an id may occur more than once). The
// registry listens to every figure it holds, so that a figure that dies, is destroyed or changes its owner
// leaves all groups at once. Registrations are counted per figure (see CLogFigureRegistrations), so the
// registry may be destroyed before or after its figures. Single-threaded.
class CLogCmdReceiverGroup : public CGdFigureListener {
public:
    using IdList = std::vector<uint32_t>;

    CLogCmdReceiverGroup();
    // Removes every owner, first owner first, then takes back what figures still hold.
    ~CLogCmdReceiverGroup() override;
    CLogCmdReceiverGroup(const CLogCmdReceiverGroup&) = delete;
    CLogCmdReceiverGroup& operator=(const CLogCmdReceiverGroup&) = delete;

    // The group's id list. A missing owner or group is reported as a critical error; the answer is then an
    // empty list that lives for the whole run.
    const IdList& GetGroup(uint32_t owner, uint16_t group) const;
    bool HasGroup(uint32_t owner, uint16_t group) const;
    // Appends each id (creating owner and group on demand, no duplicate check) and listens to each one that
    // names a registered figure.
    void AddEntities(uint32_t owner, uint16_t group, const IdList& ids);
    // Removes every occurrence of each id; stops listening to it once. A missing owner or group: nothing.
    void RemoveEntities(uint32_t owner, uint16_t group, const IdList& ids);
    // Stops listening to every member (once per occurrence) and erases the group; the owner entry stays.
    void DeleteGroup(uint32_t owner, uint16_t group);
    // Deletes the owner's groups in number order, then the owner entry.
    void RemoveOwner(uint32_t owner);

    // Owner changed, destroyed, died: the figure leaves every group holding it.
    void OnOwnerChanged(CGdFigure* figure, uint32_t previousOwner) override;
    void OnFigureDestroyed(CGdFigure* figure) override;
    void OnDied(CGdFigure* figure, uint32_t value) override;

    const std::map<uint32_t, std::map<uint16_t, IdList>>& GetOwners() const { return m_Owners; }
    // How often the registry is registered with the figure (for checks).
    uint32_t GetRegistrationCount(uint32_t figureId) const { return m_Registrations.GetCount(figureId); }

private:
    void LeaveAllGroups(uint32_t figureId);

    std::map<uint32_t, std::map<uint16_t, IdList>> m_Owners;
    CLogFigureRegistrations m_Registrations;
};
