/*
 * Keeps the list of the groups a chief owns and answers the calls of the clan and the groups.
 * Groups are held as entity references, not pointers: each use looks the group up through
 * FindGroup and has to expect null. AdoptGroup lists a group and listens to it, OnGroupRemoved
 * undoes both, and the destructor ends whatever is left. Save and the loading constructor mirror
 * each other, with the group factory's record first.
 */
#include "AiChiefBase.h"

#include <vector>

#include "AiClan.h"
#include "AiPersonality.h"
#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"

CAiChiefBase::CAiChiefBase(const CGdEntityRef& clan, int32_t category)
    : m_Clan(clan), m_GroupFactory(clan), m_ChiefCategory(category) {}

CAiChiefBase::CAiChiefBase(const CGdEntityRef& clan, int32_t category, CBaseStreamInput& in, int mode,
                           CGdListenerLoadSaveLoad* links)
    : m_Clan(clan), m_GroupFactory(in, mode, links), m_ChiefCategory(category) {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) return;
    uint32_t count = 0;
    in >> count;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        CGdEntityRef group;
        in >> kind;
        group.Load(in);
        m_Groups.emplace(kind, group);
    }
}

CAiChiefBase::~CAiChiefBase() {
    if (!CGdIdAdministration::HasInstance()) return;
    // Taken apart first: a group's going would otherwise come back to the list.
    GroupList groups;
    groups.swap(m_Groups);
    // While the world is torn down the id administration deletes the groups itself.
    const bool teardown =
        CGdIdAdministration::GetInstance().GetState() == CGdIdAdministration::STATE_TEARDOWN;
    for (const auto& [kind, ref] : groups) {
        CAiGroup* group = FindGroup(ref);
        if (!group) continue;
        // Done before the delete, so that the group cannot call back into a half destroyed chief.
        // The cast gives the same base pointer that AdoptGroup registered.
        group->RemoveListener(static_cast<CAiGroupListener*>(this));
        if (!teardown) delete group;
    }
}

CAiClan* CAiChiefBase::GetClan() const {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CAiClan*>(CGdIdAdministration::GetInstance().GetEntityByRef(m_Clan));
}

CAiGroup* CAiChiefBase::FindGroup(const CGdEntityRef& ref) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    return dynamic_cast<CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
}

void CAiChiefBase::AdoptGroup(int32_t kind, CAiGroup& group, const char* label) {
    m_Groups.emplace(kind, group.GetRef());
    group.AddListener(static_cast<CAiGroupListener*>(this), label);
}

void CAiChiefBase::OnGroupRemoved(CAiGroup* group) {
    const CGdEntityRef& ref = group->GetRef();
    // The break has to stay: erase makes the iterator invalid, so the loop cannot go on from it.
    for (auto it = m_Groups.begin(); it != m_Groups.end(); ++it) {
        if (it->second == ref) {
            m_Groups.erase(it);
            break;
        }
    }
    if (const CAiClan* clan = GetClan()) {
        if (CAiPersonality* personality = clan->GetPersonality()) {
            // A zone must not go on naming a guard that is gone; the empty reference leaves it
            // without one. The search does not stop at the first hit, as several zones may name
            // the same group.
            for (auto& [zone, guard] : personality->DefenseZones()) {
                if (guard.Group.Category == ref.Category && guard.Group.ID == ref.ID)
                    guard.Group = CGdEntityRef();
            }
        }
    }
    group->RemoveListener(static_cast<CAiGroupListener*>(this));
}

void CAiChiefBase::OnFigureAdded(CGdFigure* figure) {
    if (figure && figure->IsAlive()) m_GroupFactory.AddToPool(figure->GetID());
}

void CAiChiefBase::BaseCrc(CBaseStreamOutput& checksum) const {
    m_Clan.Save(checksum);
    checksum << m_ChiefCategory;
    for (const auto& [kind, ref] : m_Groups) checksum << kind << ref.ID << ref.Category;
    m_GroupFactory.Crc(checksum);
}

void CAiChiefBase::Crc(CBaseStreamOutput& checksum) const {
    BaseCrc(checksum);
}

void CAiChiefBase::Dump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    // BaseCrc and not Crc: Crc is virtual, and a derived chief would mix its own fields into the
    // number.
    BaseCrc(crc);
    out << "# CAiChiefBase #\n";
    out << "Crc: " << unsigned(crc.GetRegister()) << "\n";
    out << "# CAiChiefBase #\n";
    out << "Clan ID : " << unsigned(m_Clan.ID) << " Category : " << unsigned(m_Clan.Category) << "\n";
    out << "Chief Category : " << int(m_ChiefCategory) << "\n";
    out << "Size Groupslist: " << unsigned(m_Groups.size()) << "\n";
    for (const auto& [kind, ref] : m_Groups) {
        out << "\t Grouptype : " << int(kind) << " Group ID : " << unsigned(ref.ID)
            << " Group Category : " << unsigned(ref.Category) << "\n";
    }
    m_GroupFactory.DebugDump(out);
    out << "# \\CAiChiefBase #\n";
}

void CAiChiefBase::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    if (mode != 2) return;
    m_GroupFactory.Save(out, mode, links);
    out << kVersion << uint32_t(m_Groups.size());
    // The multimap runs by kind and, within a kind, in the order of insertion. Loading emplaces in
    // this same order, so the list comes back unchanged.
    for (const auto& [kind, ref] : m_Groups) {
        out << kind;
        ref.Save(out);
    }
}
