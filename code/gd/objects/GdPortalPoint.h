#pragma once

#include <cstdint>
#include <string>

#include "GdEntityPositioned.h"

// A named point of the map (category 19) that portals and scripts find by name, ignoring case. Stands on
// the terrain. Record version 1 in maps and save games.
class CGdPortalPoint : public CGdEntityPositioned {
public:
    static constexpr uint8_t kVersion = 1;
    // The category its targets name.
    static constexpr uint32_t kTargetCategory = 17;

    // Heading 0, no name.
    explicit CGdPortalPoint(const CMatVector3& position);
    // Throws std::runtime_error "CGdPortalPoint::CGdPortalPoint: mapfile: wrong version!" or "...: savefile:
    // wrong version!" on another version (the rest of the record could not be read in step), and the
    // errors of the positioned entity and the stream.
    CGdPortalPoint(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    int Trigger(uint32_t /*key*/) override { return 1; }
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    CGdTarget& FillTarget(CGdTarget& target) const override;
    // The height is the terrain's.
    void SetPosition(const CMatVector3& position) override;

    std::string GetName() const { return m_Name; }
    // Unless forced, appends "Z" until no portal point has the name.
    void SetName(const std::string& name, bool force);

    // The first portal point of that name, ignoring case; null when none.
    static CGdPortalPoint* FindByName(const std::string& name);

private:
    std::string m_Name;
};

// Constructs a portal point and registers it with the id administration; a throwing constructor's
// exception passes on unchanged.
CGdPortalPoint* CreatePortalPoint(const CMatVector3& position);
