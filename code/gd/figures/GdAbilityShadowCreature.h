#pragma once

#include <cstdint>

#include "GdAbilityBase.h"
#include "GdAbilityShadowCreatureListener.h"
#include "GdAspectCombatStateChangeListener.h"
#include "GdListenerList.h"

class CBaseStreamInput;
class CGdFigure;
class CGdListenerLoadSaveLoad;

// Ability 101: after a while out of combat with no enemy near, the figure hides in the shadows (figure
// flag 0x400): fighters forget it as a target and every hate against it goes. Every 20 steps (key 61) it
// looks for other shadow creatures and shadow seers (ability 102) that sense it; their teams see it
// (RevealMask), and a shadow creature it senses sees its team in return. The hide countdown (key 54) takes
// its ticks and their spacing from spell 114's record; it restarts whenever the figure's combat calms down.
// Owned by its figure; listens to the figure's combat aspect. Declared for the figure's set-up, which
// attaches it; defined with the combat rules it uses (GdAbilityShadowCreature.cpp on the combat floor).
class CGdAbilityShadowCreature : public CGdAbilityBase, public CGdAspectCombatStateChangeListener {
public:
    static constexpr int32_t kType = 101;
    static constexpr uint32_t kCountdownKey = 54;
    static constexpr uint32_t kRevealKey = 61;
    static constexpr uint32_t kRevealInterval = 20;
    static constexpr uint8_t kVersion = 1;
    static constexpr float kHideRadius = 25.0f;

    // Schedules the first reveal scan 20 steps on.
    explicit CGdAbilityShadowCreature(CGdEntity& owner);
    // Read by the ability factory after the type. Save games: the base part, version 1, the three fields,
    // then the listener list and the combat listener are announced to `links` for re-attaching. Throws
    // std::runtime_error "CGdAbilityShadowCreature::CGdAbilityShadowCreature: savefile: wrong version!" on
    // another version, the base part's and the stream's errors otherwise.
    CGdAbilityShadowCreature(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // Leaves the owner's combat aspect and tells the listeners OnShadowCreatureDestroyed.
    ~CGdAbilityShadowCreature() override;

    // Key 54: one countdown tick, hiding at the last. Key 61: the reveal scan. Returns 1.
    int Trigger(uint32_t key) override;
    // The base part, then HideInterval, HideCountdown and RevealMask.
    void Crc(CBaseStreamOutput& checksum) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    // The figure's set-up: tries to hide, then listens to the figure's combat aspect.
    void Attach(CGdFigure& figure);
    // Hides the figure unless it fights or a hostile figure or building stands within 25; then the
    // countdown starts again.
    void TryHide(CGdFigure& figure);
    // Starts the countdown afresh from spell 114's record.
    void RestartHideCountdown();
    // Shows a hidden figure again (spells and projectiles that uncover shadows) and restarts the countdown.
    void Unhide();
    // Lets the team see the hidden figure (until the figure's next own scan).
    void RevealToTeam(uint8_t team);
    bool IsHidden() const;

    // Listeners are not owned.
    void AddListener(CGdAbilityShadowCreatureListener* listener, const char* description);
    void RemoveListener(CGdAbilityShadowCreatureListener* listener);
    const CGdListenerList<CGdAbilityShadowCreatureListener>& GetListeners() const { return m_Listeners; }

    int32_t GetHideInterval() const { return m_HideInterval; }
    int32_t GetHideCountdown() const { return m_HideCountdown; }
    uint32_t GetRevealMask() const { return m_RevealMask; }

    // Combat states: calm restarts the countdown of a visible figure; a fight stops that of a hidden one.
    void OnCombatStateIdle(CGdAspectCombat* combat) override;
    void OnCombatStateAlert(CGdAspectCombat* combat) override;
    void OnCombatStateFight(CGdAspectCombat* combat) override;
    void OnCombatAspectDestroyed(CGdAspectCombat* combat) override;

private:
    void StopCountdown();
    void NotifyVisibility(bool hidden);
    void Scan();

    int32_t m_HideInterval = 0;
    int32_t m_HideCountdown = 0;
    uint32_t m_RevealMask = 0;
    CGdListenerList<CGdAbilityShadowCreatureListener> m_Listeners;
};
