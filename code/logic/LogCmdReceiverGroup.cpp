/*
 * Keeps the id lists of the groups and, beside them, the listener registrations on the figures
 * those ids name. Adding an id stores it and registers with its figure; removing ids or deleting
 * groups gives registrations back. The three figure callbacks all lead to LeaveAllGroups, which
 * takes the figure out of the lists but leaves the emptied groups in place.
 */
#include "LogCmdReceiverGroup.h"

#include <algorithm>

#include "BaseAssert.h"
#include "GdFigure.h"

namespace {
const char* const kAddDescription = "CLogCmdReceiverGroup::AddEntities";

// std::remove moves the kept ids forward in their order and erase cuts off the tail; an absent id
// changes nothing.
void EraseAll(CLogCmdReceiverGroup::IdList& list, uint32_t id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}
}  // namespace

CLogCmdReceiverGroup::CLogCmdReceiverGroup() : m_Registrations(this) {}

CLogCmdReceiverGroup::~CLogCmdReceiverGroup() {
    while (!m_Owners.empty()) RemoveOwner(m_Owners.begin()->first);
    // Needed after the groups are gone: an id added twice has two registrations, but
    // RemoveEntities drops both entries and gives back one.
    m_Registrations.UnregisterAll();
}

const CLogCmdReceiverGroup::IdList& CLogCmdReceiverGroup::GetGroup(uint32_t owner, uint16_t group) const {
    // The caller cannot use the answer after a report; an empty list keeps it from touching freed memory.
    static const IdList kEmpty;
    // Uses find, since operator[] would create the missing entry and is not available on a const
    // map.
    auto ownerIt = m_Owners.find(owner);
    if (ownerIt == m_Owners.end()) {
        AssertFailedMsg(".\\LogCmdReceiverGroup.cpp", 170, "CLogCmdReceiverGroup::GetGroup",
                        "CLogCmdReceiverGroup::GetGroup: player not found (GlobalPlayer: %u / Group: %u)", owner,
                        unsigned(group));
        return kEmpty;
    }
    auto groupIt = ownerIt->second.find(group);
    if (groupIt == ownerIt->second.end()) {
        AssertFailedMsg(".\\LogCmdReceiverGroup.cpp", 165, "CLogCmdReceiverGroup::GetGroup",
                        "CLogCmdReceiverGroup::GetGroup: group not found (GlobalPlayer: %u / Group: %u)", owner,
                        unsigned(group));
        return kEmpty;
    }
    return groupIt->second;
}

// A group that has lost all its members still counts as present until it is deleted.
bool CLogCmdReceiverGroup::HasGroup(uint32_t owner, uint16_t group) const {
    auto ownerIt = m_Owners.find(owner);
    return ownerIt != m_Owners.end() && ownerIt->second.count(group) != 0;
}

// `ids` must not be the group's own list, because push_back may reallocate it during the loop. An
// empty `ids` creates neither owner nor group.
void CLogCmdReceiverGroup::AddEntities(uint32_t owner, uint16_t group, const IdList& ids) {
    for (uint32_t id : ids) {
        m_Owners[owner][group].push_back(id);
        m_Registrations.Register(id, kAddDescription);
    }
}

void CLogCmdReceiverGroup::RemoveEntities(uint32_t owner, uint16_t group, const IdList& ids) {
    // Without this check operator[] below would create the owner and the group.
    if (!HasGroup(owner, group)) return;
    IdList& list = m_Owners[owner][group];
    for (uint32_t id : ids) {
        EraseAll(list, id);
        m_Registrations.Unregister(id);
    }
}

void CLogCmdReceiverGroup::DeleteGroup(uint32_t owner, uint16_t group) {
    if (!HasGroup(owner, group)) return;
    auto& groups = m_Owners[owner];
    // A copy, so the loop does not depend on the stored list while figures are being called.
    const IdList members = groups[group];
    for (uint32_t id : members) m_Registrations.Unregister(id);
    groups.erase(group);
}

void CLogCmdReceiverGroup::RemoveOwner(uint32_t owner) {
    auto ownerIt = m_Owners.find(owner);
    if (ownerIt == m_Owners.end()) return;
    while (!ownerIt->second.empty()) DeleteGroup(owner, ownerIt->second.begin()->first);
    // DeleteGroup changes only the inner map, so the iterator is still valid here.
    m_Owners.erase(ownerIt);
}

void CLogCmdReceiverGroup::LeaveAllGroups(uint32_t figureId) {
    for (auto& [owner, groups] : m_Owners) {
        for (auto& [number, list] : groups) {
            // Lists without the figure are skipped, so they do not use up a registration that
            // belongs to another group.
            if (std::find(list.begin(), list.end(), figureId) == list.end()) continue;
            m_Registrations.Unregister(figureId);
            EraseAll(list, figureId);
        }
    }
}

void CLogCmdReceiverGroup::OnOwnerChanged(CGdFigure* figure, uint32_t) {
    LeaveAllGroups(figure->GetID());
}

void CLogCmdReceiverGroup::OnFigureDestroyed(CGdFigure* figure) {
    LeaveAllGroups(figure->GetID());
    // Drops any count still left, so that no later call tries to take back registrations that went
    // with the figure.
    m_Registrations.Forget(figure->GetID());
}

void CLogCmdReceiverGroup::OnDied(CGdFigure* figure, uint32_t) {
    LeaveAllGroups(figure->GetID());
}
