/*
 * Ties a map object's visual to the claim of its travel stone. The constructor finds the local
 * player, listens to it and replays a claim made earlier; later claims arrive through the
 * listener, and both ways end in Claimed.
 */
#include "VisTravelStone.h"

#include "GdObject.h"
#include "GdPlayer.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisPortal.h"

CVisTravelStone::CVisTravelStone(IDrwScene* scene, CGdObject* object, bool claimed, CVisTerrain* terrain,
                                 CPlnWind* treeWind, bool editor)
    : CVisObject(scene, object, terrain, treeWind, editor) {
    CVisManager* manager = CVisManager::GetInstance();
    CVisMain* root = manager ? manager->GetRoot() : nullptr;
    m_LocalPlayer = root ? root->GetLocalPlayer() : nullptr;
    if (!m_LocalPlayer) return;
    m_Listening.Listen(*m_LocalPlayer, static_cast<CGdPlayerListener*>(this),
                       "CVisTravelStone::CVisTravelStone()");
    if (claimed) Claimed(m_LocalPlayer, object);
}

CVisTravelStone::~CVisTravelStone() {
    // The stone's fog view stays: the claim outlives the visual.
    m_Listening.Undo();
}

void CVisTravelStone::Claimed(CGdPlayer* player, CGdEntity* object) {
    if (!player || !object || !m_LocalPlayer) return;
    // A claim by a member of the local player's team counts as well.
    if (player != m_LocalPlayer && player->GetTeam() != m_LocalPlayer->GetTeam()) return;
    // The player's event can concern another stone, so the object is compared by its reference.
    if (object->GetRef() != GetObject()->GetRef()) return;
    VisAddObjectViewer(kViewerId, *GetObject());
    // Runs for as long as the effect says; the node keeps no hold on it.
    VisStartKindEffect(GetModelList(), CVisPortal::kEffectKind, *this);
}

// Clearing the pointer makes Claimed ignore whatever still arrives.
void CVisTravelStone::OnPlayerDestroy(CGdPlayer* player) {
    if (player != m_LocalPlayer) return;
    m_Listening.Undo();
    m_LocalPlayer = nullptr;
}

void CVisTravelStone::OnTravelStoneClaimed(CGdPlayer* player, CGdEntity* stoneOwner) {
    Claimed(player, stoneOwner);
}
