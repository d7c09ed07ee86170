/*
 * Keeps a view's camera and projection in step with what is derived from them. Each change of
 * camera or projection matrix rebuilds the view-projection product and its inverse; the view's
 * setters then go through MatricesChanged, which refreshes the pixel scale and frustum and, for a
 * begun view, calls UpdateMatrices. The viewport size must be current before SetProjection,
 * because negative extents are fitted to its aspect ratio at that moment.
 */
#include "DspView.h"

void CDspCamera::UpdateViewProjection() {
    // Row vectors: clip = p · view · projection; a * b applies b first.
    m_ViewProjection = m_Projection * CMatMatrix44::FromTransform(m_View);
    m_InverseViewProjection = m_ViewProjection.GetInverse();
}

void CDspCamera::SetCameraMatrix(const CMatMatrix43& camera) {
    m_Camera = camera;
    m_View = camera.GetInverse();
    UpdateViewProjection();
}

void CDspCamera::SetProjectionMatrix(const CMatMatrix44& projection) {
    m_Projection = projection;
    UpdateViewProjection();
}

void CDspCamera::SetTargetSize(std::uint32_t width, std::uint32_t height) {
    m_TwoOverWidth = 2.0f / static_cast<float>(width);
    m_TwoOverHeight = 2.0f / static_cast<float>(height);
}

CMatVector3 CDspCamera::ScreenToWorld(float x, float y) const {
    // Undoes the projection's scale: with width 800, x = 400 gives 400 · 2/800 − 1 = 0, so u = 0,
    // the centre column.
    const float u = (x * m_TwoOverWidth - 1.0f) / m_Projection.m[0][0];
    const float v = (1.0f - y * m_TwoOverHeight) / m_Projection.m[1][1];
    return m_Camera.GetRow(0) * u + m_Camera.GetRow(1) * v + m_Camera.GetRow(2);
}

CMatMatrix44 DspPerspectiveProjection(float sx, float sy, std::uint32_t width, std::uint32_t height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float a = sx;
    if (a < 0.0f) a = -sx * sy * h / w;
    float b = sy;
    // Uses the a settled above: extents (1, −1) on 1600 × 800 keep a = 1 and give b = 1 · 1 · 1600
    // / 800 = 2.
    if (b < 0.0f) b = -sy * a * w / h;
    CMatMatrix44 p;
    p.m[0][0] = a;
    p.m[1][1] = b;
    p.m[2][2] = 1.0f;
    p.m[2][3] = 1.0f;
    // Depth after the divide is 1 − 0.1 / z: 0 at z = 0.1, approaching 1 far away, whatever m_Near
    // and m_Far hold.
    p.m[3][2] = -0.1f;
    p.m[3][3] = 0.0f;
    return p;
}

CDspView::CDspView() = default;
CDspView::~CDspView() = default;

void CDspView::MatricesChanged() {
    m_Camera.SetTargetSize(m_Viewport.width, m_Viewport.height);
    m_Frustum.SetProjection(m_Camera.GetViewProjectionMatrix());
    if (IsBegun()) UpdateMatrices();
}

void CDspView::SetProjection(const CMatMatrix43& camera, float sx, float sy) {
    m_ExtentX = sx;
    m_ExtentY = sy;
    m_Camera.SetCameraMatrix(camera);
    m_Camera.SetProjectionMatrix(DspPerspectiveProjection(sx, sy, m_Viewport.width, m_Viewport.height));
    MatricesChanged();
}

void CDspView::SetMatrices(const CMatMatrix43& camera, const CMatMatrix44& projection) {
    m_Camera.SetCameraMatrix(camera);
    m_Camera.SetProjectionMatrix(projection);
    MatricesChanged();
}

void CDspView::SetMatricesFromColumns(const CMatMatrix43& camera, const CMatVector4 columns[4]) {
    CMatMatrix44 projection;
    for (int c = 0; c < 4; ++c) {
        projection.m[0][c] = columns[c].x;
        projection.m[1][c] = columns[c].y;
        projection.m[2][c] = columns[c].z;
        projection.m[3][c] = columns[c].w;
    }
    SetMatrices(camera, projection);
}

void CDspView::ResetMatrices() {
    SetMatrices(CMatMatrix43{}, CMatMatrix44{});
    SetWorldMatrix(CMatMatrix43{});
}

void CDspView::SetCamera(const CDspCamera& camera) {
    // The copy brings the other camera's pixel scale along; MatricesChanged replaces it with the
    // one of this viewport.
    m_Camera = camera;
    MatricesChanged();
}
