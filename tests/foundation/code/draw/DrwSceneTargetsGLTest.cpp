/*
 * Draws into the scene targets on a real GL display and reads the results back. One test renders a
 * coloured square for each cube face and checks in which corner of which face it lands, which ties
 * the face cameras to the layout of the cube texture. The other clears the luminance source to a
 * grey and follows it through downsampling, read-back and measuring. The display is created before
 * the targets and destroyed in TearDown, after the targets local to a test are gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DrwRenderContext.h"
#include "DrwSceneConfig.h"
#include "DrwSceneTargets.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "DspStdMaterials.h"

// The scene targets on Mesa: cube faces drawn through the face cameras, and the luminance chain from the
// source target to the measure.
namespace {

// A square of side 1 around `centre` spanned by right and up, front-facing for a view looking along right × up.
std::unique_ptr<CDspStdMesh> Square(const CMatVector3& centre, const CMatVector3& right, const CMatVector3& up) {
    auto mesh = std::make_unique<CDspStdMesh>(4, 6, 0);
    void* data = nullptr;
    EXPECT_TRUE(mesh->LockVertices(data));
    float* v = static_cast<float*>(data);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const CMatVector3 p = centre + right * corners[i][0] + up * corners[i][1];
        // Only the first three floats differ between corners. The other five are constant, since
        // the squares are drawn in a single colour.
        const float vertex[8] = {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f};
        std::memcpy(v + i * 8, vertex, sizeof vertex);
    }
    mesh->UnlockVertices();
    std::uint16_t* indices = nullptr;
    EXPECT_TRUE(mesh->LockIndices(indices));
    // The corners run anticlockwise as seen with right and up, while the indices run clockwise: 0,
    // 2, 1 goes lower left, upper right, lower right. Reversing the order would turn the square's
    // back to the view.
    const std::uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    std::copy(order, order + 6, indices);
    mesh->UnlockIndices();
    return mesh;
}

class DrwSceneGLTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(DspTestCreateGlDisplay(0)); }
    void TearDown() override { DestroyDisplay(); }
    // The tests depend on these sizes: the texel positions are worked out for a cube of 32, and
    // the read-back of 8 keeps the pixel loop short.
    static CDrwSceneConfig SmallConfig() {
        CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
        config.cubeSize = 32;
        config.reflectionSize = 16;
        config.luminanceSourceSize = 32;
        config.readbackSize = 8;
        return config;
    }
};

}  // namespace

// The squares have six different colours, so a swapped face shows the wrong colour, and a flipped
// or turned one shows it in the wrong corner.
TEST_F(DrwSceneGLTest, EachFaceSeesTheSquareOnItsSide) {
    CDrwSceneTargets t(SmallConfig());
    struct SFace {
        CMatVector3 look, up, right;
        float rgb[3];
    };
    const SFace faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}},
                            {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 1}},   {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 1}}};
    // An eye away from the origin exposes a face camera that leaves out the translation.
    const CMatVector3 eye(200, 30, 400);
    std::vector<std::unique_ptr<CDspStdMesh>> squares;
    std::vector<std::unique_ptr<CDspMonoColorMaterial>> materials;
    for (const SFace& f : faces) {
        // 5 along the face's look axis, 2 up and 2 right: the upper right of that face only.
        squares.push_back(Square(eye + f.look * 5.0f + f.up * 2.0f + f.right * 2.0f, f.right, f.up));
        materials.push_back(std::make_unique<CDspMonoColorMaterial>(f.rgb, 0u));
    }
    CMatMatrix43 camera;
    // The camera itself is turned to look along +x. The faces must still follow the world axes.
    camera.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    camera.t = eye;
    t.SetCubeFaceCameras(camera);
    const CDrwRenderContext context;
    for (std::uint32_t face = 0; face < 6; ++face) {
        CDspView& view = *t.GetEnvironmentView(face);
        // Clear comes after Begin so that it acts on this face's target and not on the one bound
        // before.
        ASSERT_TRUE(view.Begin(4));
        CDspBaseMainDX9::GetInstance()->GetDevice()->Clear({}, gpu::kClearTarget | gpu::kClearZBuffer, 0, 1.0f, 0);
        view.UpdateMatrices();
        view.SetWorldMatrix(CMatMatrix43());
        // All six squares are drawn into each face, so those belonging to other sides have to fall
        // outside its view.
        for (size_t i = 0; i < 6; ++i) squares[i]->Render(view, context, *materials[i], nullptr, 0);
        view.End();
    }
    const std::int32_t cube = t.GetEnvironmentCube()->GetHandle();
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Screen (0.4, 0.4) ± 0.1 lies at column 22.4 ± 1.6 and row 9.6 ± 1.6 of 32.
        const std::array<float, 4> hit = DspTestReadTargetTexel(cube, 22, 9, face);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hit[k], faces[face].rgb[k], 2.0f / 255.0f) << "face " << face;
        // This is the mirrored position, lower left. It must still have the clear colour.
        const std::array<float, 4> opposite = DspTestReadTargetTexel(cube, 9, 22, face);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(opposite[k], 0.0f) << "face " << face;
    }
}

TEST_F(DrwSceneGLTest, LuminanceFromTheSourceTargetToTheMeasure) {
    CDrwSceneTargets t(SmallConfig());
    CDspBaseMainDX9& display = *CDspBaseMainDX9::GetInstance();
    CDspView* source = display.CreateView("Luminance", t.GetLuminanceSource()->GetHandle(), 0);
    ASSERT_NE(source, nullptr);
    // The order is fixed: the source is filled, stretched down to the read-back target, copied to
    // system memory and then measured. Skipping a step would measure the previous grey.
    auto measure = [&](float grey) {
        EXPECT_TRUE(source->Begin(1));
        const float rgb[3] = {grey, grey, grey};
        display.ClearColor(rgb, 1.0f);
        source->End();
        t.DownsampleLuminance();
        t.ReadLuminance();
        return t.MeasureLuminance();
    };
    EXPECT_EQ(measure(0.0f), 0.0f);
    EXPECT_NEAR(measure(1.0f), 16.0f * std::log(2.0f), 2e-3f);  // about 11.09
    EXPECT_EQ(t.GetPixels()[0] & 0x00FFFFFFu, 0x00FFFFFFu);
    // A grey fills every read-back pixel alike: the measure is 2 ln 2 · (−log2 v) of its one luminance.
    const float greyMeasure = measure(0.5f);
    const std::uint32_t p = t.GetPixels()[0];
    for (std::uint32_t pixel : t.GetPixels()) EXPECT_EQ(pixel & 0x00FFFFFFu, p & 0x00FFFFFFu);
    // The luminance is taken from the stored pixel rather than from 0.5, so rounding in the target
    // does not enter the comparison.
    const double c = (p & 0xFF) / 255.0;
    ASSERT_GT(c, 0.3);
    // v falls from 2^-0.005 at black to 2^-8 at white, with the square of c as weight. For c =
    // 128/255 it is about 0.746, which gives a measure of about 0.585.
    const double v = std::exp2(-0.005) + c * c * (std::exp2(-8.0) - std::exp2(-0.005));
    EXPECT_NEAR(greyMeasure, 2.0 * std::log(2.0) * -std::log2(v), 2e-3);
    source->Release();
}
