/*
 * Drives the decal and water-decal elements through numbered parameters, ApplyScalar for a float
 * and ApplyVector for a triple, then reads the outcome back from the size, transform, material,
 * pass mask or sampler state. Both tests use one rig, whose context gives the elements a flat
 * height field. Checks build on one another: values set early in a test are what its clone is
 * compared with at the end, so the steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DspBaseTexturesDX9.h"
#include "DspTexture.h"
#include "FmtDdsFile.h"
#include "FxContext.h"
#include "FxNodeDecal.h"
#include "FxTestKit.h"
#include "GeoHeightField.h"

// The decal and water-decal elements: size, turns, material values, time address, shadow mode and copies.
namespace {
// A flat field under an effect context, and a small volume texture in the working folder.
struct FxDecalTestRig {
    FxTestView view;
    CGeoHeightField field{16, 16};
    SFxContext context;
    std::filesystem::path texture = std::filesystem::current_path() / "fxdecalripple.dds";

    FxDecalTestRig() {
        field.SetSize(16.0f, 16.0f);
        field.UpdateLevels();
        context.heightField = &field;
        const FmtDdsDescription d{2, 2, 2, 0, false, FmtDds::A8R8G8B8()};
        // The stream is a temporary that closes when the statement ends, so the file is complete
        // before a decal opens it.
        std::ofstream(texture, std::ios::binary) << FmtWriteDds(d, std::string(FmtDdsLevelSize(d.format, 2, 2, 2), 'x'));
    }
    // Tests declare the rig before their decals, so the decals go first, while the field, context
    // and file still exist.
    ~FxDecalTestRig() { std::filesystem::remove(texture); }
};
}  // namespace

TEST(FxNodeDecal, SizeIsClampedAndOnlyTheTurnAboutYCounts) {
    FxDecalTestRig rig;
    CFxNodeDecal decal(&rig.context, "scorch.dds", nullptr);
    EXPECT_EQ(decal.GetHeightField(), &rig.field);
    EXPECT_EQ(decal.GetSize(), 1.0f);
    EXPECT_EQ(decal.GetFileName(), "scorch.dds");
    // 20 drops to 17, 0.001 rises to 0.01 and 3.5 passes. It comes last because the clone must
    // show it.
    for (auto [value, size] : {std::pair{20.0f, 17.0f}, std::pair{0.001f, 0.01f}, std::pair{3.5f, 3.5f}}) {
        decal.ApplyScalar(6, value);
        EXPECT_EQ(decal.GetSize(), size) << value;
    }

    decal.ApplyVector(1, {float(M_PI / 2), 0, float(M_PI / 2)});  // about X and Z: nothing
    EXPECT_EQ(decal.GetLocalTransform(), CMatMatrix43());
    decal.ApplyVector(1, {0, float(M_PI / 2), 0});
    // A quarter turn takes row 0 from (1, 0, 0) onto the Z axis; fabs accepts either direction.
    EXPECT_NEAR(decal.GetLocalTransform().GetRow(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(decal.GetLocalTransform().GetRow(0).z), 1.0f, 1e-6f);
    EXPECT_EQ(decal.GetLocalTransform().GetRow(1), CMatVector3(0, 1, 0));
    decal.ApplyVector(2, {3, 3, 3});  // decals take no Scale
    EXPECT_EQ(decal.GetLocalTransform().GetRow(1), CMatVector3(0, 1, 0));

    CTrnDecalDynamicMaterial& m = decal.GetMaterial();
    // Cleared by hand, so that the true read below can only come from the blend mode, whose 771.7
    // is cut to 771.
    m.changed = false;
    decal.ApplyScalar(8, 771.7f);
    EXPECT_EQ(m.blendMode, 771);
    EXPECT_TRUE(m.changed);
    decal.ApplyScalar(55, 0.0f);
    EXPECT_EQ(m.textureDisplay, 0);
    decal.ApplyScalar(5, 0.4f);
    decal.ApplyScalar(60, 0.7f);
    decal.ApplyVector(4, {0.1f, 0.2f, 0.3f});
    EXPECT_EQ(m.alpha, 0.4f);
    EXPECT_EQ(m.glowAlpha, 0.7f);
    EXPECT_EQ(m.colorRGB[1], 0.2f);

    std::unique_ptr<CDrwNode> copy = decal.Clone();
    auto* clone = dynamic_cast<CFxNodeDecal*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSize(), 3.5f);
    EXPECT_EQ(clone->GetMaterial().alpha, 0.4f);
    EXPECT_EQ(clone->GetMaterial().blendMode, 771);
    EXPECT_EQ(clone->GetFileName(), "scorch.dds");
    EXPECT_TRUE(clone->Update(rig.view));
    EXPECT_EQ(clone->GetLocalTransform(), CMatMatrix43());
}

TEST(FxNodeDecal, WaterDecalTimeAddressAndShadowModeTakeOnlyTheirOptions) {
    FxDecalTestRig rig;
    CFxNodeWaterDecal decal(&rig.context, rig.texture.filename().string(), nullptr);
    const CDspTexture* texture = decal.GetMaterial().GetTexture();
    ASSERT_NE(texture, nullptr);
    const SDspTextureEntry* entry = CDspBaseTexturesDX9::GetInstance()->GetEntry(texture->GetHandle());
    ASSERT_NE(entry, nullptr);
    struct SAddress {
        float value;
        uint32_t address;
    };
    // The order matters: 2.9 is cut to 2 and gives 0x503, then 5 and -1 must leave that in place,
    // and 0 shows that the state can still change.
    for (const SAddress& a : {SAddress{1.0f, 0x502}, SAddress{2.9f, 0x503}, SAddress{5.0f, 0x503},
                              SAddress{-1.0f, 0x503}, SAddress{0.0f, 0x501}}) {
        decal.ApplyScalar(61, a.value);
        EXPECT_EQ(entry->samplerStates.addressW, a.address) << a.value;
    }
    struct SShadow {
        float value;
        uint32_t bits;
    };
    // 1 gives 0x2, 2 gives 0x10000 and 3 gives both. 4 follows 1 and must keep its 0x2. The mask
    // hides the other pass bits.
    for (const SShadow& s : {SShadow{3.0f, 0x10002}, SShadow{0.0f, 0}, SShadow{1.0f, 0x2}, SShadow{4.0f, 0x2},
                             SShadow{2.0f, 0x10000}}) {
        decal.ApplyScalar(62, s.value);
        EXPECT_EQ(decal.GetPassMask() & 0x10002u, s.bits) << s.value;
    }

    decal.ApplyScalar(6, 40.0f);
    EXPECT_EQ(decal.GetSize(), 17.0f);
    decal.ApplyScalar(7, 0.6f);
    decal.ApplyScalar(5, 0.3f);
    decal.ApplyVector(4, {0.5f, 0.6f, 0.7f});
    const CTrnWaterDecalMaterial& m = decal.GetMaterial();
    EXPECT_EQ(m.time, 0.6f);
    EXPECT_EQ(m.alpha, 0.3f);
    EXPECT_EQ(m.colorRGB[2], 0.7f);

    std::unique_ptr<CDrwNode> copy = decal.Clone(nullptr);
    auto* clone = dynamic_cast<CFxNodeWaterDecal*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetMaterial().time, 0.6f);
    EXPECT_EQ(clone->GetMaterial().GetTexture(), texture);
    EXPECT_EQ(clone->GetSize(), 17.0f);
}
