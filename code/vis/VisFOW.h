#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ThrTask.h"
#include "TrnFogOfWar.h"
#include "VisNode.h"

class CGdEntityPositioned;
class CGdPlayer;
class CGeoHeightField;
class CThrTaskScheduler;

// What the fog of war reads of figures and buildings beyond the entity base: a figure's Flags word and
// Task, a building's flags. By default the figures and buildings answer for themselves; tests install
// doubles for entities of their own.
class IVisFOWEntityFacts {
public:
    virtual ~IVisFOWEntityFacts() = default;
    // False when the entity is no figure.
    virtual bool GetFigure(const CGdEntityPositioned& entity, std::uint32_t& flags, std::uint32_t& task) const = 0;
    // False when the entity is no building.
    virtual bool GetBuilding(const CGdEntityPositioned& entity, std::uint32_t& flags) const = 0;

    static const IVisFOWEntityFacts& Get();
    // Not owned; nullptr restores the default.
    static void Set(const IVisFOWEntityFacts* facts);
};

// The fog-of-war display: decides what reveals the map (the local player's and its team's figures and
// buildings, some looted figures, and revealers added by scripts and map objects), hands those viewers to the
// terrain's fog-of-war grid and drives its computation in slices on the task scheduler. Everything but Run
// happens on the owner's (GUI) thread, and only after the previous slice was waited for, so the grid is never
// shared with the worker except through GetVisibility's atomic blend.
//
// As the nodes' fog source (IVisFogVisibility) it answers the grid's visibility while the fog of war is
// shown, fully visible otherwise. The height field and the grid are not owned and must outlive it.
class CVisFOW : public CThrTask, public IVisFogVisibility {
public:
    static constexpr std::uint32_t kSliceBudget = 2000000;
    static constexpr std::uint32_t kDisplayOptionFogOfWar = 0x10;

    // Reveals the whole map at once when the game mode is 3.
    CVisFOW(const CGeoHeightField* heights, CTrnFogOfWar* fog);
    // Waits for a running slice first.
    ~CVisFOW() override;

    // Switches the fog-of-war texture option of the display; with `store` the fog of war also starts or
    // stops working. Nothing happens while disabled unless `store` is set.
    void SetEnabled(std::uint32_t enabled, std::uint32_t store);
    // Once per frame: waits for the running slice, stores the viewer and, when enabled, starts the next slice.
    void Update(const CGdPlayer* viewer);
    // A whole pass at once on this thread, after waiting for a running slice.
    void UpdateNow(const CGdPlayer* viewer);
    // A viewer at world position (x, z) = position[0], position[1] under `key`; radius in grid cells. Takes
    // effect at the next pass.
    void AddRevealer(std::int32_t key, const float* position, float radius, float eyeHeight);
    // Every revealer of the key; an unknown key changes nothing.
    void RemoveRevealers(std::int32_t key);

    std::uint8_t GetVisibility(const CMatVector3& point) const override;

    // The scheduler slices go to (the process's one unless set; must outlive the running slice).
    void SetScheduler(CThrTaskScheduler* scheduler) { m_Scheduler = scheduler; }
    void SetUpdateInterval(float seconds) { m_UpdateInterval = seconds; }
    float GetUpdateInterval() const { return m_UpdateInterval; }
    std::uint32_t IsEnabled() const { return m_Enabled; }
    const CGdPlayer* GetViewer() const { return m_Viewer; }
    const std::map<std::int32_t, std::vector<CTrnFogOfWar::SViewer>>& GetRevealers() const { return m_Revealers; }

protected:
    // Collects the viewers and opens a pass, only while the grid is ready; takes the clock's seconds for
    // the slice either way.
    void Prepare() override;
    // One slice of the grid's pass.
    void Run() override;
    void Complete() override {}

private:
    void CollectViewers();
    bool BelongsToViewer(const CGdEntityPositioned& entity) const;
    void AddEntityViewer(const CGdEntityPositioned& entity, std::uint8_t mode);

    const CGeoHeightField* m_Heights;
    CTrnFogOfWar* m_Fog;
    std::map<std::int32_t, std::vector<CTrnFogOfWar::SViewer>> m_Revealers;
    const CGdPlayer* m_Viewer = nullptr;
    std::uint32_t m_Enabled = 0;
    float m_UpdateInterval = 0.5f;
    // The clock's seconds when the slice was started, read by the worker.
    float m_SliceSeconds = 0.0f;
    CThrTaskScheduler* m_Scheduler = nullptr;
};
