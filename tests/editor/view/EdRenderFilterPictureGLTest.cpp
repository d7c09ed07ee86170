#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DrwRenderQueue.h"
#include "DspGLTestKit.h"
#include "DspTestBoxMesh.h"
#include "DspTestDoubles.h"
#include "EdRenderFilter.h"
#include "FmtDdsFile.h"
#include "FmtImageFile.h"
#include "FsFileSystem.h"
#include "GdEntityZone.h"
#include "GdWorld.h"
#include "IDrwScene.h"
#include "SceDAQ.h"
#include "SignalHandler.h"
#include "TestMessageBox.h"
#include "VisFreeCameraController.h"
#include "VisMainTestKit.h"
#include "VisTestClock.h"

// The render filter in the picture: the root's frames on the GL device, an editor map seen from above.
namespace {

// A white box standing where its entity stands. Like a building's visual it sets its draw flag in every
// update (the fog rule), which must not undo the filter's hiding.
class EdFilterBoxNode : public CVisNode {
public:
    EdFilterBoxNode(IDrwScene* scene, CGdEntity* entity, CDspMaterial* material)
        : CVisNode(scene, entity), m_Material(material) {
        const CMatVector3 at = static_cast<CGdEntityPositioned*>(entity)->GetWorldPosition();
        const CMatVector3 centre(at.x, 2.0f, at.z), half(1.5f, 2.0f, 1.5f);
        SetFlags(GetFlags() | kMeshFlags);
        TestFillFaces(m_Mesh, TestBoxFaces(centre, half));
        m_Mesh.SetBox(CGeoAABox(centre - half, centre + half));
        UpdateVolumes();
        scene->GetDAQ().AddElement(this, 0, GetTreeBox());
    }
    ~EdFilterBoxNode() override {
        if (IDrwScene* scene = GetScene(); scene && scene->GetDAQ().FindCellIndex(this) >= 0)
            scene->GetDAQ().DeleteElement(this, 0);
    }
    void UpdateVolumes() override {
        m_Volumes.Clear();
        m_Volumes.SetBBox(CDrwVolumes::Draw, m_Mesh.GetBox());
        m_Volumes.SetBBox(CDrwVolumes::Position, m_Mesh.GetBox());
    }
    bool Update(CDspView& view) override {
        CVisNode::Update(view);
        SetVisible(true);
        return true;
    }
    void Render(CDrwRenderQueue& queue, float passArgument) override {
        queue.AddMesh(*this, m_Mesh, *m_Material, nullptr, passArgument, nullptr);
    }

private:
    CDspStdMesh m_Mesh{24, 36, 0};
    CDspMaterial* m_Material;
};

struct SFilterCase {
    const char* name;
    std::uint32_t bit;
    // Places an entity of the bit's kind at (x, 0, z).
    std::function<CGdEntity*(float x, float z)> place;
};

void PrintTo(const SFilterCase& c, std::ostream* out) {
    *out << c.name;
}

CGdEntity* PlaceStandIn(std::uint32_t category, float x, float z) {
    return VisNewPlaced(category, x, z);
}

class EdRenderFilterPictureGLTest : public ::testing::TestWithParam<SFilterCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(glView.Open(kSize, kSize));
        WriteTerrainTextures();
        white = TestTexelTexture({1, 1, 1, 1});
        material = TestStdMaterial(white.get());
        ASSERT_NE(material, nullptr);
        // Objects, resources, units, buildings and water stand in as boxes; zones draw their own wires.
        for (const CVisMain::ENodeRow row :
             {CVisMain::ROW_FIGURE, CVisMain::ROW_BUILDING, CVisMain::ROW_OBJECT,
              CVisMain::ROW_OBJECT_RESOURCE, CVisMain::ROW_WATER})
            CVisMain::RegisterNodeRow(
                row, [](CGdEntity& e) { return dynamic_cast<VisTestPlaced*>(&e) != nullptr; },
                [this](const SVisNodeContext& context, CGdEntity& entity) -> CVisNode* {
                    return new EdFilterBoxNode(context.scene, &entity, material.get());
                });
        logic = std::make_unique<VisTestLogType>(&trigger, true, 256, 256);
        CGdWorld& world = *CGdIdAdministration::GetInstance().GetWorld();
        for (std::uint32_t j = 0; j < 32; ++j) world.SetTerrainTexture(j, {"layer" + std::to_string(j), j});
        root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        // Without automatic exposure, whose adaptation brightens every frame.
        CDspDisplayParameters parameters = DspGetDisplay()->GetDisplayParameters();
        parameters.features &= ~0x80u;
        DspGetDisplay()->ValidateDisplayParameters(parameters);
        glView.view->End();
        // Above the map's middle, looking north and down at the spot where entities stand.
        auto freeCamera =
            std::make_unique<CVisFreeCameraController>(glView.view, "Free", CMatVector3(128, 20, 104));
        freeCamera->SetAngles(-0.7f, 3.1415927f, 0.0f);
        camera = std::move(freeCamera);
        CVisTime::GetInstance()->SetTime(0.5f);
    }
    void TearDown() override {
        CEdRenderFilter::DestroyTheInstance();
        CSignalHandler::DestroyTheInstance();
        camera.reset();
        root.reset();
        logic.reset();
        glView.Close();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Layer textures of one green and a transition texture that weighs the first layer of each triple alone.
    static void WriteTerrainTextures() {
        FmtImage image;
        image.width = image.height = 8;
        for (int i = 0; i < 64; ++i) image.rgba.insert(image.rgba.end(), {60, 140, 50, 255});
        for (std::uint32_t j = 0; j < 32; ++j)
            Write("base/gfx/terrain/layer" + std::to_string(j) + ".tga", FmtWriteTga(image, true));
        FmtDdsDescription d;
        d.width = d.height = 4;
        d.format = FmtDds::A8R8G8B8();
        std::string red;
        for (int i = 0; i < 16; ++i) red += std::string("\x00\x00\xff\xff", 4);
        Write("base/gfx/terrain/smooth_transition.dds", FmtWriteDds(d, red));
    }
    // Three frames (a hidden node that shows itself again does so in its next update), the last one read
    // back.
    std::vector<std::uint32_t> Frame() {
        for (int frame = 0; frame < 3; ++frame) {
            camera->Update();
            root->PrepareFrame(*camera);
            root->Render(*camera, 1);
            glView.display->EndFrame();  // the next frame's number, as the view's widget counts them
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return glView.ReadPixels();
    }
    static std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i] ? 1 : 0;
        return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }

    static constexpr std::uint32_t kSize = 128;
    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    CVisTestClock clock;
    VisTestTrigger trigger;
    CTestGLView glView;
    std::unique_ptr<CDspStdTexture> white;
    std::unique_ptr<CDspMaterial> material;
    std::unique_ptr<VisTestLogType> logic;
    std::unique_ptr<CVisMain> root;
    std::unique_ptr<CVisLookAtCameraController> camera;
};

