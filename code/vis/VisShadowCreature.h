#pragma once

#include <cstdint>

#include "BaseRegistration.h"
#include "GdAbilityShadowCreatureListener.h"
#include "VisFadeNode.h"
#include "VisFigure.h"

// The visual of a figure with the shadow-creature ability (101): while the figure hides, players that may
// not see it lose it (a fade to nothing), those that may see it half-transparent and its owner as usual;
// when it shows itself again it fades in under the attackable effect. Listens to the ability. GUI thread
// only.
class CVisShadowCreature : public CVisFigure, public CGdAbilityShadowCreatureListener, public CVisFadeNode {
public:
    static constexpr const char* kAttackableEffect = "base/gfx/effects/Effect_Shadow_Assasin_ Attackable.xml";
    static constexpr float kFadeSeconds = 0.15f;
    // What a player whose team may see the hidden figure sees of it.
    static constexpr float kSeenOpacity = 0.8f;
    // At or below this fade value the figure is not drawn.
    static constexpr float kDrawnLimit = 0.1f;

    CVisShadowCreature(IDrwScene* scene, CGdFigure* figure, CGdAbilityShadowCreature* ability, bool sync);
    ~CVisShadowCreature() override;

    bool Update(CDspView& view) override;
    void SetPlayerColor(CDspMaterialDynamicData* colour) override;
    void OnDie(CGdFigure* figure, std::uint32_t kind) override;

    // The ability's event: hidden (active) with the teams that see it.
    void OnShadowVisibilityChanged(bool active, std::uint32_t mask) override;
    void OnShadowCreatureDestroyed(CGdAbilityShadowCreature* ability) override;

    CDrwNode* GetAttackableEffect() const { return m_AttackableEffect; }

protected:
    // A faded-out shadow stays: it is only not drawn until it fades in again.
    void OnFadedOut() override {}

private:
    void RemoveAttackableEffect();

    CGdAbilityShadowCreature* m_Ability;
    CDrwNode* m_AttackableEffect = nullptr;  // a child
    CBaseRegistration m_Listening;           // with the ability
};
