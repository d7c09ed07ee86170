#pragma once

#include <cstdint>

#include "GdAspect.h"
#include "MatVector2.h"

class CGdFigure;

// Lets an idle figure wander at random around its home point (aspect type 25). Every 10 steps (key 79) an
// idle figure may start a walk to a point up to 5 units off RoamPosition. Maps and save games carry it; a
// map stores where the figure stands, so a figure that walked off roams around its new place after a
// load. Owned by its figure.
class CGdAspectRoam : public CGdAspect {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr uint32_t kKey = 79;
    static constexpr uint32_t kDelay = 10;

    // RoamPosition = the figure's position (x, z); schedules the first check.
    explicit CGdAspectRoam(CGdEntity& figure);
    // Version 1 and RoamPosition in either mode; a map record schedules the first check (a save game's base
    // part brings its events back). Throws std::runtime_error "CGdAspectRoam: map-file wrong version!"
    // (mode 1) or "CGdAspectRoam: save-file wrong version!" on another version.
    CGdAspectRoam(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t key) override;
    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Map: the figure's current position; save game: RoamPosition.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;

    const CMatVector2& GetRoamPosition() const { return m_RoamPosition; }

private:
    void TryWander(CGdFigure& figure);

    CMatVector2 m_RoamPosition;
};
