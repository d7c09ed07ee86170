/*
 * Builds the pieces that object tests start from: packed resource and object records, a flat world
 * and a log of created entities. The world is registered with the id administration before its
 * terrain is levelled, and callers get it by reference.
 */
#include "GdObjectTestKit.h"

std::string ResourceRecord(uint32_t id, uint8_t kind, uint16_t amount) {
    FmtResource resource;
    resource.id = id;
    resource.kind = kind;
    resource.amount = amount;
    resource.height = 2.5f;
    resource.radius = 1.5f;
    return FmtBlob(resource);
}

std::vector<FmtResChunk> CrateGateAndOreTables(uint16_t crate, uint16_t gate, uint16_t ore) {
    FmtObject plain;
    plain.id = crate;
    FmtObject portal;
    portal.id = gate;
    portal.flags = 0x25;
    return {ResChunk(9014, 2, {FmtBlob(plain), FmtBlob(portal)}),
            ResChunk(9015, 2, {ResourceRecord(ore, 3, 100)})};
}

CGdWorld& NewFlatWorld(float height) {
    auto* world = new CGdWorld(64, 64);
    CGdIdAdministration::GetInstance().AddEntity(world);
    auto& field = const_cast<CGeoHeightField&>(world->GetHeightField());
    // The bounds are inclusive: 64 tiles a side have 65 rows and columns of corner samples.
    for (uint32_t row = 0; row <= 64; ++row) {
        for (uint32_t column = 0; column <= 64; ++column) field.SetSample(column, row, height);
    }
    return *world;
}

void CreateLog::OnEntityCreate(CGdEntity* entity) {
    created.push_back(entity);
}
