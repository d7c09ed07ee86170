/*
 * Checks the billboard, mesh, animated-mesh and light elements one by one, then what all eight
 * element kinds describe, and last how a whole effect is copied. Values go in by numeric id
 * through ApplyScalar, ApplyVector or a track, and come out in a material, a transform, an
 * animation leaf or a render context. A recurring question is what a clone takes from its source:
 * billboards and lights carry applied values over, while meshes start again from their resource.
 * Tests that load meshes write their files into a temporary home folder first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DrwRenderContext.h"
#include "DrwResourcePool.h"
#include "DspStdMaterials.h"
#include "FmtDrsFile.h"
#include "FmtMaterialRecord.h"
#include "FsFileSystem.h"
#include "FxContext.h"
#include "FxNodeBillboard.h"
#include "FxNodeDecal.h"
#include "FxNodeLight.h"
#include "FxNodeMesh.h"
#include "FxNodeParticles.h"
#include "FxTestKit.h"
#include "FxTrack.h"
#include "GeoHeightField.h"
#include "SkSkeletonInstance.h"
#include "TestTempDir.h"

// The billboard, mesh, animated-mesh and light elements, and what every kind describes.
namespace {
// Puts the values at keys 0, 1, 2 and so on. A single value makes a constant track, which an
// element applies once when it is added. Two equal values make an animated one whose result is the
// same at whatever time Update samples it.
std::unique_ptr<CFxTrackFloat> ElementsTestScalarTrack(int32_t id, std::initializer_list<float> values) {
    auto track = std::make_unique<CFxTrackFloat>(id);
    float key = 0.0f;
    for (float v : values) track->SetValue(key++, v);
    return track;
}

// The pool and file system the mesh elements load through, released after the test.
struct ElementsTestFiles {
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    // The body runs before the members are destroyed, so the pool and the file system are released
    // while the temporary folder and home setting still exist. Tests declare this struct ahead of
    // their elements, which are therefore gone before the pool is.
    ~ElementsTestFiles() {
        CDrwResourcePool::DestroyTheInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
};

// A mesh file whose one part is drawn with a textured material of full alpha.
void WriteElementsTestTexturedMesh(TestTempDir& dir, const std::string& path) {
    FmtMaterialRecord material;
    material.typeCode = CDspTexturedMaterial::kType;
    FmtMeshFile file;
    // One pair of an empty static mesh and its material is enough, since the tests look at the
    // material and never at geometry.
    file.pairs = {{FmtStaticMesh{}, FmtWriteMaterialRecord(material)}};
    dir.WriteFile(path, FmtWriteCnkTree({{"CDspMeshFile", FmtMeshFileBlob(file), 0, {}}}));
}
}  // namespace

TEST(FxNodeElements, BillboardShapeWrapsTheAtlasOfItsExponents) {
    FxTestView view;
    CFxNodeBillboard billboard(nullptr, "spark.dds", nullptr);
    struct SCase {
        float exponentU, exponentV, shape;
        float u, v, du, dv;
    };
    // Exponents 2 and 1 give 4 columns and 2 rows. Shape 5 is then column 5 % 4 = 1 and row 5 / 4
    // = 1, so u = 1/4 and v = 1/2. With both exponents 0 there is a single cell, and shape 7 wraps
    // into it. An exponent of -1 keeps its low five bits, 31, which makes each column 2^-31 wide
    // and puts shape 3 at three times that.
    const SCase cases[] = {
        {2.0f, 1.0f, 5.0f, 0.25f, 0.5f, 0.25f, 0.5f},
        {2.0f, 1.0f, 13.0f, 0.25f, 0.5f, 0.25f, 0.5f},  // row 3 wraps to row 1
        {0.0f, 0.0f, 7.0f, 0.0f, 0.0f, 1.0f, 1.0f},
        {-1.0f, 0.0f, 3.0f, 3.0f * std::ldexp(1.0f, -31), 0.0f, std::ldexp(1.0f, -31), 1.0f},  // low five bits
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.shape);
        // Both exponents have to be in place before Shape, because applying Shape is what computes
        // the four texture coordinates.
        billboard.ApplyScalar(53, c.exponentU);
        billboard.ApplyScalar(54, c.exponentV);
        billboard.ApplyScalar(24, c.shape);
        EXPECT_FLOAT_EQ(billboard.GetTexCoordU(), c.u);
        EXPECT_FLOAT_EQ(billboard.GetTexCoordV(), c.v);
        EXPECT_FLOAT_EQ(billboard.GetTexCoordDU(), c.du);
        EXPECT_FLOAT_EQ(billboard.GetTexCoordDV(), c.dv);
    }
    // The exponents alone move nothing until the next Shape.
    billboard.ApplyScalar(53, 3.0f);
    // This is still the width from the last case, not the 1/8 that an exponent of 3 would give.
    EXPECT_FLOAT_EQ(billboard.GetTexCoordDU(), std::ldexp(1.0f, -31));
}

TEST(FxNodeElements, BillboardBlendAndAlphaTestSetTheRenderFlags) {
    FxTestView view;
    SFxContext context;
    CFxNodeBillboard billboard(&context, "spark.dds", nullptr);
    CDspTexturedMaterial& material = billboard.GetMaterial();
    // The material only borrows the texture. The billboard holds it, which is why owned is false.
    EXPECT_EQ(material.texture, billboard.GetOwnTexture());
    EXPECT_FALSE(material.owned);
    EXPECT_EQ(material.blendMode, 779u);
    EXPECT_EQ(material.renderKeys[0], 5120u);
    EXPECT_TRUE(material.normaliseOnFirstDraw);

    billboard.ApplyScalar(44, 0.3f);  // blended: the flags stay
    EXPECT_EQ(material.renderKeys[0], 5120u);
    struct SStep {
        int id;
        float value;
        uint32_t flags;
    };
    // Each step starts from the state the one before left. Blend mode 770 gives 1024 even though a
    // reference of 0.3 was applied earlier; applying 0.3 again turns that into 2048, and 0 turns
    // it back. Mode 771, cut from 771.9, gives 5120, and a reference applied after it no longer
    // changes the flags.
    for (const SStep& s : {SStep{8, 770.0f, 1024}, SStep{44, 0.3f, 2048}, SStep{44, 0.0f, 1024},
                           SStep{8, 771.9f, 5120}, SStep{44, 0.5f, 5120}}) {
        billboard.ApplyScalar(s.id, s.value);
        EXPECT_EQ(material.renderKeys[0], s.flags) << s.id << " " << s.value;
    }
    EXPECT_EQ(material.blendMode, 771u);

    // The sense is inverted: a parameter of 0 sets upright and 1 clears it.
    billboard.ApplyScalar(43, 0.0f);
    EXPECT_EQ(billboard.upright, 1u);
    billboard.ApplyScalar(43, 1.0f);
    EXPECT_EQ(billboard.upright, 0u);
    // A billboard takes its angle from the third component alone and its half sizes from the first
    // two, unhalved. None of this goes through the local transform, which stays the identity.
    billboard.ApplyVector(1, {5, 6, 0.75f});
    billboard.ApplyVector(2, {2, 3, 9});
    EXPECT_EQ(billboard.angle, 0.75f);
    EXPECT_EQ(billboard.halfWidth, 2.0f);
    EXPECT_EQ(billboard.halfHeight, 3.0f);
    EXPECT_EQ(billboard.GetLocalTransform(), CMatMatrix43());
    billboard.ApplyVector(4, {0.1f, 0.2f, 0.3f});
    EXPECT_EQ(material.tint[2], 0.3f);
    EXPECT_FALSE(material.useVertexColor);

    // Two animated Alpha tracks multiply.
    billboard.AddTrack(ElementsTestScalarTrack(5, {0.5f, 0.5f}));
    billboard.AddTrack(ElementsTestScalarTrack(5, {0.4f, 0.4f}));
    EXPECT_TRUE(billboard.Update(view));
    EXPECT_FLOAT_EQ(material.alpha, 0.2f);

    // The copy draws the source's texture and does not own it; deleting it leaves the source's texture.
    billboard.ApplyScalar(53, 2.0f);
    std::unique_ptr<CDrwNode> copy = billboard.Clone();
    auto* clone = dynamic_cast<CFxNodeBillboard*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetOwnTexture(), nullptr);
    EXPECT_EQ(clone->GetMaterial().texture, billboard.GetOwnTexture());
    EXPECT_EQ(clone->GetDivisionExponentU(), 2);
    EXPECT_EQ(clone->GetFileName(), "spark.dds");
    copy.reset();
    EXPECT_EQ(material.texture, billboard.GetOwnTexture());
}

TEST(FxNodeElements, MeshClonesAreBuiltFromTheResourceNotFromTheTemplatesMaterial) {
    FxTestView view;
    ElementsTestFiles files;
    WriteElementsTestTexturedMesh(files.dir, "fx/shard.drs");
    {
        CFxNodeMesh mesh(nullptr, "fx/shard.drs", nullptr);
        ASSERT_TRUE(mesh.DrawsOwnMaterial());
        // None of the three bits in 0x4A may be set in the render mask of a mesh that draws its
        // own material.
        EXPECT_EQ(mesh.GetRenderMask() & 0x4Au, 0u);
        EXPECT_EQ(mesh.GetOwnMaterial().alphaTestReference, 0.01f);
        // The reference of 0.01 is above zero, hence 2048. Applying 0 at the end of the test gives
        // 1024, as it does for a billboard in mode 770.
        EXPECT_EQ(mesh.GetOwnMaterial().renderKeys[0], 2048u);

        mesh.AddTrack(ElementsTestScalarTrack(5, {0.5f}));  // constant: applied once, now
        EXPECT_EQ(mesh.GetOwnMaterial().alpha, 0.5f);
        mesh.ApplyVector(4, {0.2f, 0.3f, 0.4f});
        std::unique_ptr<CDrwNode> copy = mesh.Clone();
        auto* clone = dynamic_cast<CFxNodeMesh*>(copy.get());
        ASSERT_NE(clone, nullptr);
        EXPECT_TRUE(clone->DrawsOwnMaterial());
        // Alpha and tint are back at 1, not the 0.5 and 0.2 applied to the source. The constant
        // track is copied along, but its value is not applied to the new material.
        EXPECT_EQ(clone->GetOwnMaterial().alpha, 1.0f);
        EXPECT_EQ(clone->GetOwnMaterial().tint[0], 1.0f);
        EXPECT_EQ(clone->GetConstantTracks().size(), 1u);
        EXPECT_EQ(clone->GetOwnMaterial().renderKeys[0], 2048u);
        mesh.ApplyScalar(44, 0.0f);
        EXPECT_EQ(mesh.GetOwnMaterial().renderKeys[0], 1024u);
    }
}

TEST(FxNodeElements, AMeshWhoseFileIsMissingStillExistsAndDrawsNothing) {
    FxTestView view;
    ElementsTestFiles files;
    CFxNodeMesh mesh(nullptr, "fx/missing.drs", nullptr);
    EXPECT_EQ(mesh.GetMeshFile(), nullptr);
    EXPECT_FALSE(mesh.DrawsOwnMaterial());
    EXPECT_EQ(mesh.GetFileName(), "fx/missing.drs");
    // A failed load must leave no reference behind in the pool.
    EXPECT_EQ(CDrwResourcePool::GetInstance().GetReferenceCount("fx/missing.drs"), 0u);
    // Alpha arrives while there is no own material to receive it; the element must take the call
    // and still be able to clone itself.
    mesh.ApplyScalar(5, 0.5f);
    std::unique_ptr<CDrwNode> copy = mesh.Clone();
    EXPECT_NE(dynamic_cast<CFxNodeMesh*>(copy.get()), nullptr);
}

TEST(FxNodeElements, AnimatedMeshPlaysOneLeafFromPositionZero) {
    FxTestView view;
    ElementsTestFiles files;
    files.dir.WriteFile("fx/rig.drs",
                        FmtWriteTaggedDrs({{"leks", FxTestSkeletonBlob({{"Root", {0, 0, 0}}, {"Tip", {0, 3, 0}}})}}));
    CFxNodeAnimatedMesh mesh(nullptr, "fx/rig.drs", "fx/missing.ska", nullptr);
    // The leaf is fetched once and read through this pointer from here on, so later checks see
    // what parameter 3 writes into it.
    const CSkAnimNode* leaf = mesh.GetAnimationLeaf();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->kind, uint32_t(CSkAnimNode::Sample));
    // The test writes no such animation file, yet the leaf still has to hold an animation object.
    EXPECT_NE(leaf->animationA, nullptr);
    EXPECT_EQ(leaf->parameter, 0.0f);
    EXPECT_EQ(mesh.GetFileName(), "fx/rig.drs");
    EXPECT_EQ(mesh.GetAnimationFile(), "fx/missing.ska");
    mesh.ApplyScalar(3, 0.75f);
    EXPECT_EQ(leaf->parameter, 0.75f);
    mesh.ApplyVector(2, {2, 2, 2});
    EXPECT_EQ(mesh.GetLocalTransform().GetRow(1).y, 2.0f);
    // With no tracks to supply a scale, Update puts the transform back to the identity and the
    // directly applied scale of 2 is lost.
    EXPECT_TRUE(mesh.Update(view));
    EXPECT_EQ(mesh.GetLocalTransform(), CMatMatrix43());

    std::unique_ptr<CDrwNode> copy = mesh.Clone();
    auto* clone = dynamic_cast<CFxNodeAnimatedMesh*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetAnimationLeaf(), nullptr);
    // The clone plays on a leaf of its own that starts at 0, not at the source's 0.75, so moving
    // one does not move the other.
    EXPECT_NE(clone->GetAnimationLeaf(), leaf);
    EXPECT_EQ(clone->GetAnimationLeaf()->parameter, 0.0f);
    EXPECT_EQ(clone->GetAnimationFile(), "fx/missing.ska");
}

TEST(FxNodeElements, LightDescribesAPointLightAndAddsItselfToARenderContext) {
    FxTestView view;
    const CDrwLightSourcePoint::SParameters defaults = CFxNodeLight::DefaultDescription();
    EXPECT_EQ(defaults.color[1], 0.0f);
    EXPECT_EQ(defaults.word, 2u);
    EXPECT_EQ(defaults.radius, 0.0f);
    EXPECT_EQ(defaults.intensity, 0.0f);

    CDrwLightSourcePoint::SParameters given;  // kind 0
    CFxNodeLight light(nullptr, given, nullptr);
    // The light sets the word to 2 itself, whatever the given parameters hold.
    EXPECT_EQ(light.GetParameters().word, 2u);
    EXPECT_EQ(light.GetFileName(), "");
    EXPECT_EQ(light.GetParameter(), 0.35f);
    light.ApplyVector(4, {0.5f, 1.0f, 0.25f});
    light.ApplyScalar(9, 4.0f);
    light.ApplyScalar(40, 2.0f);
    light.ApplyScalar(59, 0.6f);
    light.ApplyVector(1, {1, 1, 1});  // ignored
    light.ApplyVector(2, {3, 3, 3});  // ignored
    light.ApplyVector(0, {1, 2, 3});
    EXPECT_EQ(light.GetLocalTransform().GetRow(0), CMatVector3(1, 0, 0));
    EXPECT_EQ(light.GetParameters().position[2], 3.0f);

    CDrwRenderContext context;
    light.AddToContext(context);
    ASSERT_EQ(context.pointLightCount, 1u);
    const auto& v = context.pointLights[0].values;
    // The context stores derived values: 1 / radius² = 1/16 for a radius of 4, and each colour
    // raised to 2.2 and multiplied by the intensity. The first colour, 0.5, becomes about 0.218 *
    // 2 = 0.435, and the second, 1, becomes 2.
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(v[4], std::pow(0.5f, 2.2f) * 2.0f);
    EXPECT_FLOAT_EQ(v[5], 2.0f);
    EXPECT_FLOAT_EQ(v[7], 0.6f);

    std::unique_ptr<CDrwNode> copy = light.Clone();
    auto* clone = dynamic_cast<CFxNodeLight*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetParameters().radius, 4.0f);
    EXPECT_EQ(clone->GetParameters().word, 2u);
    EXPECT_EQ(clone->GetParameter(), 0.6f);
    // One light is already in the context, so these eight calls would make nine. The count stops
    // at 8, and slot 7 holds the last clone that still fitted.
    for (int i = 0; i < 8; ++i) clone->AddToContext(context);
    EXPECT_EQ(context.pointLightCount, 8u);  // the ninth is not kept
    EXPECT_EQ(context.pointLights[7].values[3], 1.0f / 16.0f);
}

TEST(FxNodeElements, EveryKindDescribesItsParametersInItsOwnOrder) {
    FxTestView view;
    ElementsTestFiles files;
    WriteElementsTestTexturedMesh(files.dir, "fx/shard.drs");
    files.dir.WriteFile("fx/rig.drs", FmtWriteTaggedDrs({{"leks", FxTestSkeletonBlob({{"Root", {0, 0, 0}}})}}));
    // Field and context are declared before the elements that point to them, and so outlive them.
    CGeoHeightField field(8, 8);
    SFxContext context;
    context.heightField = &field;
    struct SKind {
        std::unique_ptr<CFxNode> element;
        const char* typeName;
        const char* fileName;
        std::vector<int32_t> ids;
    };
    // The id lists are compared as whole vectors, so a changed order fails just as a missing id
    // does. Whoever adds a parameter to a kind must insert its id here at the position where
    // Describe reports it.
    SKind kinds[] = {
        {std::make_unique<CFxNodeEmitter>(&context, 10, "a.dds", nullptr), "Emitter", "a.dds",
         {0, 1, 2, 25, 35, 26, 27, 28, 29, 30, 31, 39, 33, 32, 60, 12, 13, 56, 10, 11, 57, 58, 19, 20, 38, 14, 15,
          59, 63, 16, 17, 21, 18, 22, 23, 52, 36, 34, 24, 41, 42, 37}},
        {std::make_unique<CFxNodeSatellite>(&context, 10, "b.dds", nullptr), "Satellite", "b.dds",
         {0, 1, 2, 31, 33, 32, 60, 12, 13, 10, 11, 19, 20, 16, 17, 21, 18, 63, 22, 52, 36, 34, 24, 41, 42, 37, 45, 46,
          47, 48, 49, 50, 51}},
        {std::make_unique<CFxNodeBillboard>(&context, "c.dds", nullptr), "Billboard", "c.dds",
         {0, 1, 2, 4, 5, 60, 8, 53, 54, 24, 44, 43, 55}},
        {std::make_unique<CFxNodeDecal>(&context, "d.dds", nullptr), "Decal", "d.dds", {0, 1, 4, 5, 60, 6, 8, 55}},
        {std::make_unique<CFxNodeWaterDecal>(&context, "e.dds", nullptr), "WaterDecal", "e.dds",
         {0, 1, 4, 5, 6, 7, 61, 62}},
        {std::make_unique<CFxNodeMesh>(&context, "fx/shard.drs", nullptr), "Mesh", "fx/shard.drs",
         {0, 1, 2, 4, 5, 44}},
        {std::make_unique<CFxNodeAnimatedMesh>(&context, "fx/rig.drs", "fx/none.ska", nullptr), "Anim Mesh",
         "fx/rig.drs", {0, 1, 2, 3}},
        {std::make_unique<CFxNodeLight>(&context, CFxNodeLight::DefaultDescription(), nullptr), "Light", "",
         {0, 4, 9, 40, 59}},
    };
    for (const SKind& kind : kinds) {
        SFxDescription description;
        kind.element->Describe(description);
        EXPECT_EQ(description.typeName, kind.typeName);
        EXPECT_EQ(description.fileName, kind.fileName) << kind.typeName;
        std::vector<int32_t> ids;
        for (const SFxParameter& p : description.trackParameters) ids.push_back(p.id);
        EXPECT_EQ(ids, kind.ids) << kind.typeName;
        const bool emitter = std::string(kind.typeName) == "Emitter";
        // This has to be an ASSERT: the check below indexes the first static parameter, which must
        // exist by then.
        ASSERT_EQ(description.staticParameters.size(), emitter ? 1u : 0u) << kind.typeName;
        if (emitter) {
            EXPECT_EQ(description.staticParameters[0].name, "FXVersion");
        }

        // Ids no kind takes, on either channel, change nothing that the description shows.
        kind.element->ApplyScalar(64, 3.0f);
        kind.element->ApplyScalar(-1, 3.0f);
        // Emitter and Satellite do describe an id 63, but as a vector it must have no effect.
        kind.element->ApplyVector(63, {1, 2, 3});
        kind.element->ApplyVector(-5, {1, 2, 3});
        auto* node = dynamic_cast<CDrwNode*>(kind.element.get());
        ASSERT_NE(node, nullptr);
        // Row 0 shows an unwanted turn, but not a shift of position.
        EXPECT_EQ(node->GetLocalTransform().GetRow(0), CMatVector3(1, 0, 0)) << kind.typeName;
    }
}

TEST(FxNodeElements, AnEffectsCopyClonesItsElementsIntoItsOwnContext) {
    FxTestView view;
    CFxNodeMaster effectTemplate(nullptr, nullptr, nullptr, nullptr, 0);
    // This comes before the elements are made, because they are handed the context pointer in
    // their constructors.
    effectTemplate.SetContext(&effectTemplate.GetOwnContext());
    // The link names the template as parent, which is how the element gets among the children that
    // the copy below walks through. Nothing in this test deletes it.
    auto* billboard = new CFxNodeBillboard(effectTemplate.GetContext(), "glow.dds", nullptr,
                                           std::make_unique<CFxNodeLink>(&effectTemplate, "", 0, "", "", "", ""));
    billboard->ApplyScalar(5, 0.5f);
    auto* light = new CFxNodeLight(effectTemplate.GetContext(), CFxNodeLight::DefaultDescription(), nullptr,
                                   std::make_unique<CFxNodeLink>(&effectTemplate, "", 0, "", "", "", ""));
    light->ApplyScalar(9, 3.0f);

    // Declared after the template, the instance is destroyed first, while the texture its
    // billboard borrows from the template's billboard still exists.
    CFxNodeMaster instance(effectTemplate, nullptr, nullptr);
    ASSERT_EQ(instance.GetChildren().size(), 2u);
    // The children keep the order in which the template's elements were made, billboard first and
    // light second.
    auto* billboardCopy = dynamic_cast<CFxNodeBillboard*>(instance.GetChildren()[0]);
    auto* lightCopy = dynamic_cast<CFxNodeLight*>(instance.GetChildren()[1]);
    ASSERT_NE(billboardCopy, nullptr);
    ASSERT_NE(lightCopy, nullptr);
    EXPECT_EQ(billboardCopy->GetContext(), instance.GetContext());
    EXPECT_NE(billboardCopy->GetContext(), effectTemplate.GetContext());
    EXPECT_NE(dynamic_cast<const CFxNodeLink*>(billboardCopy->GetLink()), nullptr);
    // Unlike a mesh, a billboard hands its applied alpha on to the copy.
    EXPECT_EQ(billboardCopy->GetMaterial().alpha, 0.5f);
    EXPECT_EQ(billboardCopy->GetMaterial().texture, billboard->GetOwnTexture());
    EXPECT_EQ(lightCopy->GetParameters().radius, 3.0f);
}
