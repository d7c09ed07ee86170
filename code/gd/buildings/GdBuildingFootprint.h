#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "GeoRasterizer.h"
#include "MatMatrix43.h"
#include "MatVector3.h"

class CGdBuilding;
class CGdEntityPositioned;
class CGdEntityQuery;
class CGdPlayerBase;
class CGdWorld;
class CGeoHeightField;
class CGeoMesh;
class CResModelList;
struct CGeoAABox;

// The fine cells (0.7 × 0.7 world units, half a world cell) a building's collision mesh covers at a
// position and angle, rasterised top-down with the building placed at (35, 0, 35) and shifted to its place
// by whole cells; the same set grown by 1 and by 3 cells, the entities standing on it and the levelling of
// the ground under it. Placement, construction and removal of buildings are its static operations.
//
// Footprints depend only on shape and angle: moving a footprint with the same angle only changes the
// offsets, so a caller testing many positions rasterises once. Needs a world (the id administration's).
// Game-data thread only; a short-lived value.
class CGdBuildingFootprint : private CGeoRasterizer {
public:
    static constexpr float kCellSize = 0.7f;
    static constexpr float kPlacedAt = 35.0f;
    // World categories as bits of a query mask.
    static constexpr uint64_t kQueryMask = 0x2A;            // figures, objects, resource objects
    static constexpr uint64_t kQueryMaskNoBuild = 0x20002A;  // and no-build areas

    // Sets up the rasteriser for the world of the id administration (without a world nothing is covered).
    explicit CGdBuildingFootprint(bool noBuildAreas);

    // Not owned; must outlive the footprint. Null rasterises nothing.
    void SetShape(const CGeoMesh* shape);
    // A new angle clears the three footprints, any call the entity list. A position no map reaches (not
    // finite, or offsets beyond 2e9 fine cells) puts the footprint far off every map.
    void SetTransform(const CMatVector3& position, float angle);

    const std::vector<SGeoSpan>& GetFootprint();
    const std::vector<SGeoSpan>& GetFootprintMargin1();
    const std::vector<SGeoSpan>& GetFootprintMargin3();
    // Each span grown by `margin` cells on every side, merged into the first span of a row it touches.
    static std::vector<SGeoSpan> Dilate(const std::vector<SGeoSpan>& spans, int32_t margin);
    // The world box of the margin-1 footprint replaces `box` (which stays without spans); the category
    // mask for the spatial index.
    void GetQueryBox(CGeoAABox& box, uint64_t& mask);
    // The figures, objects, resource objects and (with no-build areas) no-build areas standing on the
    // margin-1 footprint, judged at the first span their box overlaps. Not owned.
    const std::vector<CGdEntityPositioned*>& GetEntitiesInFootprint(CGdEntityQuery& query);
    // Sets the height samples under the bare (or margin-1) footprint to their average.
    void LevelGround(bool bare);
    // The same, unless those samples are all equal already: level ground is left exactly as it is (its
    // average can differ from it by rounding). True when it levelled.
    bool LevelUnevenGround(bool bare);

    int32_t GetOffsetX() const { return m_OffsetX; }
    int32_t GetOffsetZ() const { return m_OffsetZ; }
    bool HasNoBuildAreas() const { return m_NoBuildAreas; }
    // How often the shape was rasterised (a cache check for callers and tests).
    uint32_t GetRasterCount() const { return m_RasterCount; }

    // Levels the ground under a building (unless it is level already) and clears the grass there: the bare
    // footprint with the building's flatten flag, else the margin-1 one. Buildings a script spawns get it.
    static void ApplyBuildingFootprint(CGdBuilding& building);
    // The grass half of it: every building read from a map or save game gets it as it is read; the load
    // levels the ground once every entity is read (SettleBuildingGround).
    static void ClearGrassUnderBuilding(const CGdBuilding& building);
    // Levels the ground under the buildings of the world as a load does, in load order (ascending id):
    // building i as ApplyBuildingFootprint levels it, unless the samples of its ground that no later
    // building's ground holds are all equal. Levelling each one whatever it stands on would never settle
    // where grounds share samples (each levelling un-levels the one before), and level ground moves by
    // rounding; once every building's own samples are level, a second call changes nothing. The buildings
    // standing on moved ground are put on it again. True when it levelled.
    static bool SettleBuildingGround();
    // Where a building stood and which way it faced.
    struct SPlace {
        CMatVector3 position;
        float angle = 0.0f;
    };
    // The editor's building tools, for a model (its building may already be an entity): levels the ground
    // under it (unless it is level already) and clears the grass under the margin-1 footprint, then levels
    // as a load does (SettleBuildingGround) the buildings whose grounds share samples with the margin-1
    // footprint, or with the one at `left` (where a moved building stood), directly or through one another:
    // a load finds nothing left to change there. Ground under the other buildings stays as it is.
    static void LevelGroundForModel(const CResModelList& models, const CMatVector3& position, float angle, bool bare,
                                    const std::optional<SPlace>& left = std::nullopt);

