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
std::string ResourceRecord(uint32_t id, uint8_t kind, uint16_t amount);

// The object table with a plain `crate` and a `gate` (a lever, a portal and a travel stone), and the resource
// table with `ore`, 100 of good 3.
std::vector<FmtResChunk> CrateGateAndOreTables(uint16_t crate, uint16_t gate, uint16_t ore);

// A registered 64 × 64 world whose terrain stands at `height` everywhere.
CGdWorld& NewFlatWorld(float height);

// Notes the entities the id administration announces as created.
class CreateLog : public CGdIdAdministrationListener {
public:
    void OnEntityCreate(CGdEntity* entity) override;
    std::vector<CGdEntity*> created;
};
