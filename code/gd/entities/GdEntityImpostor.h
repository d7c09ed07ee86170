#pragma once

#include <cstdint>
#include <string>

#include "GdEntity.h"
#include "MatMatrix43.h"

// What a backdrop shows and where: the editor's impostor dialog fills it in.
struct CGdEntityImpostorDesc {
    // The visualisation finds the backdrop's picture files by this name.
    std::string Name;
    // Rotation (rows) and position of the backdrop.
    CMatMatrix43 Transform;
    float FogDistance = 0.0f;
    // Index of the slice setting chosen in the editor; saved as one byte.
    uint32_t Slices = 1;

    bool operator==(const CGdEntityImpostorDesc&) const = default;
};

// A backdrop (category 6): a flat picture of distant scenery beyond the playing field. Only a record in
// the game data: no position in the world, not in the spatial index, never acts. Scripts switch it on and
// off by its tag (an NPC tag aspect the editor attaches). The text dump and CRC feed are the entity's:
// the backdrop's own fields are in neither.
//
// The creator registers a new backdrop with the id administration; the entity factory builds (and
// registers) those read from streams.
class CGdEntityImpostor : public CGdEntity {
public:
    static constexpr uint8_t kVersion = 2;

    // Active, read with version 2.
    explicit CGdEntityImpostor(const CGdEntityImpostorDesc& desc);
    // The rest of a record after category and sub-category. Version 1 carries no Active flag (read as
    // active). Throws std::runtime_error "CGdEntityImpostor::CGdEntityImpostor: unhandled version!
    // (Version: v / Current: 2)" on another version, and the errors of the entity base and the stream.
    CGdEntityImpostor(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 0; }
    // The entity's record, then in modes 1 and 2 version 2 and the description; a map file always stores
    // the backdrop as active, a save game its current flag. Other modes write nothing further.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // An empty target: category 0, id 0, no position.
    CGdTarget& FillTarget(CGdTarget& target) const override;

    bool IsActive() const { return m_Active != 0; }
    void SetActive(bool active) { m_Active = active ? 1 : 0; }
    // The version byte the backdrop was read with; 2 for a new one.
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    const CGdEntityImpostorDesc& GetDesc() const { return m_Desc; }

private:
    // The byte as read, so that a save game gives back what it held.
    uint8_t m_Active = 1;
    uint32_t m_FormatVersion = kVersion;
    CGdEntityImpostorDesc m_Desc;
};

// A new backdrop from the description, registered with the id administration (which has the visualisation
// make its node). The administration owns it.
CGdEntityImpostor* CreateImpostorEntity(CGdEntityImpostorDesc desc);
