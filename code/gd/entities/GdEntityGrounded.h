#pragma once

#include <cstdint>
#include <stdexcept>

#include "GdEntityPositioned.h"

// Base of the map's areas and zones: water areas, script, atmosphere and music zones, no-build and
// defense areas. They stand on the terrain (UpdateBounds takes the ground height under the position),
// never act over time (Trigger answers 1 and nothing registers with the step clock) and carry sub-category
// 0. Single-threaded (the thread that owns the game world).
class CGdEntityGrounded : public CGdEntityPositioned {
public:
    // A new entity (new id) at `position`, heading 0, with the positioned base's default box.
    CGdEntityGrounded(uint32_t category, const CMatVector3& position);
    // The positioned record, read after the factory took category and sub-category; its errors pass on.
    CGdEntityGrounded(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 1; }
    // The position with its height replaced by the terrain height at its x and z (kept when there is no
    // world), then placed as any positioned entity.
    void UpdateBounds(const CMatVector3& position) override;

protected:
    // The entity's own category and id at its ground position (x, z): the target of zones and areas.
    CGdTarget& FillOwnTarget(CGdTarget& target) const;
    // The entity box becomes the cube from −radius to +radius (re-inserted into the spatial index).
    void SetCubeBox(float radius);
    // "<name>::<name>: mapfile: wrong version!" for mode 1, "...: savefile: wrong version!" otherwise.
    static std::runtime_error WrongVersion(const char* className, int mode);
};
