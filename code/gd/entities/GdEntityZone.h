#pragma once

#include <cstdint>

#include "GdEntityGrounded.h"
#include "GeoAABox.h"
#include "GeoSphere.h"
#include "MatVector3.h"

class CGdReadReplacements;

// The shape shared by script, atmosphere and music zones: a box or a sphere around the zone's position.
// ShapeKind 0 is a box (LocalBox, relative to the position), 1 a radius; the entity box of the spatial
// index follows the shape (LocalBox, or the cube ±Radius). Center is the position a radius zone was made
// at: kept and saved, not used. Zones target themselves (their own category and id at their ground
// position).
class CGdEntityZone : public CGdEntityGrounded {
public:
    enum EShapeKind : uint32_t { SHAPE_BOX = 0, SHAPE_RADIUS = 1 };

    // The box of a zone that was never given one.
    static CGeoAABox DefaultLocalBox() { return CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f); }

    // The positioned record, the class's version byte, the shape, then the class's own fields.
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    // The positioned feed, the shape, then the class's own fields.
    void Crc(CBaseStreamOutput& checksum) const override;
    CGdTarget& FillTarget(CGdTarget& target) const override { return FillOwnTarget(target); }

    float GetRadius() const { return m_Radius; }
    // Radius and the entity box ±radius; ShapeKind stays.
    void SetRadius(float radius);
    // LocalBox and the entity box; ShapeKind stays. A box zone's box is re-centred as a load does it.
    void SetBox(const CMatVector3& min, const CMatVector3& max);
    uint32_t GetShapeKind() const { return m_ShapeKind; }
    const CGeoAABox& GetLocalBox() const { return m_LocalBox; }
    const CMatVector3& GetCenter() const { return m_Center; }

protected:
    // A box zone at `position`; a box with minimum x and z at least 0 is re-centred as a load does it.
    CGdEntityZone(uint32_t category, const CMatVector3& position, const CGeoAABox& box);
    // A radius zone at `position`, which also becomes Center.
    CGdEntityZone(uint32_t category, float radius, const CMatVector3& position);
    // The positioned record; the derived class then reads its version and calls ReadShape.
    CGdEntityZone(uint32_t category, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

    // The version byte the class writes.
    virtual uint8_t GetRecordVersion() const = 0;
    // The class's fields after the shape, as saved and fed to the checksum.
    virtual void WriteFields(CBaseStreamOutput& /*out*/) const {}
    // Reads the 44 bytes, then sets the entity box by the shape rule. A radius not finite, negative or beyond
    // kExtentLimit becomes 1.0, the default; a box with a coordinate not finite or beyond kExtentLimit from
    // the position, or a minimum above its maximum, becomes the default box: reported once, naming the zone
    // and each value as read.
    void ReadShape(CBaseStreamInput& in);
    // For a record of a version the class does not know: nothing after the version byte is read, the shape
    // keeps its defaults under the shape rule, and one WARN line names the class, the zone's id and the
    // version.
    void KeepDefaultShape(const char* className, uint8_t version);

private:
    // A LocalBox read that no map holds becomes the default box, noted in `replaced`.
    void KeepBoxDefined(CGdReadReplacements& replaced);
    // The entity box: the cube ±Radius for a radius zone; for a box zone LocalBox, first re-centred on x
    // and z when its minimum x and z are both at least 0.
    void ApplyShapeRule();
    // ShapeKind, LocalBox, Radius and Center as saved (44 bytes).
    void WriteShape(CBaseStreamOutput& out) const;

    uint32_t m_ShapeKind = SHAPE_BOX;
    CGeoAABox m_LocalBox = DefaultLocalBox();
    float m_Radius = 1.0f;
    CMatVector3 m_Center;
};

// A script zone (category 22): a named region for the map's scripts, which find it by its NPC tag and use
// its position and radius. Inert.
//
// Record: version 1 in maps and save games; another version keeps the default shape.
class CGdEntityScriptZone : public CGdEntityZone {
public:
    static constexpr uint8_t kVersion = 1;

    CGdEntityScriptZone(const CMatVector3& position, const CGeoAABox& box);
    CGdEntityScriptZone(float radius, const CMatVector3& position);
    // A version other than 1 reads nothing further and keeps the default shape (logged at WARN). Throws the
    // base's and the stream's errors.
    CGdEntityScriptZone(CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links);

protected:
    uint8_t GetRecordVersion() const override { return kVersion; }
};

// Construct a script zone and register it with the id administration: a box relative to `position`, or a
// sphere whose centre (world coordinates) becomes the position. The editor's zone tool and its undo entries
// create zones through these.
CGdEntityScriptZone* CreateScriptZone(const CMatVector3& position, const CGeoAABox& box);
CGdEntityScriptZone* CreateScriptZone(const CGeoSphere& sphere);
