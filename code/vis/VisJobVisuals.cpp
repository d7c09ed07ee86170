/*
 * Links effects between entities by looking their nodes up in the visual manager's map, and keeps
 * itself installed as the job interface through a chain of predecessors. The constructor remembers
 * the instance it replaces, and the destructor closes the gap it leaves. PlayEffect draws nothing
 * unless both lookups succeed.
 */
#include "VisJobVisuals.h"

#include <algorithm>
#include <vector>

#include "GdEntityRef.h"
#include "GdPlayer.h"
#include "VisAvatar.h"
#include "VisFxNode.h"
#include "VisMain.h"
#include "VisManager.h"

namespace {
// Every live instance: one that goes out of turn hands its predecessor on to the one installed after it.
std::vector<CVisJobVisuals*> g_LiveJobVisuals;

CVisNode* JobVisualsNodeOf(const CGdEntityRef& ref) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return nullptr;
    const auto& nodes = manager->GetEntityNodes();
    const auto it = nodes.find({ref.Category, ref.SubCategory, ref.ID});
    return it == nodes.end() ? nullptr : it->second;
}
}  // namespace

CVisJobVisuals::CVisJobVisuals(const CVisMain& root) : m_Root(root), m_Previous(&IGdJobVisuals::Get()) {
    g_LiveJobVisuals.push_back(this);
    IGdJobVisuals::Set(this);
}

CVisJobVisuals::~CVisJobVisuals() {
    g_LiveJobVisuals.erase(std::find(g_LiveJobVisuals.begin(), g_LiveJobVisuals.end(), this));
    // With A, B and C installed in that order, destroying B points C at A. Destroying C later then
    // installs A again and not the deleted B.
    for (CVisJobVisuals* later : g_LiveJobVisuals)
        if (later->m_Previous == this) later->m_Previous = m_Previous;
    if (&IGdJobVisuals::Get() == this) IGdJobVisuals::Set(m_Previous);
}

void CVisJobVisuals::PlayEffect(const CGdEntityRef& from, const CGdEntityRef& to, const std::string& file) {
    CVisNode* source = JobVisualsNodeOf(from);
    CVisNode* target = JobVisualsNodeOf(to);
    if (source && target) CVisFXNode::CreateLink(source, target, file, 0.0f);
}

std::uint32_t CVisJobVisuals::GetFreeSteering() const {
    return CVisAvatar::GetFreeSteering();
}

CGdPlayerBase* CVisJobVisuals::GetLocalPlayer() {
    return m_Root.GetLocalPlayer();
}
