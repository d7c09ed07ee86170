/*
 * Keeps lights findable in the scene's spatial tree and hands their parameters to render contexts.
 * The base class owns the tree entry and the box; the point light derives that box from its
 * position and radius. Its transform is the source of the position: UpdateVolumes copies the
 * translation into the parameters, then moves the tree entry and sets the volume to match.
 */
#include "DrwLightSource.h"

#include "IDrwScene.h"
#include "SceDAQ.h"

namespace {
// Adding and moving an entry have to name the same list.
constexpr uint32_t kLightList = 1;
constexpr uint32_t kPointLight = 2;

CGeoAABox Cube(const float position[3], float radius) {
    return CGeoAABox(position[0] - radius, position[1] - radius, position[2] - radius, position[0] + radius,
                     position[1] + radius, position[2] + radius);
}

CMatMatrix43 At(const float position[3]) {
    CMatMatrix43 m;
    m.t = CMatVector3(position[0], position[1], position[2]);
    return m;
}
}  // namespace

CDrwLightSource::CDrwLightSource(const CGeoAABox& box, IDrwScene* scene, std::unique_ptr<CDrwNodeLink> link)
    : CDrwNode(scene, std::move(link)), m_Box(box) {
    SetPassMask(0);
    // Only the centre goes through the link; the half extents are kept, so a rotation or scale in
    // the link does not resize the box. This has to precede Register, which enters m_Box into the
    // tree.
    if (CDrwNodeLink* l = GetLink()) {
        CMatMatrix43 centre;
        centre.t = (box.min + box.max) * 0.5f;
        const CMatVector3 c = l->GetWorldTransform(centre).t;
        const CMatVector3 half = (box.max - box.min) * 0.5f;
        m_Box = CGeoAABox(c - half, c + half);
    }
    Register();
}

CDrwLightSource::CDrwLightSource(const CDrwLightSource& source, IDrwScene* scene)
    : CDrwNode(source, scene), m_LightKind(source.m_LightKind), m_Box(source.m_Box) {
    Register();
}

void CDrwLightSource::Register() {
    // Without a scene there is no entry, and SetBox later only stores the box.
    if (!GetScene()) return;
    // The derived light is not constructed yet at this point, so a virtual call on it from here
    // would not reach its overrides.
    GetScene()->GetDAQ().AddElement(m_TreeEntry, this, kLightList, m_Box);
}

CDrwLightSource::~CDrwLightSource() {
    m_TreeEntry.Undo();
}

CDrwLightSourcePoint::CDrwLightSourcePoint(const SParameters& parameters, IDrwScene* scene,
                                           std::unique_ptr<CDrwNodeLink> link)
    : CDrwLightSource(Cube(parameters.position, parameters.radius), scene, std::move(link)), m_Parameters(parameters) {
    m_LightKind = kPointLight;
    m_Parameter = 0.35f;
    SetTransform(At(parameters.position));
}

// The base constructor gives the copy its own tree entry under the source's box.
CDrwLightSourcePoint::CDrwLightSourcePoint(const CDrwLightSourcePoint& source, IDrwScene* scene)
    : CDrwLightSource(source, scene), m_Parameter(source.m_Parameter), m_Parameters(source.m_Parameters) {
    m_LightKind = kPointLight;
    SetTransform(source.GetLocalTransform());
}

std::unique_ptr<CDrwNode> CDrwLightSourcePoint::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CDrwLightSourcePoint(*this, scene));
}

void CDrwLightSourcePoint::SetBox(const CGeoAABox& box) {
    m_Box = box;
    if (m_TreeEntry) GetScene()->GetDAQ().MoveElement(this, kLightList, box);
}

void CDrwLightSourcePoint::UpdateVolumes() {
    // A linked light is where its parent puts it, so its volume and box follow the world translation.
    const CMatVector3 p = GetLink() ? GetWorldTransform().t : GetLocalTransform().t;
    // Overwrites a position given through SetParameters, while the radius is used as set. At (10,
    // 0, 5) with radius 3 the box runs from (7, −3, 2) to (13, 3, 8).
    m_Parameters.position[0] = p.x;
    m_Parameters.position[1] = p.y;
    m_Parameters.position[2] = p.z;
    const CGeoAABox box = Cube(m_Parameters.position, m_Parameters.radius);
    SetBox(box);
    m_Volumes.Clear();
    m_Volumes.SetBBox(CDrwVolumes::Light, box);
}

void CDrwLightSourcePoint::AddToContext(CDrwRenderContext& context) const {
    context.AddPointLight(m_Parameters, m_Parameter);
}

CGeoSphere CDrwLightSourcePoint::GetBoundingSphere() const {
    return CGeoSphere(m_Parameters.radius,
                      CMatVector3(m_Parameters.position[0], m_Parameters.position[1], m_Parameters.position[2]));
}

CMatVector3 CDrwLightSourcePoint::GetColour() const {
    return CMatVector3(m_Parameters.color[0], m_Parameters.color[1], m_Parameters.color[2]);
}
