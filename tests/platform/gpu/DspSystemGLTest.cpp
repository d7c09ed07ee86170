/*
 * These tests ask the OpenGL system object what a game asks before it creates a device: which
 * adapters, display modes, formats and capabilities there are. The object is built on the shared
 * test context, so a working GL context is a precondition, asserted in the first test.
 */
#include <gtest/gtest.h>

#include "DspDevice.h"
#include "DspSystemGL.h"
#include "GpuTestContext.h"

using namespace gpu;

TEST(DspSystemGL, OneAdapterNamedAfterTheRendererWithScreenConfiguredAndWindowModes) {
    ASSERT_TRUE(GpuTestContext().IsValid()) << GpuTestContext().GetError();
    // The sizes are handed over with the configured one first, yet the screen's size must be
    // listed first. Distinct values make a mix-up of the three visible.
    CDspSystemGL system(GpuTestContext(), {{800, 600}, {1920, 1080}, {64, 48}});
    ASSERT_EQ(system.GetAdapterCount(), 1u);
    AdapterIdentifier id;
    ASSERT_EQ(system.GetAdapterIdentifier(0, 0, id), kOk);
    EXPECT_FALSE(id.description.empty());
    // Adapter numbers start at zero, so with one adapter the number 1 is already out of range.
    EXPECT_EQ(system.GetAdapterIdentifier(1, 0, id), kErrInvalidCall);

    // Screen, configured and window sizes, each once, in that order; no R5G6B5 modes.
    ASSERT_EQ(system.GetAdapterModeCount(0, Format::X8R8G8B8), 3u);
    const DisplayMode expected[] = {{1920, 1080, 60, Format::X8R8G8B8}, {800, 600, 60, Format::X8R8G8B8},
                                    {64, 48, 60, Format::X8R8G8B8}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        DisplayMode mode;
        ASSERT_EQ(system.EnumAdapterModes(0, Format::X8R8G8B8, i, mode), kOk);
        EXPECT_EQ(mode, expected[i]) << i;
    }
    EXPECT_EQ(system.GetAdapterModeCount(0, Format::R5G6B5), 0u);
}

TEST(DspSystemGL, FormatChecks) {
    CDspSystemGL system(GpuTestContext());
    struct SCase {
        std::uint32_t usage;
        ResourceType type;
        Format format;
        bool ok;
    };
    // D32 is refused as a depth surface, although the format table has a row for it, and L8 has no
    // sRGB read. P8 is accepted as a plain texture.
    const SCase cases[] = {
        {kUsageDepthStencil, ResourceType::Surface, Format::D32, false},
        {kUsageDepthStencil, ResourceType::Surface, Format::D24X8, true},
        {kUsageDepthStencil, ResourceType::Surface, Format::D24S8, true},
        {kUsageDepthStencil, ResourceType::Surface, Format::D24X4S4, false},
        {kUsageDepthStencil, ResourceType::Surface, Format::D16, true},
        {kUsageQuerySrgbWrite, ResourceType::Texture, Format::A8R8G8B8, true},
        {kUsageQuerySrgbWrite, ResourceType::Texture, Format::X8R8G8B8, true},
        {kUsageQuerySrgbRead, ResourceType::Texture, Format::DXT1, true},
        {kUsageQuerySrgbRead, ResourceType::Texture, Format::DXT5, true},
        {kUsageQuerySrgbRead, ResourceType::Texture, Format::L8, false},
        {kUsageRenderTarget, ResourceType::Texture, Format::R32F, true},
        {kUsageRenderTarget, ResourceType::Texture, Format::DXT1, false},
        {0, ResourceType::Texture, Format::P8, true},
        {0, ResourceType::Texture, Format::Unknown, false},
    };
    // Results are reduced to accepted or not, so the particular error code of a refusal is left
    // open.
    for (const SCase& c : cases)
        EXPECT_EQ(system.CheckDeviceFormat(0, Format::X8R8G8B8, c.usage, c.type, c.format) == kOk, c.ok)
            << static_cast<unsigned>(c.format) << " usage " << c.usage;
    EXPECT_EQ(system.CheckDepthStencilMatch(0, Format::X8R8G8B8, Format::X8R8G8B8, Format::D24X8), kOk);
    Caps caps;
    ASSERT_EQ(system.GetDeviceCaps(0, caps), kOk);
    // The low 16 bits hold major and minor version, a byte each: 0x300 is shader model 3.0.
    EXPECT_EQ(caps.pixelShaderVersion & 0xFFFF, 0x300u);
}
