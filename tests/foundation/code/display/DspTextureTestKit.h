#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DspBaseTexturesDX9.h"
#include "DspDevice.h"
#include "DspDeviceRecorder.h"

// Shared by the texture tests: a texture service over a recording device, and pattern bytes.
class CTestTextureService {
public:
    CTestTextureService() : device(gpu::Caps{}, gpu::PresentParameters{}) { CDspBaseTexturesDX9::Create(device, 3000); }
    ~CTestTextureService() { CDspBaseTexturesDX9::Destroy(); }
    CDspBaseTexturesDX9& operator*() const { return *CDspBaseTexturesDX9::GetInstance(); }
    CDspBaseTexturesDX9* operator->() const { return CDspBaseTexturesDX9::GetInstance(); }

    gpu::CDspDeviceRecorder device;
};

// Deterministic bytes that differ from level to level.
inline std::string TestPattern(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

// The bytes of one (face, level) image of a device texture, rows packed.
inline std::string TestReadImage(const std::shared_ptr<gpu::IDspSurface>& surface, std::uint32_t rowBytes,
                                 std::uint32_t rows) {
    std::string out;
    gpu::LockedRect locked;
    if (!surface || gpu::Failed(surface->LockRect(locked, nullptr, gpu::kLockReadOnly))) return out;
    for (std::uint32_t y = 0; y < rows; ++y)
        out.append(static_cast<const char*>(locked.bits) + static_cast<std::size_t>(y) * locked.pitch, rowBytes);
    surface->UnlockRect();
    return out;
}