    // --- placement, construction and removal ---
    // Whether the footprint's place is free for the owner: path grid, world cells, entities.
    static bool TestPlacement(uint32_t ownerId, CGdBuildingFootprint& footprint, CGdEntityQuery& query);
    static bool IsPlacable(uint32_t ownerId, const CMatVector3& position, float angle, uint16_t type, bool npc);
    // Every cost of the RTS record held (a good never held counts as 0).
    static bool CanAffordBuilding(const CGdPlayerBase& player, uint16_t type);
    // A new building under construction, or null when the owner does not exist, the place is taken or
    // (with `pay`) the owner cannot afford it. Clears the site, levels it, pays and moves the owner's
    // figures off it. A throwing building constructor passes on, leaving the site cleared and levelled.
    static CGdBuilding* PlaceBuilding(uint32_t ownerId, const CMatVector3& position, float angle, uint16_t type,
                                      bool npc, uint8_t team, bool bare, bool pay);
    // Takes the building out of play (refunding part of an unfinished building's costs); with `immediately`
    // deletes it, else it deletes itself 20 steps later. Always true.
    static bool DestroyBuilding(CGdBuilding& building, bool immediately);
    // The owner's finished main (or race resource) building cheapest to reach from the ground point; null
    // when the player does not exist or none is within `maximum`.
    static CGdBuilding* FindNearestDeliveryBuilding(float x, float z, uint32_t kind, uint32_t playerId, float maximum);

private:
    struct SSample {
        int32_t x, z;
    };
    // The height samples under the bare (or margin-1) footprint, in span order (a sample reached from two spans
    // comes twice); none for a footprint wholly off the map.
    std::vector<SSample> GroundSamples(bool bare);
    // SettleBuildingGround over the buildings whose grounds share samples with `site` (all with null).
    static bool SettleBuildingGround(const std::vector<SSample>* site);
    // Keeps, in order, the buildings whose grounds (`areas`) meet the site's samples, directly or through one
    // another; samples compare by `key`.
    static void KeepGroundsMeeting(const std::vector<SSample>& site, const std::function<uint64_t(const SSample&)>& key,
                                   std::vector<CGdBuilding*>& buildings, std::vector<std::vector<SSample>>& areas);
    // Their 32-bit float sum in order over their count; 0 for none.
    static float AverageHeight(const CGeoHeightField& field, const std::vector<SSample>& samples);
    static void SetGround(CGdWorld& world, const std::vector<SSample>& samples, float height);
    // Sets the samples to their average unless they are all equal. True when it levelled.
    static bool LevelSamplesIfUneven(CGdWorld& world, const std::vector<SSample>& samples);
    // The world box of one span (a lattice of 0.7-unit cells, up to height 655.35).
    CGeoAABox SpanBox(const SGeoSpan& span) const;
    // Gives the footprint the shape of the building type's record and the place; the query of its site.
    static CGdEntityQuery SetUpForType(CGdBuildingFootprint& footprint, const CMatVector3& position, float angle,
                                       uint16_t type, bool npc);

    bool m_NoBuildAreas = false;
    int32_t m_OffsetX = 0;
    int32_t m_OffsetZ = 0;
    float m_Angle;
    bool m_FootprintValid = false;
    bool m_Margin1Valid = false;
    bool m_Margin3Valid = false;
    bool m_EntitiesValid = false;
    uint32_t m_RasterCount = 0;
    CMatMatrix43 m_Transform;
    const CGeoMesh* m_Shape = nullptr;
    std::vector<SGeoSpan> m_Footprint;
    std::vector<SGeoSpan> m_FootprintMargin1;
    std::vector<SGeoSpan> m_FootprintMargin3;
    std::vector<CGdEntityPositioned*> m_Entities;
};
