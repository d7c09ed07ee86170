#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DrwRenderQueue.h"
#include "GeoConvexBody.h"
#include "MatMatrix44.h"
#include "MatVector3.h"

class CDrwNode;
class CDspRendertargetTexture;
class CDspView;
class IDrwScene;

// The one shadow map of a directional light: a 1024 × 1024 R32F target holding light-space depth, the
// "Shadowmap" view rendering into it with its render queue, the caster body and the texture matrix that maps a
// world point to its map coordinates and depth (rows u, v, depth, w of coefficients of (x, y, z, 1)). The
// outer ring of texels is never drawn and keeps 1.0. Without pixel shader 2.0 there is no target, view or
// queue: Render does nothing and the texture matrix keeps its value. GUI thread only.
class CDspShadowMap {
public:
    static constexpr std::uint32_t kSize = 1024;

    // Creates the target, view and queue when a display with pixel shader 2.0 exists.
    CDspShadowMap();
    ~CDspShadowMap();
    CDspShadowMap(const CDspShadowMap&) = delete;
    CDspShadowMap& operator=(const CDspShadowMap&) = delete;

    // Fits the light-space projection to the camera view (not owned; must outlive the call) for the direction
    // towards the light, near and far distances and the lowest ground height; writes the shadow view's matrices
    // and shadow-map data, and rebuilds the caster body (also without a view). A singular fit keeps the
    // previous texture matrix and view matrices. The last value is accepted for the terrain's call and not used.
    void UpdateProjection(CDspView& camera, const CMatVector3& towardsLight, float nearDistance, float farDistance,
                          float lowestHeight, float unused);
    // Draws the casters of the scene's first node list found in the caster body into the map.
    void Render(IDrwScene& scene);

    CDspRendertargetTexture* GetRenderTarget() const { return m_Target.get(); }
    CDspView* GetView() const { return m_View; }
    const CMatMatrix44& GetTextureMatrix() const { return m_TextureMatrix; }
    const CGeoConvexBody& GetCasterBody() const { return m_Body; }
    float GetNear() const { return m_Near; }
    float GetFar() const { return m_Far; }
    const CDrwRenderQueue::SStatistics& GetStatistics() const { return m_Statistics; }

private:
    CDspView* m_CameraView = nullptr;
    float m_Near = 0.0f;
    float m_Far = 0.0f;
    CMatMatrix44 m_TextureMatrix;
    std::unique_ptr<CDspRendertargetTexture> m_Target;
    CDspView* m_View = nullptr;
    std::unique_ptr<CDrwRenderQueue> m_Queue;
    CGeoConvexBody m_Body;
    // Kept between frames to avoid reallocation.
    std::vector<CDrwNode*> m_Casters;
    CDrwRenderQueue::SStatistics m_Statistics;
};
