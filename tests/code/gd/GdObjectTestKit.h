#pragma once

// Resource records, a flat world and a creation log for tests that place objects and resource deposits.

#include <cstdint>
#include <string>
#include <vector>

#include "FmtResTableRecords.h"
#include "GdIdAdministration.h"
#include "GdIdAdministrationListener.h"
#include "GdWorld.h"
#include "GeoHeightField.h"
#include "TestResDatabaseFixture.h"

// A resource record of good `kind` with `amount`, 2.5 high, radius 1.5.
inline std::string ResourceRecord(uint32_t id, uint8_t kind, uint16_t amount) {
    FmtResource resource;
    resource.id = id;
    resource.kind = kind;
    resource.amount = amount;
    resource.height = 2.5f;
    resource.radius = 1.5f;
    return FmtBlob(resource);
}

// The object table with a plain `crate` and a `gate` (a lever, a portal and a travel stone), and the resource
// table with `ore`, 100 of good 3.
inline std::vector<FmtResChunk> CrateGateAndOreTables(uint16_t crate, uint16_t gate, uint16_t ore) {
    FmtObject plain;
    plain.id = crate;
    FmtObject portal;
    portal.id = gate;
    portal.flags = 0x25;
    return {ResChunk(9014, 2, {FmtBlob(plain), FmtBlob(portal)}), ResChunk(9015, 2, {ResourceRecord(ore, 3, 100)})};
}

// A registered 64 × 64 world whose terrain stands at `height` everywhere.
inline CGdWorld& NewFlatWorld(float height) {
    auto* world = new CGdWorld(64, 64);
    CGdIdAdministration::GetInstance().AddEntity(world);
    auto& field = const_cast<CGeoHeightField&>(world->GetHeightField());
    for (uint32_t row = 0; row <= 64; ++row) {
        for (uint32_t column = 0; column <= 64; ++column) field.SetSample(column, row, height);
    }
    return *world;
}

// Notes the entities the id administration announces as created.
class CreateLog : public CGdIdAdministrationListener {
public:
    void OnEntityCreate(CGdEntity* entity) override { created.push_back(entity); }
    std::vector<CGdEntity*> created;
};
