#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DspSystem.h"

namespace gpu {

class IDspContextProvider;

// The adapter side over one OpenGL context: one synthetic adapter named after GL_RENDERER. Its X8R8G8B8 mode
// list holds the screen's size, the extra sizes given here and the window's client size at construction (so a
// windowed device at the window's size finds its mode), each once, at 60 Hz; R5G6B5 has no modes. Its devices
// draw with and present to this context, whatever window the presentation parameters name.
class CDspSystemGL : public IDspSystem {
public:
    struct ModeSize {
        std::uint32_t width, height;
    };
    // Reads the renderer's names; the context must be creatable (IsValid tells).
    CDspSystemGL(IDspContextProvider& context, std::vector<ModeSize> extraModes = {});
    bool IsValid() const { return m_Valid; }

    std::uint32_t GetAdapterCount() const override { return m_Valid ? 1u : 0u; }
    Result GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, AdapterIdentifier& out) const override;
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, Format format) const override;
    Result EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode, DisplayMode& out) const override;
    Result CheckDeviceFormat(std::uint32_t adapter, Format adapterFormat, std::uint32_t usage, ResourceType type,
                             Format checkFormat) const override;
    Result CheckDepthStencilMatch(std::uint32_t adapter, Format adapterFormat, Format renderTargetFormat,
                                  Format depthStencilFormat) const override;
    Result GetDeviceCaps(std::uint32_t adapter, Caps& out) const override;
    Result CreateDevice(std::uint32_t adapter, std::uint32_t behaviourFlags, const PresentParameters& params,
                        std::unique_ptr<IDspDevice>& out) override;

    // The capabilities every GL device of this layer reports (shader model 3, 8 stages, 16 samplers).
    static Caps DeviceCaps();

private:
    IDspContextProvider& m_Context;
    bool m_Valid = false;
    AdapterIdentifier m_Identifier;
    std::vector<DisplayMode> m_Modes;
};

}  // namespace gpu
