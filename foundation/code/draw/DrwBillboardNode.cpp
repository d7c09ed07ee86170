/*
 * Draws a textured quad that turns to face the camera. The four vertices keep their texture
 * coordinates until the origin or size changes, while Render rewrites their positions in node
 * space from the view's camera matrix and then queues the mesh. Vertex order is shared by the
 * index list, UpdateTexCoords and PlaceVertices, so the three must change together.
 */
#include "DrwBillboardNode.h"

#include <algorithm>
#include <cmath>

#include "DrwRenderQueue.h"
#include "DspStdMaterials.h"
#include "DspView.h"

CDrwBillboardNode::CDrwBillboardNode(float u, float v, float du, float dv, IDrwScene* scene,
                                     std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Material(std::make_unique<CDspTexturedMaterial>(static_cast<CDspTexture*>(nullptr))) {
    SetPassMask(GetPassMask() & ~0x4Au);
    SetRenderMask(16);
    SetFlags((GetFlags() & ~uint32_t(FlagPickable)) | FlagOwnEntry);
    m_Material->depthTestOff = false;
    m_Material->depthWriteOff = true;
    m_Material->useVertexColor = false;
    m_Material->value = 1.0f;
    // The four vertices must exist before UpdateTexCoords, which writes them by index.
    m_Mesh.Vertices().assign(4, SBillboardVertex{0, 0, 0, 0, 0, {0, 0, 0}});
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    m_Mesh.Indices() = {0, 2, 1, 0, 3, 2};
    m_U = u;
    m_V = v;
    m_DU = du;
    m_DV = dv;
    UpdateTexCoords();
    SetTransform(GetLocalTransform());
}

CDrwBillboardNode::CDrwBillboardNode(const CDrwBillboardNode& source, IDrwScene* scene)
    : CDrwNode(source, scene),
      angle(source.angle),
      halfWidth(source.halfWidth),
      halfHeight(source.halfHeight),
      upright(source.upright),
      m_U(source.m_U),
      m_V(source.m_V),
      m_DU(source.m_DU),
      m_DV(source.m_DV) {
    const CDspTexturedMaterial& s = *source.m_Material;
    // The copy gets its own material and mesh, so later changes to either node's settings do not
    // show on the other. Only the texture is shared.
    m_Material = std::make_unique<CDspTexturedMaterial>(s.texture);
    CDspTexturedMaterial& m = *m_Material;
    // The common record, then the textured kind's settings; the texture stays its owner's.
    m.CopyFrom(s);
    m.blendMode = s.blendMode;
    m.skyTexture = s.skyTexture;
    m.depthTestOff = s.depthTestOff;
    m.depthWriteOff = s.depthWriteOff;
    m.useVertexColor = s.useVertexColor;
    std::copy(std::begin(s.tint), std::end(s.tint), m.tint);
    std::copy(std::begin(s.secondTint), std::end(s.secondTint), m.secondTint);
    m.value = s.value;
    m.alphaTestReference = s.alphaTestReference;
    m.alpha = s.alpha;
    m.glowAlpha = s.glowAlpha;
    m.displayMode = s.displayMode;
    m.interpolation = s.interpolation;
    m.normaliseOnFirstDraw = s.normaliseOnFirstDraw;
    m_Mesh.Vertices() = source.m_Mesh.Vertices();
    m_Mesh.Indices() = source.m_Mesh.Indices();
}

CDrwBillboardNode::~CDrwBillboardNode() = default;

std::unique_ptr<CDrwNode> CDrwBillboardNode::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CDrwBillboardNode(*this, scene));
}

void CDrwBillboardNode::UpdateTexCoords() {
    auto& v = m_Mesh.Vertices();
    // Corners 0 and 1 are the lower edge and take the larger v. With origin (0.5, 0) and size
    // (0.5, 0.25), corner 0 gets (0.5, 0.25) and corner 2 gets (1, 0).
    v[0].u = m_U;
    v[0].v = m_V + m_DV;
    v[1].u = m_U + m_DU;
    v[1].v = m_V + m_DV;
    v[2].u = m_U + m_DU;
    v[2].v = m_V;
    v[3].u = m_U;
    v[3].v = m_V;
}

void CDrwBillboardNode::SetTexCoordOrigin(float u, float v) {
    if (u == m_U && v == m_V) return;
    m_U = u;
    m_V = v;
    UpdateTexCoords();
}

void CDrwBillboardNode::SetTexCoordSize(float du, float dv) {
    if (du == m_DU && dv == m_DV) return;
    m_DU = du;
    m_DV = dv;
    UpdateTexCoords();
}

void CDrwBillboardNode::UpdateVolumes() {
    // The half-diagonal of a square on the larger half size, so turning by angle needs no new
    // radius. Half sizes 3 and 4 put a corner at distance 5, and r is about 5.66.
    const float r = std::max(std::fabs(halfWidth), std::fabs(halfHeight)) * std::sqrt(2.0f);
    m_Volumes.Clear();
    m_Volumes.SetBBox(CDrwVolumes::Draw, CGeoAABox(-r, -r, -r, r, r, r).Transform(GetWorldTransform()));
    const CMatVector3 p = GetWorldTransform().t;
    m_Volumes.SetBBox(CDrwVolumes::Position, CGeoAABox(p, p));
}

void CDrwBillboardNode::PlaceVertices(const CMatVector3& right, const CMatVector3& up) {
    const CMatMatrix43& w = GetWorldTransform();
    const CMatVector3 r0 = w.GetRow(0), r1 = w.GetRow(1), r2 = w.GetRow(2);
    // Dotting with the rows and dividing by the squared scale inverts the world matrix's rotation
    // and scale, provided its rows are perpendicular and equally long. At scale 2, s is 0.25 and a
    // unit direction becomes 0.5 long, which the world transform brings back to 1; the half sizes
    // therefore count in world units.
    const float s = 1.0f / r0.Dot(r0);
    auto ToNode = [&](const CMatVector3& d) { return CMatVector3(r0.Dot(d), r1.Dot(d), r2.Dot(d)) * s; };
    const CMatVector3 r = ToNode(right);
    // An upright quad takes the world's y axis instead of the camera's up, but still follows the
    // camera's right.
    const CMatVector3 u = ToNode(upright ? CMatVector3(0.0f, 1.0f, 0.0f) : up);
    const float c = std::cos(angle), n = std::sin(angle);
    // Turns both axes within the quad's plane: at angle 0, X runs along right; after a quarter
    // turn X runs along up and Y along minus right.
    const CMatVector3 X = (r * c + u * n) * halfWidth;
    const CMatVector3 Y = (u * c - r * n) * halfHeight;
    const CMatVector3 corners[4] = {-X - Y, X - Y, X + Y, -X + Y};
    auto& v = m_Mesh.Vertices();
    for (int i = 0; i < 4; ++i) {
        v[size_t(i)].x = corners[i].x;
        v[size_t(i)].y = corners[i].y;
        v[size_t(i)].z = corners[i].z;
    }
}

void CDrwBillboardNode::FaceCamera(const CMatMatrix43& camera) { PlaceVertices(camera.GetRow(0), camera.GetRow(1)); }

void CDrwBillboardNode::Render(CDrwRenderQueue& queue, float passArgument) {
    // Without a view the quad keeps its last positions; in a newly built node these are all zero,
    // so it covers no area.
    if (CDspView* view = queue.GetView()) FaceCamera(view->GetCamera().GetCameraMatrix());
    queue.AddMesh(*this, m_Mesh, *m_Material, nullptr, passArgument, nullptr);
}
