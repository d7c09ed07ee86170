#pragma once

#include <cstdint>
#include <string>

#include "GdDamageList.h"
#include "GdEntity.h"
#include "GdEntityPositionedListener.h"
#include "GdListenerList.h"
#include "GeoAABox.h"
#include "MatMatrix33.h"
#include "MatMatrix43.h"
#include "MatVector2.h"
#include "MatVector3.h"

class CPathRect;

// Base of every entity that stands somewhere in the world: figures, buildings, objects, resource objects,
// portal points, water areas, zones and areas, projectiles. Adds to the entity a logical position (y is
// the height, the ground is x/z), a visual position, an orientation (pitch x, heading y, roll z in
// radians, composed in order 1), a box in the entity's own frame, flag bits that tie the orientation to
// the terrain, membership in the spatial index (CGdEntityQuadTree) from the end of either constructor to
// the destructor, and a second listener list. Hits and kills pass from entity to entity through Hit,
// OnHitDealt and OnKilled.
//
// Map records: version 9 (reads 1 to 9); save games: version 7 (reads 2 to 7). Single-threaded (the thread
// that owns the game world).
class CGdEntityPositioned : public CGdEntity {
public:
    // Flags bits of this level; the other bits belong to derived classes.
    enum EFlags : uint8_t {
        FLAG_TILT_TO_TERRAIN = 0x1,  // on every move, tilt along the heading to the terrain
        FLAG_STAND_ON_NORMAL = 0x2,  // on every move, stand on the terrain normal
    };
    static constexpr uint8_t kMapVersion = 9;
    static constexpr uint8_t kSaveVersion = 7;
    // No map reaches this far from the origin; within it, cell and footprint coordinates fit 32 bits.
    static constexpr float kPositionLimit = 1.0e9f;
    // Where a read ground coordinate (x or z) no map can hold is replaced: left of or below every map, so
    // the entity makes no area and no footprint (no ground levelled, no water flooded, no grass cleared)
    // until it is moved; saved there, it reads back as it was.
    static constexpr float kOffMap = -1000.0f;
    // The extent of the largest map (4096 cells of 1.4): no zone's or area's size reaches beyond it.
    static constexpr float kExtentLimit = 4096.0f * 1.4f;

    // A new entity (new id) at `position` with heading `heading`; the default box (−1, 0, −1)–(1, 10, 1).
    // Inserted into the spatial index.
    CGdEntityPositioned(uint32_t category, uint32_t subCategory, const CMatVector3& position, float heading);
    // Read after the factory took category and sub-category: the entity record, then this level's record,
    // then the insertion into the spatial index. A position or angle read that is not finite or lies beyond
    // kPositionLimit is reported as a critical error naming the entity and the value, and the entity is kept
    // at a defined place: such a ground coordinate becomes kOffMap, such a height 0, such a visual one the
    // position's, such an angle 0. Throws std::runtime_error
    // "CGdEntity::CGdEntityPositioned: mapfile: wrong version!" or "...: savegame: wrong version!" on an
    // unknown version, and the errors of the entity base and the stream; what was built is released.
    CGdEntityPositioned(uint32_t category, uint32_t subCategory, CBaseStreamInput& in, int mode,
                        CGdListenerLoadSaveLoad* links);
    // Tells the positioned listeners, leaves the spatial index, then the entity base runs.
    ~CGdEntityPositioned() override;

    void DebugDump(CBaseStreamTextOutput& out) const override;
    void Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const override;
    void Crc(CBaseStreamOutput& checksum) const override;
    // Category 0 with the entity's id and its ground position (x, z): a target that stands for a place.
    CGdTarget& FillTarget(CGdTarget& target) const override;

