#pragma once

#include <cstdint>
#include <memory>

#include "DspGpuTypes.h"

namespace gpu {

class IDspDevice;

// The adapter side of the device layer (IDirect3D9's part): adapters, their display modes, format checks and
// device creation. One per display.
class IDspSystem {
public:
    virtual ~IDspSystem() = default;
    virtual std::uint32_t GetAdapterCount() const = 0;
    // Fails with kErrInvalidCall for an adapter out of range.
    virtual Result GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, AdapterIdentifier& out) const = 0;
    virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter, Format format) const = 0;
    virtual Result EnumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                                    DisplayMode& out) const = 0;
    // kOk when a resource of the type, usage and format can be used with the adapter's display format,
    // kErrNotAvailable when not.
    virtual Result CheckDeviceFormat(std::uint32_t adapter, Format adapterFormat, std::uint32_t usage,
                                     ResourceType type, Format checkFormat) const = 0;
    virtual Result CheckDepthStencilMatch(std::uint32_t adapter, Format adapterFormat, Format renderTargetFormat,
                                          Format depthStencilFormat) const = 0;
    virtual Result GetDeviceCaps(std::uint32_t adapter, Caps& out) const = 0;
    // Creates the device presenting to params.deviceWindow. Only one device per system exists at a time.
    virtual Result CreateDevice(std::uint32_t adapter, std::uint32_t behaviourFlags, const PresentParameters& params,
                                std::unique_ptr<IDspDevice>& out) = 0;
};

}  // namespace gpu
