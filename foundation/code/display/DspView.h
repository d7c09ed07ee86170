#pragma once

#include <cstdint>

#include "DspBaseMain.h"
#include "GeoFrustum.h"
#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "MatVector4.h"

// The matrices of a view. Row vectors: clip = point · view · projection. Plain value type.
class CDspCamera {
public:
    CDspCamera() = default;

    // The camera transform (camera to world: rows right, up, forward; translation the eye); the view matrix
    // and both view-projection matrices follow.
    void SetCameraMatrix(const CMatMatrix43& camera);
    // The projection; both view-projection matrices follow.
    void SetProjectionMatrix(const CMatMatrix44& projection);
    // 2 / width and 2 / height.
    void SetTargetSize(std::uint32_t width, std::uint32_t height);
    void SetWorldMatrix(const CMatMatrix43& world) { m_World = world; }

    CMatMatrix44 GetViewProjectionMatrix() const { return m_ViewProjection; }
    CMatMatrix44 GetProjectionMatrix() const { return m_Projection; }
    // world · view (rotation W·V, translation Wt·V + Vt).
    CMatMatrix43 GetWorldViewMatrix() const { return m_View * m_World; }

    const CMatMatrix43& GetWorldMatrix() const { return m_World; }
    const CMatMatrix43& GetCameraMatrix() const { return m_Camera; }
    const CMatMatrix43& GetViewMatrix() const { return m_View; }
    const CMatMatrix44& GetInverseViewProjectionMatrix() const { return m_InverseViewProjection; }
    float GetTwoOverWidth() const { return m_TwoOverWidth; }
    float GetTwoOverHeight() const { return m_TwoOverHeight; }

    // World-space direction from the eye through the viewport pixel (x, y) (from the top left, no half-pixel
    // offset), scaled so that its part along the viewing axis is 1: u·right + v·up + forward with
    // u = (x·2/width − 1) / P11 and v = (1 − y·2/height) / P22. Not normalised. A projection scale of 0 is
    // the caller's to avoid.
    CMatVector3 ScreenToWorld(float x, float y) const;

private:
    void UpdateViewProjection();

    CMatMatrix43 m_World;
    CMatMatrix43 m_Camera;
    CMatMatrix43 m_View;
    CMatMatrix44 m_ViewProjection;
    CMatMatrix44 m_InverseViewProjection;
    CMatMatrix44 m_Projection;
    float m_TwoOverWidth = 1.0f;
    float m_TwoOverHeight = 1.0f;
};

struct CDspGlowParameters {
    float w0 = 0.5f, w1 = 0.7f, w2 = 0.4f, scale = 0.25f, offset = 8.0f / 255.0f;
};

// Texture matrix rows u, v, depth and w (each applied to (x, y, z, 1)), a bias, and two values of the depth
// passes. Filled by the shadow map and the visualisation's depth passes.
struct CDspShadowMapData {
    CMatVector4 rows[4];
    CMatVector4 bias;
    float values[2] = {0.0f, 0.0f};
};

struct CDspViewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;  // y counted from the bottom edge of the target
    bool operator==(const CDspViewport&) const = default;
};

// A view: one render pass into one target with its viewport, camera and constants. Beginning a view pushes it
// on the display's view stack and binds its target; ending it pops it and activates the view below again.
// All drawing goes through a view: it binds streams, indices and declarations through process-wide caches and
// issues the draw calls. GUI thread only.
class CDspView : public IDspRegisteredView {
public:
    CDspView();
    ~CDspView() override;
    CDspView(const CDspView&) = delete;
    CDspView& operator=(const CDspView&) = delete;

