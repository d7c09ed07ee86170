/*
 * Renders depth as seen from a directional light into a texture and supplies the matrix for
 * looking it up. UpdateProjection fits the light's view to the camera, then sets the matrices, the
 * bias and the body that selects casters; Render queries the scene with that body, sorts the nodes
 * in the queue and draws them. Render uses whatever fit was made last, so UpdateProjection has to
 * come first in a frame.
 */
#include "DspShadowMap.h"

#include <cmath>

#include "DrwNode.h"
#include "DspBaseMain.h"
#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspRenderState.h"
#include "DspShadowProjection.h"
#include "DspTexture.h"
#include "DspView.h"
#include "GeoFrustum.h"
#include "IDrwScene.h"
#include "MatMatrix43.h"
#include "MatVector4.h"
#include "SceDAQ.h"

namespace {
constexpr std::uint32_t kFormatR32F = 29;
constexpr std::uint32_t kSamplerFilter = 2561, kPointFilter = 0x602;
constexpr std::uint32_t kSamplerAddress = 2565, kClampAddress = 0x502;
constexpr std::uint32_t kShadowPass = 2;
constexpr std::uint32_t kColorSpaceRgb = 0x801;
}  // namespace

CDspShadowMap::CDspShadowMap() {
    CDspBaseMain* display = DspGetDisplay();
    // Only the low word is compared, which holds 0x200 for shader version 2.0.
    if (!display || (display->GetPixelShaderVersion32() & 0xFFFF) < 0x200) return;
    m_Target = std::make_unique<CDspRendertargetTexture>(kSize, kSize, kFormatR32F, 0);
    if (CDspBaseTextures* textures = DspGetTextures()) {
        const std::int32_t handle = m_Target->GetHandle();
        textures->SetOwnSamplerStates(handle, true);
        textures->SetSamplerState(handle, kSamplerFilter, kPointFilter);
        textures->SetSamplerState(handle, kSamplerAddress, kClampAddress);
    }
    m_View = display->CreateView("Shadowmap", m_Target->GetHandle(), 0);
    m_Queue = std::make_unique<CDrwRenderQueue>(m_View);
}

CDspShadowMap::~CDspShadowMap() {
    if (m_View) m_View->Release();
    m_Queue.reset();
    m_Target.reset();
}

void CDspShadowMap::UpdateProjection(CDspView& camera, const CMatVector3& towardsLight, float nearDistance,
                                     float farDistance, float lowestHeight, float /*unused*/) {
    const CMatMatrix43& cameraMatrix = camera.GetCamera().GetCameraMatrix();
    const SDspShadowFit fit = DspFitShadowProjection(cameraMatrix, camera.GetCamera().GetProjectionMatrix(), towardsLight,
                                                     nearDistance, farDistance, lowestHeight);
    m_CameraView = &camera;
    m_Near = nearDistance;
    m_Far = fit.far;

    if (m_View && fit.valid) {
        // The camera matrix stays at identity because the fitted projection already starts from
        // world space.
        m_View->SetMatrices(CMatMatrix43(), DspShadowViewProjection(fit.light));
        m_TextureMatrix = DspShadowTextureMatrix(fit.light);
        CDspShadowMapData& data = m_View->GetShadowMapData();
        for (int i = 0; i < 4; ++i)
            data.rows[i] = CMatVector4(m_TextureMatrix.m[i][0], m_TextureMatrix.m[i][1], m_TextureMatrix.m[i][2],
                                       m_TextureMatrix.m[i][3]);
        const CMatVector4& depth = data.rows[2];
        // The length of the depth row's xyz is the steepest change of depth per world unit before
        // the divide by w; a gradient of 0.004 gives a bias of 0.0005.
        const float s = std::sqrt(depth.x * depth.x + depth.y * depth.y + depth.z * depth.z) / 8.0f;
        data.bias.x = s;
        data.bias.y = s;
        data.bias.z = 0.0f;
    }

    CGeoFrustum frustum = camera.GetFrustum();
    frustum.AdjustProjection(fit.farGround);
    m_Body.SetFrustum(frustum);
    // Stretches the body towards the light, so that casters outside the camera's view that can
    // still shadow it are found.
    m_Body.IncludePoint(cameraMatrix.t + towardsLight * 512.0f);
}

void CDspShadowMap::Render(IDrwScene& scene) {
    if (!m_View) return;
    m_Casters.clear();
    m_Queue->Begin(&scene, kShadowPass);
    scene.GetDAQ().QueryConvexBody(m_Body, CSceDAQNodeData{1, 0, 0}, 1, m_Casters);
    for (CDrwNode* node : m_Casters)
        if (node->UpdateFrame(*m_View)) m_Queue->AddEntry(*node);
    m_Queue->Sort(3.4028235e38f);
    m_Statistics = m_Queue->GetStatistics();
    if (!m_View->Begin(kShadowPass)) return;

    CDspRenderState* state = DspGetRenderState();
    if (state) {
        // The shadow projection negates y and so reverses triangle winding, which calls for the
        // opposite cull mode; CCW is put back after End.
        state->SetCullMode(DSP_CULL_CW);
        state->SetColorSpace(kColorSpaceRgb);
    }
    m_View->SetViewport(0, 0, kSize, kSize);
    if (CDspBaseMain* display = DspGetDisplay()) {
        const float white[3] = {1.0f, 1.0f, 1.0f};
        display->ClearColor(white, 1.0f);
        display->ClearDepth();
    }
    // The clear covered the full viewport; drawing is inset by one texel, so clamped lookups
    // beyond the map read the border's 1.0. DspShadowTextureMatrix scales to the same 1022 texels.
    m_View->SetViewport(1, 1, kSize - 2, kSize - 2);
    m_Queue->DrawAll();
    m_View->End();
    if (state) state->SetCullMode(DSP_CULL_CCW);
}
