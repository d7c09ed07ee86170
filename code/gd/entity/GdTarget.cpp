/*
 * Pairs an entity reference with a map position and resolves it on request. An updating query can
 * overwrite the stored coordinates, so later plain queries, saves and checksums carry the
 * refreshed values.
 */
#include "GdTarget.h"

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntity.h"

CGdTarget::CGdTarget(const CMatVector2& position)
    : Ref(CGdEntity::CATEGORY_WORLD, 0, 0), X(position.x), Y(position.y) {}

CMatVector2 CGdTarget::GetPosition(bool update) {
    if (!update) return {X, Y};
    // World targets are built with id 0, so they are exempt from the reference check.
    if (Ref.Category == 0 || (Ref.Category != CGdEntity::CATEGORY_WORLD && !Ref.IsValid())) return {};
    switch (Ref.Category) {
        case CGdEntity::CATEGORY_FIGURE:
        case CGdEntity::CATEGORY_OBJECT:
        case CGdEntity::CATEGORY_RESOURCE_OBJECT:
            // When the lookup yields no entity, X and Y stay as they were and the last stored
            // position is returned.
            if (const CGdEntity* entity = Ref.GetEntity()) {
                // A scratch target is filled so that only the coordinates are taken over and Ref
                // stays unchanged.
                CGdTarget current;
                entity->FillTarget(current);
                X = current.X;
                Y = current.Y;
            }
            return {X, Y};
        case CGdEntity::CATEGORY_BUILDING:
        case CGdEntity::CATEGORY_WORLD:
            return {X, Y};
        default:
            return {};
    }
}

void CGdTarget::Save(CBaseStreamOutput& out) const {
    Ref.Save(out);
    out << X << Y;
}

void CGdTarget::Load(CBaseStreamInput& in) {
    Ref.Load(in);
    in >> X >> Y;
}

void CGdTarget::Crc(CBaseStreamOutput& checksum) const {
    Save(checksum);
}

void CGdTarget::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# CGdTarget #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    out << "ID (ID, Category): " << Ref.ID << ", " << Ref.Category << "\n";
    out << "Position x, y: " << X << ", " << Y << "\n";
    out << "# \\CGdTarget #\n";
}