    // Cast power of a spell type; 0 here.
    virtual float GetSpellPower(uint32_t /*spellType*/) const { return 0.0f; }
    // This entity is hit: the attacker (when registered and placed) hears OnHitDealt first; then, while
    // this entity is alive, its abilities and then the spells linked to it react. Returns 0 here.
    virtual float Hit(uint32_t attackerId, uint32_t flag, CGdDamageList& damage);
    // This entity dealt a hit: while the target is alive, its abilities and then its linked spells react.
    virtual void OnHitDealt(CGdEntityPositioned* target, uint32_t flag, CGdDamageList& damage);
    // This entity killed `victim`: its abilities react, then (while this entity is alive) its linked spells.
    virtual void OnKilled(CGdEntityPositioned* victim);
    virtual uint16_t GetLevel() const { return 0; }
    // Team relations through the id administration's team manager (own team first): hostile is bit 7 of
    // the relation, friendly a relation above 0; a relation of 0 (also one never set) is neither.
    bool IsHostileTo(const CGdEntity& other) const;
    bool IsFriendlyTo(const CGdEntity& other) const;
    bool IsHostileToTeam(uint8_t team) const;
    virtual bool IsCorpse() const { return false; }
    // Turns the heading toward the ground point (x, z); nothing when the point is the entity's own.
    virtual void LookAt(const CMatVector2& point);
    // Turns heading and pitch toward the point (raises OnRotationChanged three times).
    virtual void LookAt3D(const CMatVector3& point);
    // Rotation of Angle (its own order), translation WorldPosition; returns `out`.
    virtual CMatMatrix43& GetTransform(CMatMatrix43& out) const;
    // SetWorldPosition, then SetVisPosition, with the same position.
    virtual void SetPosition(const CMatVector3& position);
    // Moves the entity in the spatial index (terrain-aligned when a flag bit asks for it), stores the
    // position and raises OnWorldPositionChanged.
    virtual void SetWorldPosition(const CMatVector3& position);
    // With a terrain flag bit, first stands the angles on the terrain; stores the visual position and
    // raises OnVisPositionChanged.
    virtual void SetVisPosition(const CMatVector3& position);
    // Places the entity from one position (SetPosition here); areas and zones first put it on the ground.
    virtual void UpdateBounds(const CMatVector3& position) { SetPosition(position); }

    CMatMatrix43 GetTransform() const {
        CMatMatrix43 out;
        return GetTransform(out);
    }

    // Angle setters; unless `quiet`, they raise OnRotationChanged.
    void SetAngle(float heading, bool quiet = false);
    void SetPitch(float pitch, bool quiet = false);
    void SetRoll(float roll, bool quiet = false);
    // Leaves the spatial index, takes the box, enters it again.
    void SetBoundingBox(const CGeoAABox& box);
    float GetBoundingBoxMaxY() const { return m_BoundingBox.max.y; }
    // The path manager's cell under the ground position; null off the path map.
    CPathRect* GetPathRect() const;

    const CMatVector3& GetWorldPosition() const { return m_WorldPosition; }
    const CMatVector3& GetVisPosition() const { return m_VisPosition; }
    const CMatEulerAngles& GetAngle() const { return m_Angle; }
    const CGeoAABox& GetBoundingBox() const { return m_BoundingBox; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlags(uint8_t flags) { m_Flags = flags; }

    // Listeners (not owned): the entity level first, then the positioned list.
    using CGdEntity::AddListener;
    using CGdEntity::RemoveListener;
    void AddListener(CGdEntityPositionedListener* listener, const char* description);
    void RemoveListener(CGdEntityPositionedListener* listener);
    bool HasListener(const CGdEntityPositionedListener* listener) const;
    const CGdListenerList<CGdEntityPositionedListener>& GetPositionedListeners() const {
        return m_PositionedListeners;
    }

    // Raised by the dialog aspect and the loot aspect.
    void NotifyDialogChanged();
    void NotifyLootRemoved();

    // The box of a new entity.
    static CGeoAABox DefaultBox() { return CGeoAABox(-1.0f, 0.0f, -1.0f, 1.0f, 10.0f, 1.0f); }

protected:
    CGdListenerList<CGdEntityPositionedListener>& PositionedListeners() { return m_PositionedListeners; }
    void NotifyRotationChanged();

private:
    void ReadMapRecord(CBaseStreamInput& in);
    void ReadSaveGameRecord(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    void ReadAngles(CBaseStreamInput& in);
    void KeepReadPlacementDefined();
    // `transform` with translation `position`, its rows stood on the terrain under the position as the
    // flag bits ask.
    void AlignToTerrain(CMatMatrix43& transform, const CMatVector3& position) const;

    CMatVector3 m_WorldPosition;
    CMatVector3 m_VisPosition;
    CMatEulerAngles m_Angle;
    CGeoAABox m_BoundingBox{CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f)};
    uint8_t m_Flags = 0;
    CGdListenerList<CGdEntityPositionedListener> m_PositionedListeners;
};
