/*
 * The tests run CDrwClouds against a real lit atmosphere and read back what it produces at each
 * stage. Layers are filled with puffs, Update lights them and hands a combined cover and light to
 * the atmosphere, BuildQuads turns the puffs into batches keyed by draw order, and DrawInto sends
 * those batches to a view on a recording device. The atmosphere is shared by all cloud systems in
 * one test, so a later Update replaces the cover and light an earlier one left there. Random
 * sources have fixed seeds, which is what lets exact positions, byte counts and hashes be
 * expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CldMaterial.h"
#include "DrwAtmosphere.h"
#include "DrwBatchRenderer.h"
#include "DrwClouds.h"
#include "DrwRenderContext.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "MatRandom.h"
#include "VisLitEnviroment.h"

// The cloud system around its layers: texture slots, the cover and light handed to the atmosphere, the quads
// and their draw order, and the drawing into a view on the recording device.
namespace {

using SVertex = CDrwClouds::SVertex;

// A lit atmosphere, so puffs get a brightness and the layers a cover.
class CloudsTest : public ::testing::Test {
protected:
    CloudsTest() {
        SVisLitEnviroment e;
        // The sun stands above the horizon and the moon below it, so the puffs are lit by day;
        // tests that multiply by a puff's brightness rely on it being above zero.
        e.sunDirection = CMatVector3(0.4f, 0.5f, 0.2f).GetNormalized();
        e.moonDirection = CMatVector3(-0.4f, -0.5f, 0.2f).GetNormalized();
        atmosphere.SetEnvironment(e);
        // Reset follows SetEnvironment because the sky tables it fills are computed from the
        // environment set at that moment.
        atmosphere.Reset();
    }

    // Layer `k` of `clouds`: `count` puffs of size `size` between the two heights, from the given sprites.
    static void Fill(CDrwClouds& clouds, std::uint32_t k, float count, float size, float low, float high,
                     std::vector<SDrwCloudSprite> sprites) {
        // Equal minimum and maximum pin the size and the simulation height, so only the drawn
        // height can vary, and only when low differs from high.
        SDrwCloudParameters p;
        p.avgNumClouds = count;
        p.displaySizeMin = p.displaySizeMax = size;
        p.displayHeightMin = low;
        p.displayHeightMax = high;
        p.simulationHeightMin = p.simulationHeightMax = 400.0f;
        clouds.GetLayer(k).SetTarget(p, 0.0f);
        clouds.GetLayer(k).SetSprites(sprites);
        // Reset comes last because it creates the puffs from the target and sprites set above;
        // BuildQuads can then run without an Update in between.
        clouds.GetLayer(k).Reset();
    }

    static std::vector<SVertex> Vertices(const CDrwBatchRenderer::SBatch& batch) {
        // The batch stores raw bytes, so they are copied into typed vertices rather than cast; the
        // division would drop an incomplete vertex at the end.
        std::vector<SVertex> out(batch.bytes.size() / sizeof(SVertex));
        std::memcpy(out.data(), batch.bytes.data(), out.size() * sizeof(SVertex));
        return out;
    }

    // The drawn height of the puff whose quad starts at `v` (its corners are lowered by the dome).
    static float PuffHeight(const SVertex& v) { return v.y + (v.x * v.x + v.z * v.z) * CDrwCloudLayer::kDomeFactor; }

    CDrwAtmosphere atmosphere{64, 32};
};

TEST_F(CloudsTest, TexturesTakeTheFirstFreeSlotOnceAndSixteenAtMost) {
    CDrwClouds clouds(atmosphere);
    EXPECT_EQ(clouds.AddTexture("a.tga"), 0);
    EXPECT_EQ(clouds.AddTexture("b.tga"), 1);
    EXPECT_EQ(clouds.AddTexture("a.tga"), 0);  // no second load
    // Two adds of the same name still count as one use, so the count does not follow the number of
    // AddTexture calls.
    EXPECT_EQ(clouds.GetUseCount(0), 1u);
    EXPECT_NE(clouds.GetMaterial(0).texture, nullptr);
    EXPECT_EQ(clouds.GetMaterial(2).texture, nullptr);
    // Names t2 to t15 take the remaining fourteen slots in order, which makes the next new name
    // the seventeenth.
    for (int i = 2; i < 16; ++i) EXPECT_EQ(clouds.AddTexture("t" + std::to_string(i)), i);
    EXPECT_EQ(clouds.AddTexture("seventeenth.tga"), CDrwClouds::kNoTexture);
    EXPECT_EQ(clouds.GetTextureIds().size(), 16u);
    // A refused name must leave no entry behind, or a later lookup would find a texture that has
    // no slot.
    EXPECT_EQ(clouds.GetTextureIds().count("seventeenth.tga"), 0u);
    EXPECT_EQ(*clouds.GetTextureName(15), "t15");
    EXPECT_EQ(clouds.GetTextureName(-1), nullptr);
}

TEST_F(CloudsTest, UpdateCombinesTheLayersCoverAndLight) {
    CMatRandom random(1, 0xEA8965F5u);
    CDrwClouds clouds(atmosphere, random);
    clouds.SetOrigin({512.0f, 0.0f, 512.0f});
    // Empty layers leave the light and cover at zero.
    clouds.Update(0.0f, {512.0f, 10.0f, 512.0f});
    EXPECT_EQ(atmosphere.GetCloudCover(), 0.0f);
    EXPECT_EQ(atmosphere.GetCloudLightColour(), CMatVector3());

    // No texture was ever added here: cover and light depend on the puffs alone, not on slot 0
    // being loaded. Layer 1 stays empty to show that a gap changes nothing.
    Fill(clouds, 0, 40.0f, 300.0f, 500.0f, 600.0f, {{0, 1.0f, 0, 0, 1, 1}});
    Fill(clouds, 2, 40.0f, 300.0f, 900.0f, 1000.0f, {{0, 1.0f, 0, 0, 1, 1}});
    clouds.Update(0.0f, {512.0f, 10.0f, 512.0f});
    const float l0 = clouds.GetLayer(0).GetCoverage(), l2 = clouds.GetLayer(2).GetCoverage();
    ASSERT_GT(l0, 0.0f);
    ASSERT_GT(l2, 0.0f);
    EXPECT_EQ(clouds.GetLayer(1).GetCoverage(), 0.0f);
    // Each layer saw the cover of the layers before it.
    EXPECT_FLOAT_EQ(clouds.GetLayer(0).GetLightAbove(), 1.0f);
    EXPECT_FLOAT_EQ(clouds.GetLayer(2).GetLightAbove(), 1.0f - l0);
    // Layer 2 only covers what layer 0 leaves open. With l0 = 0.5 and l2 = 0.4 the cover is 0.5 +
    // 0.4 · 0.5 = 0.7.
    EXPECT_FLOAT_EQ(atmosphere.GetCloudCover(), l0 + l2 * (1.0f - l0));
    // The light is weighted the other way round: layer 2 counts in full and dims layer 0. With the
    // same numbers the weights are 0.4 for c2 and 0.6 · 0.5 = 0.3 for c0, which again add up to
    // the cover of 0.7.
    const CMatVector3 c0 = clouds.GetLayer(0).GetAverageColour(), c2 = clouds.GetLayer(2).GetAverageColour();
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(atmosphere.GetCloudLightColour()[i], l2 * c2[i] + (1.0f - l2) * l0 * c0[i]) << i;
}

TEST_F(CloudsTest, APuffBecomesATurnedSquareLoweredByTheDome) {
    CMatRandom still(0, 1);  // every draw 0: puffs at the origin, angle 0, the first sprite
    CDrwClouds clouds(atmosphere, still);
    const std::int32_t id = clouds.AddTexture("a.tga");
    Fill(clouds, 1, 1.0f, 100.0f, 700.0f, 700.0f, {{std::uint32_t(id), 0.5f, 0.125f, 0.25f, 0.5f, 0.75f}});
    clouds.Update(0.0f, {0.0f, 10.0f, 0.0f});
    clouds.BuildQuads();

    ASSERT_EQ(clouds.GetBatch().GetBatches().size(), 1u);
    const auto& [key, batch] = *clouds.GetBatch().GetBatches().begin();
    // Layer 1 with the first sprite gives 4 + 4 − 0 = 8. With four sprites per layer the orders of
    // different layers never overlap: layer 0 uses 1 to 4, layer 1 uses 5 to 8.
    EXPECT_EQ(key.order, 8);  // 4k + 4 − sprite index
    EXPECT_EQ(batch.material, &clouds.GetMaterial(std::uint32_t(id)));
    EXPECT_EQ(batch.format, 0x38801u);
    EXPECT_EQ(batch.stride, 48u);
    EXPECT_EQ(batch.kind, 3u);  // triangle list
    const std::vector<SVertex> v = Vertices(batch);
    ASSERT_EQ(v.size(), 6u);

    const SDrwCloud& puff = clouds.GetLayer(1).GetClouds()[0];
    // The size is the distance from centre to corner, not the side: for 100 the half side is 70.7,
    // and a corner at (70.7, 70.7) lies about 100 away.
    const float h = 0.707f * 100.0f;
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float uv[4][2] = {{0.125f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.75f}, {0.125f, 0.75f}};
    // Two triangles share the diagonal from corner 0 to corner 2, so vertices 0 and 2 of a quad
    // are opposite corners.
    const int order[6] = {0, 1, 2, 3, 0, 2};
    // Only the puff's own colour is scaled to a quarter; the transmitted light in the second
    // colour goes in unscaled, with alpha 1.
    const std::uint32_t colour0 =
        CDspRenderState::ToColor(puff.colour.x * 0.25f, puff.colour.y * 0.25f, puff.colour.z * 0.25f, puff.opacity);
    const std::uint32_t colour1 = CDspRenderState::ToColor(puff.transmitted.x, puff.transmitted.y, puff.transmitted.z, 1);
    // With zero brightness the density check below would compare zero with zero and prove nothing.
    ASSERT_GT(puff.brightness, 0.0f);
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        EXPECT_NEAR(v[i].x, corners[c][0], 1e-3f) << i;
        EXPECT_NEAR(v[i].z, corners[c][1], 1e-3f) << i;
        // The puff is centred on the origin, so x² + z² is 2h² at all four corners and the dome
        // lowers them equally.
        EXPECT_NEAR(v[i].y, 700.0f - 2.0f * h * h * CDrwCloudLayer::kDomeFactor, 1e-3f) << i;
        EXPECT_EQ(v[i].u, uv[c][0]) << i;
        EXPECT_EQ(v[i].v, uv[c][1]) << i;
        EXPECT_FLOAT_EQ(v[i].lightAbove, 1.0f) << i;
        EXPECT_FLOAT_EQ(v[i].density, 0.5f * puff.brightness) << i;
        EXPECT_EQ(v[i].unused, 0.0f) << i;
        EXPECT_EQ(v[i].colour0, colour0) << i;
        EXPECT_EQ(v[i].colour1, colour1) << i;
    }
    EXPECT_EQ(colour0 >> 24, 255u);  // fully shown
}

TEST_F(CloudsTest, QuadsGoHighestFirstPerSpriteOrderAndEqualHeightsKeepTheirOrder) {
    struct SCase {
        float low, high;
    };
    // The first range spreads the heights so that sorting matters; the second puts all puffs at
    // 500, where only the array order can decide.
    for (const SCase& range : {SCase{100.0f, 900.0f}, SCase{500.0f, 500.0f}}) {
        CMatRandom random(1, 0xEA8965F5u);
        CDrwClouds clouds(atmosphere, random);
        clouds.AddTexture("a.tga");
        clouds.AddTexture("b.tga");
        Fill(clouds, 2, 30.0f, 50.0f, range.low, range.high, {{0, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 1}});
        clouds.BuildQuads();
        const std::vector<SDrwCloud>& puffs = clouds.GetLayer(2).GetClouds();
        std::size_t quads = 0;
        for (const auto& [key, batch] : clouds.GetBatch().GetBatches()) {
            // Inverts the order for layer 2, 4 · 2 + 4 − sprite. An order above 12 wraps to a huge
            // unsigned number, which the next check rejects.
            const std::uint32_t sprite = 12 - std::uint32_t(key.order);
            ASSERT_LT(sprite, 2u);
            EXPECT_EQ(batch.material, &clouds.GetMaterial(sprite));
            // The puffs of this sprite in array order.
            std::vector<const SDrwCloud*> expected;
            for (const SDrwCloud& p : puffs)
                if (p.state != SDrwCloud::kFree && p.spriteIndex == sprite) expected.push_back(&p);
            // The sort has to be stable: an unstable one could swap puffs of equal height and fail
            // the second case for no reason.
            std::stable_sort(expected.begin(), expected.end(),
                             [](const SDrwCloud* a, const SDrwCloud* b) { return a->drawnHeight > b->drawnHeight; });
            const std::vector<SVertex> v = Vertices(batch);
            ASSERT_EQ(v.size(), 6 * expected.size());
            for (std::size_t q = 0; q < expected.size(); ++q) {
                EXPECT_NEAR(PuffHeight(v[6 * q]), expected[q]->drawnHeight, 1e-2f) << q;
                // The mean of two opposite corners is the puff's centre whatever angle the square
                // is turned by.
                EXPECT_NEAR((v[6 * q].x + v[6 * q + 2].x) * 0.5f, expected[q]->x, 1e-2f) << q;
            }
            quads += expected.size();
        }
        // The batches together hold every puff exactly once, so none is lost or drawn under both
        // sprites.
        EXPECT_EQ(quads, 30u) << range.low;
    }
}

TEST_F(CloudsTest, PuffsWithoutASlotAreLitButNotDrawn) {
    // Equal seeds give both systems the same puffs, so their results can be compared exactly.
    CMatRandom first(1, 0xEA8965F5u), second(1, 0xEA8965F5u);
    CDrwClouds drawn(atmosphere, first), stray(atmosphere, second);
    drawn.AddTexture("a.tga");
    Fill(drawn, 0, 20.0f, 300.0f, 500.0f, 600.0f, {{0, 1, 0, 0, 1, 1}});
    // This index names none of the sixteen slots, so the puffs exist and block light but have no
    // material to be drawn with.
    Fill(stray, 0, 20.0f, 300.0f, 500.0f, 600.0f, {{0xFFFFFFFFu, 1, 0, 0, 1, 1}});
    drawn.Update(0.0f, {});
    // Both values are copied now because stray's Update writes its own into the same atmosphere.
    const float cover = atmosphere.GetCloudCover();
    const CMatVector3 light = atmosphere.GetCloudLightColour();
    stray.Update(0.0f, {});
    ASSERT_GT(cover, 0.0f);
    EXPECT_EQ(atmosphere.GetCloudCover(), cover);
    EXPECT_EQ(atmosphere.GetCloudLightColour(), light);
    drawn.BuildQuads();
    stray.BuildQuads();
    EXPECT_EQ(drawn.GetBatch().GetBatches().size(), 1u);
    EXPECT_TRUE(stray.GetBatch().GetBatches().empty());
}

TEST_F(CloudsTest, DrawIntoLightsTheMaterialsAndMasksAlphaUnderTheOverride) {
    CTestRecordingDisplay display{0x200, 0x200};
    CDspView* view = display.display->CreateView("Clouds", -1, 0);
    ASSERT_NE(view, nullptr);
    CMatRandom still(0, 1);
    CDrwClouds clouds(atmosphere, still);
    clouds.SetOrigin({512.0f, 0.0f, 256.0f});
    Fill(clouds, 0, 1.0f, 100.0f, 700.0f, 700.0f, {{std::uint32_t(clouds.AddTexture("a.tga")), 1, 0, 0, 1, 1}});
    clouds.BuildQuads();
    CDrwRenderContext context;
    // Squares are chosen so that the encoded values come out as the whole roots 2, 3 and 4.
    const float light[3] = {4.0f, 9.0f, 16.0f};
    for (int c = 0; c < 3; ++c) context.objectBlock[1][c] = light[c];
    context.objectBlock[0][1] = 1.0f;

    for (const bool glow : {false, true}) {
        ASSERT_TRUE(view->Begin(1));
        view->SetGlow(glow, {});
        // Clearing after Begin and SetGlow leaves only the calls made by DrawInto in the record.
        display.Device().ClearCalls();
        clouds.DrawInto(*view, context, 0.5f);
        const std::vector<std::string> calls = display.Device().Calls();
        const auto draw = std::find(calls.begin(), calls.end(), "DrawPrimitive(4,0,2)");
        ASSERT_NE(draw, calls.end()) << glow;
        // The search ends at the draw, since a mask set afterwards would not affect the quad;
        // finding nothing returns draw itself.
        const bool masked = std::find(calls.begin(), draw, "SetRenderState(168,7)") != draw;
        EXPECT_EQ(masked, glow);
        // The mask is the same after both passes, so the one set under glow does not leak into
        // later drawing.
        EXPECT_EQ(display.State().colorWriteMask, 0x90Fu);
        EXPECT_EQ(display.State().blendColor[3], glow ? 0.0625f : 1.0f);
        view->End();
    }
    // The constants are read after the loop and so come from the last pass, the one with glow on.
    const float* c10 = display.State().vertexConstants[10];
    const float* c11 = display.State().vertexConstants[11];
    EXPECT_EQ(c10[1], 1.0f);
    // The light is multiplied by the sky-to-direct ratio before the root is taken, so the ratio's
    // root can be factored out: √(4 · r) = 2√r.
    const float s = std::sqrt(atmosphere.GetSkyToDirect());
    EXPECT_FLOAT_EQ(c11[0], 2.0f * s);
    EXPECT_FLOAT_EQ(c11[1], 3.0f * s);
    EXPECT_FLOAT_EQ(c11[2], 4.0f * s);
    EXPECT_EQ(c11[3], 0.5f);
    // The world: no rotation, the origin as translation.
    EXPECT_EQ(display.State().vertexConstants[0][3], 512.0f);
    EXPECT_EQ(display.State().vertexConstants[2][3], 256.0f);
    EXPECT_EQ(clouds.GetBatch().GetBatches().begin()->second.bytes.size(), 6 * sizeof(SVertex));  // kept
    view->Release();
}

}  // namespace

// The bytes of every batch after building the quads of four busy layers (four sprites over four textures,
// runs of equal heights) and of one layer too large for its batch, reduced to one number each; pinned so
// that speed work on the quads keeps them byte for byte.
TEST_F(CloudsTest, BusyLayersGiveTheSameBatchBytesAsBefore) {
    struct SCase {
        std::uint32_t layers;
        float count;
        std::uint64_t bytes, fingerprint;
    };
    // A quad takes 6 · 48 = 288 bytes. Four layers of 1000 puffs need 1152000 bytes and all fit;
    // 2500 puffs in one batch would need 720000, but it stops at 516096, which is 1792 quads.
    for (const SCase& c : {SCase{4, 1000.0f, 1152000, 1055442640463185936ull},
                          SCase{1, 2500.0f, 516096, 11669459637066062001ull}}) {
        CMatRandom random(7, 0xEA8965F5u);
        CDrwClouds clouds(atmosphere, random);
        for (int i = 0; i < 4; ++i) clouds.AddTexture("cloud" + std::to_string(i) + ".tga");
        for (std::uint32_t k = 0; k < c.layers; ++k) {
            std::vector<SDrwCloudSprite> sprites{{0, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f}};
            // The single layer keeps one sprite so that all its puffs compete for the same batch
            // and reach its limit.
            if (c.layers > 1)
                sprites = {{0, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f}, {1, 1.0f, 0.5f, 0.0f, 1.0f, 0.5f},
                           {2, 0.8f, 0.0f, 0.5f, 0.5f, 1.0f}, {3, 0.6f, 0.5f, 0.5f, 1.0f, 1.0f}};
            // Layer 1 puts every puff at one height: the array order alone decides.
            const float low = 500.0f + 200.0f * float(k), high = k == 1 ? low : low + 200.0f;
            Fill(clouds, k, c.count, 120.0f, low, high, sprites);
        }
        clouds.Update(0.5f, CMatVector3(10.0f, 50.0f, -20.0f));
        clouds.BuildQuads();
        // If the first build's quads were still there, the byte total would no longer match.
        clouds.BuildQuads();  // a second frame starts from the emptied batches
        std::uint64_t hash = 1469598103934665603ull, bytes = 0;
        // Multiplying after each xor makes the result depend on the order of the bytes, so swapped
        // quads change the hash even though the total size stays the same.
        const auto mix = [&hash](std::uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
        for (const auto& [key, batch] : clouds.GetBatch().GetBatches()) {
            // Order and size go in before the bytes, so quads moving from one batch to another
            // also change the hash.
            mix(std::uint64_t(std::uint32_t(key.order)));
            mix(batch.bytes.size());
            for (const std::uint8_t b : batch.bytes) mix(b);
            bytes += batch.bytes.size();
        }
        EXPECT_EQ(bytes, c.bytes) << c.layers;
        EXPECT_EQ(hash, c.fingerprint) << c.layers;
    }
}
