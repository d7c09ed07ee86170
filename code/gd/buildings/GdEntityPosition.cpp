/*
 * Tells which radius types one place serves, and writes and reads the place as a flat record. For
 * types 1 to 3 the translation alone decides, so zeroing it is enough to withdraw a place. Save
 * and Load must keep the same field order, as nothing in the record names its fields.
 */
#include "GdEntityPosition.h"

#include <cmath>

#include "BaseStream.h"

namespace {
constexpr float kPositionZero = 1.1920929e-7f;
}

CGdEntityPosition::CGdEntityPosition(const CMatMatrix43& transform, uint32_t entity, float radius,
                                     uint8_t radiusType)
    : Entity(entity), Radius(radius), RadiusType(radiusType) {
    Transforms[0] = transform;
}

bool CGdEntityPosition::HasLocatorOfKind(uint8_t kind) const {
    // Kind 0 counts as offered although GetLocatorOfKind answers it with an identity, so a caller
    // goes on with the origin as the place.
    if (kind < 1 || kind > 3) return true;
    const CMatVector3& t = Transforms[kind - 1].t;
    return std::fabs(t.x) >= kPositionZero || std::fabs(t.y) >= kPositionZero ||
           std::fabs(t.z) >= kPositionZero;
}

CMatMatrix43 CGdEntityPosition::GetLocatorOfKind(uint8_t kind) const {
    if (kind < 1 || kind > 3) return CMatMatrix43();
    return Transforms[kind - 1];
}

void GdSaveTransform(CBaseStreamOutput& out, const CMatMatrix43& transform) {
    for (const auto& row : transform.m) out << row[0] << row[1] << row[2];
    out << transform.t.x << transform.t.y << transform.t.z;
}

void GdLoadTransform(CBaseStreamInput& in, CMatMatrix43& transform) {
    for (auto& row : transform.m) in >> row[0] >> row[1] >> row[2];
    in >> transform.t.x >> transform.t.y >> transform.t.z;
}

void CGdEntityPosition::Save(CBaseStreamOutput& out) const {
    // A field added here also has to enter kSavedSize, with which the list's Load checks the
    // remaining length.
    out << Entity << Radius << RadiusType << IncomingEnemy << IncomingSelf;
    for (const CMatMatrix43& transform : Transforms) GdSaveTransform(out, transform);
}

void CGdEntityPosition::Load(CBaseStreamInput& in) {
    in >> Entity >> Radius >> RadiusType >> IncomingEnemy >> IncomingSelf;
    for (CMatMatrix43& transform : Transforms) GdLoadTransform(in, transform);
}
