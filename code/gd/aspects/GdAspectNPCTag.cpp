/*
 * Keeps an entity findable by tag: both constructors enter m_Tag in the id administration under
 * the owner's id, and the destructor removes whatever m_Tag holds at that moment.
 */
#include "GdAspectNPCTag.h"

#include "BaseStreamTextOutput.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"

CGdAspectNPCTag::CGdAspectNPCTag(CGdEntity& owner, const std::string& tag)
    : CGdAspectTagString(owner, TYPE_NPC_TAG, tag) {
    CGdIdAdministration::GetInstance().AddTag(m_Tag, owner.GetID());
}

CGdAspectNPCTag::CGdAspectNPCTag(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                 CGdListenerLoadSaveLoad* links)
    : CGdAspectTagString(owner, TYPE_NPC_TAG, in, mode, links, "CGdAspectNPCTag") {
    CGdIdAdministration::GetInstance().AddTag(m_Tag, owner.GetID());
}

CGdAspectNPCTag::~CGdAspectNPCTag() {
    CGdIdAdministration::GetInstance().RemoveTag(m_Tag);
}

void CGdAspectNPCTag::DebugDump(CBaseStreamTextOutput& out) const {
    out << "# AspectNPCTag #\n";
    CGdAspect::DebugDump(out);
    out << "Tag: " << m_Tag << "\n";
    out << "# \\AspectNPCTag #\n";
}

bool CGdAspectNPCTag::TagAsDead() {
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    const std::string dead = m_Tag + kDeadSuffix;
    if (administration.GetEntityByTag(dead)) return false;
    // The old name has to leave the registry before m_Tag is overwritten, because the destructor
    // later knows just the new one. A tag "wolf" ends up registered as "wolf_DEAD".
    administration.RemoveTag(m_Tag);
    m_Tag = dead;
    if (!administration.GetEntityByTag(m_Tag)) administration.AddTag(m_Tag, GetOwner()->GetID());
    return true;
}
