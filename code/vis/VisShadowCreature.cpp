/*
 * Fades a figure according to its shadow state and the local player's relation to it. Ability
 * events choose the fade target, and Update applies the current fade value to the figure before
 * advancing it. Outside the shadow state the figure fades in and carries an extra effect, which is
 * removed on the next state change or on death.
 */
#include "VisShadowCreature.h"

#include "GdAbilityShadowCreature.h"
#include "GdFigure.h"
#include "GdPlayer.h"
#include "VisFxNode.h"
#include "VisManager.h"

CVisShadowCreature::CVisShadowCreature(IDrwScene* scene, CGdFigure* figure, CGdAbilityShadowCreature* ability,
                                       bool sync)
    : CVisFigure(scene, figure, sync), CVisFadeNode(kFadeSeconds), m_Ability(ability) {
    if (!m_Ability) return;
    m_Listening.Listen(*m_Ability, static_cast<CGdAbilityShadowCreatureListener*>(this), kListenerName);
    // Applies the present state at once, without waiting for the first event.
    OnShadowVisibilityChanged(figure && (figure->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE),
                              m_Ability->GetRevealMask());
}

CVisShadowCreature::~CVisShadowCreature() {
    m_Listening.Undo();
}

void CVisShadowCreature::RemoveAttackableEffect() { DeleteChild(m_AttackableEffect); }

void CVisShadowCreature::OnShadowVisibilityChanged(bool active, std::uint32_t mask) {
    RemoveAttackableEffect();
    const CVisManager* manager = CVisManager::GetInstance();
    const CVisMain* root = manager ? manager->GetRoot() : nullptr;
    const CGdPlayer* local = root ? root->GetLocalPlayer() : nullptr;
    // Without a local player the fade keeps its course, but the old effect is already gone.
    if (!local) return;
    if (active) {
        if (GetFigure() && GetFigure()->GetOwnerID() == local->GetID())
            FadeIn();
        else if (mask & (1u << (local->GetTeam() & 31)))
            FadeTo(kSeenOpacity);
        else
            FadeOut();
        return;
    }
    CSkSkeletonInstance* skeleton = GetSkeleton();
    const CVisAnimationSet* table = GetAttachmentTable();
    m_AttackableEffect = CVisFxNodeBase::Create(kAttackableEffect, GetScene(), *this, this, this, skeleton, skeleton,
                                                new CVisFxNodeMasterHelper(table, table), CMatVector3(), true);
    FadeIn();
}

void CVisShadowCreature::OnShadowCreatureDestroyed(CGdAbilityShadowCreature*) {
    // The ability's list goes with it.
    m_Listening.Release();
    m_Ability = nullptr;
}

bool CVisShadowCreature::Update(CDspView& view) {
    // Read before the fade advances below, so this call shows the value reached by the previous
    // one.
    const float fade = GetValue();
    const bool figure = CVisFigure::Update(view);
    // After the figure's update, whose near-camera fade would overwrite the shadow's opacity.
    SetOpacity(fade);
    SetVisible(fade > kDrawnLimit);
    // Run on its own line, because inside the && a false figure result would skip the fade step.
    const bool faded = CVisFadeNode::Update();
    return figure && faded;
}

void CVisShadowCreature::SetPlayerColor(CDspMaterialDynamicData* colour) {
    // Null once the ability is destroyed; then only the colour is passed on.
    if (m_Ability)
        OnShadowVisibilityChanged(GetFigure() && (GetFigure()->GetFigureFlags() & CGdFigure::FLAG_SHADOW_CREATURE),
                                  m_Ability->GetRevealMask());
    CVisFigure::SetPlayerColor(colour);
}

void CVisShadowCreature::OnDie(CGdFigure* figure, std::uint32_t kind) {
    RemoveAttackableEffect();
    CVisFigure::OnDie(figure, kind);
}
