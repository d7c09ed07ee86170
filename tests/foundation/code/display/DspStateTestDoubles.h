/*
 * Stands in for the texture service during a test: lookups by handle go to two maps that the test
 * fills. Building the object installs it and keeps the former services; destroying it puts them
 * back, so several such objects must end in reverse order.
 */
#pragma once

#include <map>
#include <memory>

#include "DspDevice.h"
#include "DspDisplayServices.h"

// A texture service of handles the test fills in: bindings for the render-state apply, render-target textures
// for views. Installed (alone; the other services stay the defaults) for the object's scope.
class CTestTextureService : public IDspTextureService {
public:
    std::map<std::int32_t, SDspTextureBinding> bindings;
    std::map<std::int32_t, std::shared_ptr<gpu::IDspTexture>> targets;
    // Set by the test, cleared through ClearSamplerStatesChanged().
    bool changed = false;

    CTestTextureService() {
        CDspDisplayServices s;
        // Registers a raw pointer to this object, so it has to stay at its address while
        // installed.
        s.textureService = this;
        m_Previous = SetDspDisplayServices(s);
    }
    ~CTestTextureService() override { SetDspDisplayServices(m_Previous); }

    void Create(gpu::IDspDevice&, std::int32_t) override {}
    void Destroy() override {}
    void OnDeviceLost() override {}
    void OnDeviceReset() override {}
    std::shared_ptr<gpu::IDspSurface> GetSurfaceLevel0(std::int32_t handle) override {
        return GetSurface(handle, 0, 0);
    }
    std::shared_ptr<gpu::IDspSurface> GetSurface(std::int32_t handle, std::uint32_t level,
                                                 std::uint32_t face) override {
        const auto found = targets.find(handle);
        if (found == targets.end()) return nullptr;
        // face matters for cube maps alone; other kinds ignore it.
        if (found->second->GetKind() == gpu::TextureKind::Cube)
            return found->second->GetCubeMapSurface(static_cast<gpu::CubeFace>(face), level);
        return found->second->GetSurfaceLevel(level);
    }
    bool GetBinding(std::int32_t handle, SDspTextureBinding& out) override {
        const auto found = bindings.find(handle);
        // An unknown handle leaves out untouched.
        if (found == bindings.end()) return false;
        out = found->second;
        return true;
    }
    bool GetSamplerStatesChanged() const override { return changed; }
    void ClearSamplerStatesChanged() override { changed = false; }

private:
    CDspDisplayServices m_Previous;
};