// With its bit set an entity's place shows the ground as without it, over frames; clearing the bit brings
// the first picture back. One placed while the bit is set is not drawn either, until the bit is cleared.
TEST_P(EdRenderFilterPictureGLTest, ASetBitLeavesThePictureOfAMapWithoutTheKind) {
    const SFilterCase& c = GetParam();
    CEdRenderFilter& filter = CEdRenderFilter::GetInstance();
    const std::vector<std::uint32_t> without = Frame();

    c.place(128.0f, 128.0f);
    const std::vector<std::uint32_t> with = Frame();
    ASSERT_GT(Differing(with, without), 20u) << "the entity is drawn";

    filter.SetFilter(c.bit, true);
    EXPECT_EQ(Differing(Frame(), without), 0u);
    filter.SetFilter(c.bit, false);
    EXPECT_EQ(Differing(Frame(), with), 0u);

    filter.SetFilter(c.bit, true);
    CGdEntity* later = c.place(134.0f, 124.0f);
    CSignalHandler::GetInstance().EmitEntityCreated(later);
    EXPECT_EQ(Differing(Frame(), without), 0u) << "placed while hidden";
    filter.SetFilter(c.bit, false);
    EXPECT_GT(Differing(Frame(), with), 20u) << "shown once the bit is cleared";
    EXPECT_TRUE(boxes.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EntityBits, EdRenderFilterPictureGLTest,
    ::testing::Values(
        SFilterCase{"Objects", CEdRenderFilter::Objects,
                    [](float x, float z) { return PlaceStandIn(3, x, z); }},
        SFilterCase{"Resources", CEdRenderFilter::Resources,
                    [](float x, float z) { return PlaceStandIn(5, x, z); }},
        SFilterCase{"Units", CEdRenderFilter::Units, [](float x, float z) { return PlaceStandIn(1, x, z); }},
        SFilterCase{"Buildings", CEdRenderFilter::Buildings,
                    [](float x, float z) { return PlaceStandIn(2, x, z); }},
        SFilterCase{"Water", CEdRenderFilter::Water, [](float x, float z) { return PlaceStandIn(13, x, z); }},
        SFilterCase{"Zones", CEdRenderFilter::Zones,
                    [](float x, float z) -> CGdEntity* {
                        return CreateScriptZone(CMatVector3(x - 3.0f, 0.0f, z - 3.0f),
                                                CGeoAABox(0, 0, 0, 6, 2, 6));
                    }}),
    [](const ::testing::TestParamInfo<SFilterCase>& p) { return std::string(p.param.name); });

}  // namespace
