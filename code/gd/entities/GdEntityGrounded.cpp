/*
 * Puts entities on the terrain and gives derived classes their shared helpers: a target naming the
 * entity itself, a cube box around it and an exception for an unknown record version. Both
 * constructors pass sub-category 0 to the positioned base.
 */
#include "GdEntityGrounded.h"

#include <string>

#include "GdIdAdministration.h"
#include "GdTarget.h"
#include "GdWorld.h"

CGdEntityGrounded::CGdEntityGrounded(uint32_t category, const CMatVector3& position)
    : CGdEntityPositioned(category, 0, position, 0.0f) {}

CGdEntityGrounded::CGdEntityGrounded(uint32_t category, CBaseStreamInput& in, int mode,
                                     CGdListenerLoadSaveLoad* links)
    : CGdEntityPositioned(category, 0, in, mode, links) {}

// The caller's height is dropped when there is a world: (10, 99, 20) over ground at height 3 goes
// to the base as (10, 3, 20).
void CGdEntityGrounded::UpdateBounds(const CMatVector3& position) {
    CMatVector3 grounded = position;
    if (CGdIdAdministration::HasInstance()) {
        if (const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld())
            grounded.y = world->GetHeight(position.x, position.z);
    }
    CGdEntityPositioned::UpdateBounds(grounded);
}

CGdTarget& CGdEntityGrounded::FillOwnTarget(CGdTarget& target) const {
    target.Ref = CGdEntityRef(GetCategory(), 0, GetID());
    target.X = GetWorldPosition().x;
    // The target holds ground coordinates, so its Y takes the world z.
    target.Y = GetWorldPosition().z;
    return target;
}

void CGdEntityGrounded::SetCubeBox(float radius) {
    SetBoundingBox(CGeoAABox(-radius, -radius, -radius, radius, radius, radius));
}

std::runtime_error CGdEntityGrounded::WrongVersion(const char* className, int mode) {
    return std::runtime_error(std::string(className) + "::" + className +
                              (mode == 1 ? ": mapfile: wrong version!" : ": savefile: wrong version!"));
}