    // Unregisters the view from the display's table and deletes it.
    void Release() override = 0;
    // Binds stream 0 to 3 (handle −1 is ignored; an unchanged handle and offset bind nothing).
    virtual void SetStreamSource(std::uint32_t stream, std::int32_t handle, std::uint32_t offset,
                                 std::uint32_t stride) = 0;
    virtual void ResetStreamCache() = 0;
    virtual bool SetVertexDeclaration(std::int32_t handle) = 0;
    // Later indexed draws start at byteOffset / 2.
    virtual void SetIndices(std::int32_t handle, std::uint32_t byteOffset) = 0;
    // Stores W and writes vertex constants c0 to c2 (the transposed 3 × 4 matrix) and c8 (inverse scale).
    virtual void SetWorldMatrix(const CMatMatrix43& world) = 0;
    // x, y from the bottom edge of the target.
    virtual void SetViewport(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) = 0;
    virtual void SetScissorRect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                std::uint32_t height) = 0;
    virtual void EnableScissor(bool enable) = 0;
    // → whether the view is begun (pass kind not 0 and its target bound).
    virtual bool Begin(std::uint32_t passKind) = 0;
    // Ends the view; views are ended in the reverse order of beginning them.
    virtual void End() = 0;
    // Primitive kind: EDspPrimitive. Both apply the render state first and count in the frame statistics.
    virtual void DrawIndexed(std::uint32_t vertexCount, std::uint32_t primitiveCount, std::int32_t baseVertex,
                             std::uint32_t kind) = 0;
    virtual void Draw(std::uint32_t primitiveCount, std::uint32_t startVertex, std::uint32_t kind) = 0;
    // Targets: a texture-service handle (−1 = the back buffer) and a cube face.
    virtual void SetRenderTarget(std::int32_t texture, std::uint32_t cubeFace) = 0;
    // x, y from the top.
    virtual void SetRenderTargetRect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                     std::uint32_t height, std::int32_t texture, std::uint32_t cubeFace) = 0;
    // x, y from the bottom: the viewport is stored unchanged.
    virtual void SetRenderTargetViewport(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                         std::uint32_t height, std::int32_t texture,
                                         std::uint32_t cubeFace) = 0;
    // Writes the view constants c3 to c7 and c9 and the clip plane.
    virtual void UpdateMatrices() = 0;

    // Perspective projection from extents sx, sy (stored): a = sx, or −sx·sy·h/w when sx < 0; b = sy, or
    // −sy·a·w/h when sy < 0 (w, h the viewport size); m00 = a, m11 = b, m22 = m23 = 1, m32 = −0.1.
    void SetProjection(const CMatMatrix43& camera, float sx, float sy);
    void SetMatrices(const CMatMatrix43& camera, const CMatMatrix44& projection);
    // The projection's columns are the four vectors, in order.
    void SetMatricesFromColumns(const CMatMatrix43& camera, const CMatVector4 columns[4]);
    // Identity camera and projection, then the identity world matrix.
    void ResetMatrices();
    void SetCamera(const CDspCamera& camera);

    std::uint32_t GetPassKind() const { return m_PassKind; }
    bool IsBegun() const { return m_PassKind != 0; }
    // Switches the pass of a begun view (the render queue draws the normals pass this way); 0 is ignored.
    void SetPassKind(std::uint32_t kind) {
        if (kind != 0) m_PassKind = kind;
    }
    const CDspViewport& GetViewport() const { return m_Viewport; }
    std::uint32_t GetTargetWidth() const { return m_TargetWidth; }
    std::uint32_t GetTargetHeight() const { return m_TargetHeight; }
    const CGeoFrustum& GetFrustum() const { return m_Frustum; }
    const CDspCamera& GetCamera() const { return m_Camera; }
    float GetExtentX() const { return m_ExtentX; }
    float GetExtentY() const { return m_ExtentY; }
    float GetNear() const { return m_Near; }
    float GetFar() const { return m_Far; }
    void SetNearFar(float nearPlane, float farPlane) {
        m_Near = nearPlane;
        m_Far = farPlane;
    }

    bool IsGlowEnabled() const { return m_Glow; }
    void SetGlow(bool on, const CDspGlowParameters& parameters) {
        m_Glow = on;
        m_GlowParameters = parameters;
    }
    const CDspGlowParameters& GetGlowParameters() const { return m_GlowParameters; }
    // World-space plane (a, b, c, d); used while the switch is on.
    void SetClipPlane(const CMatVector4& plane, bool on) {
        m_ClipPlane = plane;
        m_ClipPlaneOn = on;
    }
    // Stores the plane and uses it exactly when it is not all zero.
    void SetClipPlane(const CMatVector4& plane) {
        SetClipPlane(plane, plane.x != 0.0f || plane.y != 0.0f || plane.z != 0.0f || plane.w != 0.0f);
    }
    const CMatVector4& GetClipPlane() const { return m_ClipPlane; }
    bool IsClipPlaneEnabled() const { return m_ClipPlaneOn; }
    CDspShadowMapData& GetShadowMapData() { return m_ShadowMapData; }

protected:
    // After new matrices: 2/width, 2/height from the viewport, the frustum, and the constants when begun.
    void MatricesChanged();

    std::uint32_t m_PassKind = 0;
    float m_Near = 0.01f;
    float m_Far = 1000.0f;
    CDspViewport m_Viewport;
    std::uint32_t m_TargetWidth = 0;
    std::uint32_t m_TargetHeight = 0;
    CGeoFrustum m_Frustum;
    CDspCamera m_Camera;
    float m_ExtentX = 1.0f;
    float m_ExtentY = -1.0f;
    bool m_Glow = false;
    CDspGlowParameters m_GlowParameters;
    CMatVector4 m_ClipPlane;
    bool m_ClipPlaneOn = false;
    CDspShadowMapData m_ShadowMapData;
};

// The perspective projection matrix of SetProjection for extents (sx, sy) and a viewport of width × height.
CMatMatrix44 DspPerspectiveProjection(float sx, float sy, std::uint32_t width, std::uint32_t height);
