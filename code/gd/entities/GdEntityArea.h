#pragma once

#include <cstdint>
#include <string>

#include "GdEntityGrounded.h"
#include "MatVector2.h"

// Base of the circular areas that guide the computer players: a radius around the area's position. Once
// the radius is set (SetRadius, or read from a record) the entity box is the cube ±Radius. Areas target
// themselves (their own category and id at their ground position) and never act over time.
class CGdEntityArea : public CGdEntityGrounded {
public:
    CGdTarget& FillTarget(CGdTarget& target) const override { return FillOwnTarget(target); }

    float GetRadius() const { return m_Radius; }
    // Radius and the entity box ±radius (moved in the spatial index).
    void SetRadius(float radius);

protected:
    CGdEntityArea(uint32_t category, const CMatVector3& position, float radius);
    CGdEntityArea(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);
    // The dump's header "# <name> #", the "Crc: " line, the positioned dump and the "Radius: " line.
    void DumpHead(CBaseStreamTextOutput& out, const char* name) const;
    // The radius as read: one not finite, negative or beyond kExtentLimit is reported (naming the area and
    // the value, from `function`) and becomes 0; then the entity box is ±radius.
    void KeepReadRadiusDefined(const char* function);

    float m_Radius = 0.0f;
};

// A no-build area (category 21): the computer player builds nothing inside its circle.
//
// Record: version 1 in maps and save games.
class CGdEntityAreaNoBuild : public CGdEntityArea {
public:
    static constexpr uint8_t kVersion = 1;

    // The entity box is ±radius.
    CGdEntityAreaNoBuild(const CMatVector3& position, float radius);
    // Throws std::runtime_error "CGdEntityAreaNoBuild::CGdEntityAreaNoBuild: mapfile: wrong version!"
    // (mode 1) or "...: savefile: wrong version!" on a version other than 1, and the base's and stream's
    // errors.
    CGdEntityAreaNoBuild(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;

    // The squared ground distance (x, z) of `point` to the position is less than Radius².
    bool IsInside(const CMatVector2& point) const;
};

// A defense area (category 20): a circle the computer player defends, with a name, a troop size, a tower
// flag ("Tower y/n", 1 or 0) and a priority.
//
// Records: version 3 in maps (reads 1 and 2), 2 in save games (reads 1).
class CGdEntityAreaDefense : public CGdEntityArea {
public:
    static constexpr uint8_t kMapVersion = 3;
    static constexpr uint8_t kSaveVersion = 2;

    // Troupsize 0, Tower 1, Priority 1; the entity box stays the positioned base's default.
    CGdEntityAreaDefense(const CMatVector3& position, float radius, const std::string& name);
    // Throws std::runtime_error "CGdEntityAreaDefense::CGdEntityAreaDefense: mapfile: wrong version!"
    // (mode 1) or "...: savefile: wrong version!" on an unknown version, and the base's and stream's
    // errors. Fields an older version lacks keep their defaults.
    CGdEntityAreaDefense(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;

    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t priority) { m_Priority = priority; }
    std::string GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    // Written directly by the editor.
    uint32_t Troupsize = 0;
    int32_t Tower = 1;

private:
    // Radius and the fields after it, as saved and fed to the checksum.
    void WriteFields(CBaseStreamOutput& out) const;

    std::string m_Name;
    int32_t m_Priority = 1;
};

// Construct an area and register it with the id administration. `owner` is the defense area's name.
CGdEntityAreaDefense* CreateDefenseArea(const CMatVector3& position, float radius, const std::string& owner);
CGdEntityAreaNoBuild* CreateNoBuildArea(const CMatVector3& position, float radius);
