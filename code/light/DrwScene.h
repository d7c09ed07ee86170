#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DrwSceneConfig.h"
#include "DrwSceneTargets.h"
#include "IDrwScene.h"
#include "MatVector3.h"

class CDrwAtmosphere;
class CDrwNode;
class CDrwRenderQueue;
struct CGeoAABox;
struct CMatMatrix44;

// What GatherVisible keeps: the far plane (0 keeps the view's own), the smallest share of the screen a
// small-culled node must cover, and the distance within which small nodes are kept anyway.
struct SDrwVisibilityFilter {
    float farDistance = 0.0f;
    float minimumArea = 0.0f;
    float nearDistance = 0.0f;
};

// A box's projected extent as a fraction without divisions: numerator / denominator is its share of the
// screen (2 × 2 in normalised coordinates); nearZ, nearW are the clip z and w of the corner nearest the
// screen. A box reaching behind the camera (a corner with w ≤ 0) is unbounded: denominator 0, numerator 1.
struct SDrwProjectedExtent {
    float numerator = 0.0f;
    float denominator = 0.0f;
    float nearZ = 0.0f;
    float nearW = 0.0f;
    bool IsSmallerThan(float minimumArea) const { return denominator * minimumArea > numerator; }
};
SDrwProjectedExtent DrwProjectedBoxExtent(const CGeoAABox& box, const CMatMatrix44& viewProjection);

// The scene of the visualisation: the spatial index every draw node registers in (6 levels over the
// configured bounds), the gathering of what a view sees, the frame's extra render targets and the
// atmosphere that render queues hand to the render contexts. The terrain and the lighting record are the
// owner's to set. Nodes still registered in the index when the scene goes are deleted by it (roots with
// their children): whoever deletes a registered node earlier removes it from the index first. GUI thread only.
class CDrwScene : public IDrwScene {
public:
    static constexpr std::uint32_t kLevels = 6;

    explicit CDrwScene(const CDrwSceneConfig& config);
    ~CDrwScene() override;
    CDrwScene(const CDrwScene&) = delete;
    CDrwScene& operator=(const CDrwScene&) = delete;

    // Fills the queue for its view (the queue must have one; without it the queue is begun and sorted empty):
    // nodes of the index touching the frustum (its far plane moved to the filter's far distance when that is
    // positive), minus small-culled nodes (flag 0x4) that cover less than the minimum area and lie at least
    // the near distance away; each node left is updated once per frame and offered to the queue, which is
    // then sorted with the far distance.
    void GatherVisible(CDrwRenderQueue& queue, std::uint32_t passKind, const SDrwVisibilityFilter& filter);

    // IDrwScene.
    CSceDAQ& GetDAQ() override { return *m_Index; }
    const IDrwTerrain* GetTerrain() const override { return m_Terrain; }
    const SDrwLightingEnvironment* GetLightingEnvironment() const override { return &m_Lighting; }
    const IDrwAtmosphere* GetAtmosphere() const override;
    // The atmosphere's colour space and intensities.
    SDrwAtmosphereSettings GetAtmosphereSettings() const override;
    const CDrwSceneTargets* GetSceneTargets() const override { return &m_Targets; }

    // Not owned; null while the map has no terrain.
    void SetTerrain(const IDrwTerrain* terrain) { m_Terrain = terrain; }
    SDrwLightingEnvironment& GetLightingRecord() { return m_Lighting; }
    CDrwAtmosphere& GetSkyAtmosphere() { return *m_Atmosphere; }
    CDrwSceneTargets& GetTargets() { return m_Targets; }
    const CDrwSceneConfig& GetConfig() const { return m_Config; }
    // The nodes the last gathering found in the frustum (before the size culling; a node that removed itself
    // in its update is gone).
    const std::vector<CDrwNode*>& GetVisibleNodes() const { return m_Visible; }

private:
    CDrwSceneConfig m_Config;
    std::unique_ptr<CDrwAtmosphere> m_Atmosphere;  // a sky table of 64 × 32
    CDrwSceneTargets m_Targets;
    std::unique_ptr<CSceDAQ> m_Index;
    std::vector<CDrwNode*> m_Visible;
    const IDrwTerrain* m_Terrain = nullptr;
    SDrwLightingEnvironment m_Lighting;
};
