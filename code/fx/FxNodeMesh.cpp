/*
 * Implements two effect elements that draw a display resource, one static and one skinned.
 * Parameter values arrive by number through ApplyScalar and ApplyVector: material and animation
 * values take effect there at once, while transform values go to m_Frame, which each Update
 * rebuilds from. Every constructor ends in its class's setup method, which relies on the base
 * having been built from the resource file. Cloning goes through the copying constructors, so each
 * clone has its own material or animation objects.
 */
#include "FxNodeMesh.h"

#include <algorithm>

#include "DspMeshFile.h"
#include "MatVector3.h"
#include "SkAnimation.h"
#include "SkSkeletonInstance.h"

namespace {
// Render-mask bits a mesh element leaves out.
constexpr std::uint32_t kMeshElementClearedMask = 0x02 | 0x08 | 0x40;
constexpr float kMeshElementAlphaReference = 0.01f;
}  // namespace

// ---- mesh ----

CFxNodeMesh::CFxNodeMesh(SFxContext* context, const std::string& resourceFile, IDrwScene* scene,
                         std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context), CDrwMeshFileNode(resourceFile, scene, std::move(link)) {
    SetFileName(resourceFile);
    SetupMaterial();
}

// Only the CFxNode part is copied; the mesh part is loaded anew by file name, and m_Frame starts
// in its default state.
CFxNodeMesh::CFxNodeMesh(const CFxNodeMesh& source, IDrwScene* scene)
    : CFxNode(source), CDrwMeshFileNode(source.GetFileName(), scene) {
    SetupMaterial();
}

// The override points at m_Material, a member that is destroyed before the base classes are, so it
// is withdrawn first.
CFxNodeMesh::~CFxNodeMesh() { SetOverrideMaterial(nullptr); }

void CFxNodeMesh::SetupMaterial() {
    // Done before the early returns, so it also holds for untextured resources. A mask of 0xFF
    // becomes 0xB5.
    SetRenderMask(GetRenderMask() & ~kMeshElementClearedMask);
    const CDspMeshFile* file = GetMeshFile();
    if (!file || file->GetPairs().empty() || !file->GetPairs()[0].material) return;
    const CDspMaterial& first = *file->GetPairs()[0].material;
    // The type check is what makes the static_cast below valid.
    if (first.GetMaterialType() != CDspTexturedMaterial::kType) return;
    const auto& textured = static_cast<const CDspTexturedMaterial&>(first);
    m_Material.texture = textured.texture;
    m_Material.alphaTexture = textured.alphaTexture;
    // The textures are shared with the resource's material, so this copy is marked as not owning
    // them.
    m_Material.owned = false;
    std::copy(std::begin(textured.renderKeys), std::end(textured.renderKeys), m_Material.renderKeys);
    std::copy(std::begin(textured.tint), std::end(textured.tint), m_Material.tint);
    std::copy(std::begin(textured.secondTint), std::end(textured.secondTint), m_Material.secondTint);
    m_Material.useVertexColor = textured.useVertexColor;
    m_Material.alphaTestReference = textured.alphaTestReference;
    m_Material.alpha = textured.alpha;
    m_Material.glowAlpha = textured.glowAlpha;
    SetOverrideMaterial(&m_Material);
    m_Overrides = true;
    // Comes after the copying, so that the resource's own alpha reference does not replace this
    // one.
    m_Material.SetAlphaReference(kMeshElementAlphaReference);
}

std::unique_ptr<CDrwNode> CFxNodeMesh::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeMesh(*this, scene));
}

void CFxNodeMesh::ApplyScalar(std::int32_t id, float value) {
    if (id == 5)
        m_Material.alpha = value;
    else if (id == 44)
        m_Material.SetAlphaReference(value);
}

void CFxNodeMesh::ApplyVector(std::int32_t id, const CMatVector3& value) {
    // The frame gets the value first; only an id it does not take, and only 4, reaches the tint.
    if (m_Frame.Apply(*this, id, value) || id != 4) return;
    m_Material.tint[0] = value.x;
    m_Material.tint[1] = value.y;
    m_Material.tint[2] = value.z;
    m_Material.useVertexColor = false;
}

void CFxNodeMesh::Describe(SFxDescription& description) const {
    description.typeName = "Mesh";
    CFxNode::Describe(description);
    // Keep this list in step with the ids the two Apply methods handle.
    FxElement::AppendParameters(description, {0, 1, 2, 4, 5, 44});
}

bool CFxNodeMesh::Update(CDspView&) {
    m_Frame.Rebuild(*this, *this);
    return true;
}

// ---- animated mesh ----

CFxNodeAnimatedMesh::CFxNodeAnimatedMesh(SFxContext* context, const std::string& resourceFile,
                                         const std::string& animationFile, IDrwScene* scene,
                                         std::unique_ptr<CDrwNodeLink> link)
    : CFxNode(context), CDrwAnimatedMeshFileNode(resourceFile, scene, std::move(link)), m_AnimationFile(animationFile) {
    SetFileName(resourceFile);
    SetupAnimation();
}

CFxNodeAnimatedMesh::CFxNodeAnimatedMesh(const CFxNodeAnimatedMesh& source, IDrwScene* scene)
    : CFxNode(source),
      CDrwAnimatedMeshFileNode(source.GetFileName(), scene),
      m_AnimationFile(source.m_AnimationFile) {
    SetupAnimation();
}

// The instance stops reading the tree before the tree goes.
CFxNodeAnimatedMesh::~CFxNodeAnimatedMesh() {
    if (m_Instance) m_Instance->SetAnimationTree(nullptr);
}

// The instance and the leaf work through raw pointers, so m_AnimationLeaf and m_Animation must
// stay alive as members while the tree is set.
void CFxNodeAnimatedMesh::SetupAnimation() {
    m_Animation = FxElement::ReadAnimation(m_AnimationFile);
    m_AnimationLeaf = std::make_unique<CSkAnimNode>();
    m_AnimationLeaf->kind = CSkAnimNode::Sample;
    m_AnimationLeaf->animationA = m_Animation.get();
    if (m_Instance) m_Instance->SetAnimationTree(m_AnimationLeaf.get());
    m_AnimationLeaf->parameter = 0.0f;
}

std::unique_ptr<CDrwNode> CFxNodeAnimatedMesh::Clone(IDrwScene* scene) const {
    return std::unique_ptr<CDrwNode>(new CFxNodeAnimatedMesh(*this, scene));
}

void CFxNodeAnimatedMesh::ApplyScalar(std::int32_t id, float value) {
    if (id != 3 || !m_AnimationLeaf) return;
    m_AnimationLeaf->parameter = value;
    // Without an instance the position is still stored in the leaf.
    if (!m_Instance) return;
    // The pose is refreshed at once, and the matrices are built after it because they depend on
    // it.
    m_Instance->Animate();
    m_Instance->BuildMatrices();
}

void CFxNodeAnimatedMesh::ApplyVector(std::int32_t id, const CMatVector3& value) {
    m_Frame.Apply(*this, id, value);
}

void CFxNodeAnimatedMesh::Describe(SFxDescription& description) const {
    description.typeName = "Anim Mesh";
    CFxNode::Describe(description);
    FxElement::AppendParameters(description, {0, 1, 2, 3});
}

bool CFxNodeAnimatedMesh::Update(CDspView& view) {
    m_Frame.Rebuild(*this, *this);
    return CDrwAnimatedMeshFileNode::Update(view);
}
