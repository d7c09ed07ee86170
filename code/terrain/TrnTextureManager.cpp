/*
 * Loads the terrain's layer and detail textures, gives them their sampler states and derives a
 * mean colour for each layer. Loading replaces the texture in the id's map entry, then sets states
 * on its handle if the texture service exists. Layers go on to ComputeMeanColor, which reads the
 * texels from a copy in system memory. Anisotropy is taken from the option words at the time of
 * the call, so a changed option reaches loaded layers only through ApplySamplerState.
 */
#include "TrnTextureManager.h"

#include <cmath>
#include <cstring>

#include "DspBaseTextures.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "TrnDisplayOptions.h"

namespace {

constexpr std::uint32_t kLockRead = DSP_LOCK_DEFAULT | DSP_LOCK_READ;

}  // namespace

CTrnTextureManager::CTrnTextureManager(const STrnDisplayOptions* options) : m_Options(options) {}

CTrnTextureManager::~CTrnTextureManager() = default;

std::uint32_t CTrnTextureManager::Anisotropy() const {
    return m_Options ? m_Options->words[STrnDisplayOptions::kAnisotropy] : 0u;
}

void CTrnTextureManager::LoadLayerTexture(std::uint32_t id, const std::string& name) {
    SLayerEntry& entry = m_Layers[id];
    // The old texture is released before its successor is created, so the two never exist
    // together.
    entry.texture.reset();
    entry.texture = std::make_unique<CDspStdTexture>(name, 1.0f, static_cast<std::uint32_t>(DSP_USAGE_SRGB));
    if (CDspBaseTextures* service = DspGetTextures()) {
        const std::int32_t handle = entry.texture->GetHandle();
        service->SetOwnSamplerStates(handle, true);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, 0x501);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_MAXANISOTROPY, Anisotropy());
    }
    // On failure the colour stays as it was: magenta for a new id, the earlier texture's colour
    // after a reload.
    ComputeMeanColor(*entry.texture, entry.color);
}

void CTrnTextureManager::LoadDetailTexture(std::uint32_t id, const std::string& name) {
    SDetailEntry& entry = m_Details[id];
    entry.texture.reset();
    entry.texture = std::make_unique<CDspStdTexture>(name, 0.0f, 0u);
    if (CDspBaseTextures* service = DspGetTextures()) {
        const std::int32_t handle = entry.texture->GetHandle();
        service->SetOwnSamplerStates(handle, true);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_FILTER, 0x603);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_MIPFILTER, 0x601);
        service->SetSamplerState(handle, CDspBaseTextures::SAMPLER_ADDRESS, 0x502);
    }
    std::fill(std::begin(entry.words), std::end(entry.words), 0.0f);
}

CDspTexture* CTrnTextureManager::GetLayerTexture(std::uint32_t id) { return m_Layers[id].texture.get(); }

CDspTexture* CTrnTextureManager::GetDetailTexture(std::uint32_t id) { return m_Details[id].texture.get(); }

// The pointer stays valid while other ids are added, since map entries do not move; a reload
// changes the colour behind it.
const float* CTrnTextureManager::GetLayerColor(std::uint32_t id) { return m_Layers[id].color; }

void CTrnTextureManager::ApplySamplerState() {
    CDspBaseTextures* service = DspGetTextures();
    if (!service) return;
    // Asking for an unknown id leaves an entry without a texture, hence the null test.
    for (const auto& [id, entry] : m_Layers)
        if (entry.texture)
            service->SetSamplerState(entry.texture->GetHandle(), CDspBaseTextures::SAMPLER_MAXANISOTROPY, Anisotropy());
}

bool CTrnTextureManager::ComputeMeanColor(CDspTexture& texture, float out[3]) {
    const std::uint32_t width = texture.GetInfo().width, height = texture.GetInfo().height;
    if (texture.GetHandle() < 0 || width == 0 || height == 0) return false;
    // A copy in a known 32-bit layout: the layer may be compressed or in another format.
    CDspStdSysMemTexture copy(width, height, DSP_FMT_A8R8G8B8);
    if (copy.GetHandle() < 0 || !texture.CopyTo(copy, 0, 0, 0)) return false;
    SDspTextureLock lock;
    if (!copy.Lock(lock, kLockRead)) return false;
    if (lock.format != DSP_FMT_A8R8G8B8 || !lock.bits || lock.width < 1 || lock.height < 1) {
        copy.Unlock();
        return false;
    }
    double sum[3] = {};
    std::uint32_t n = 0;
    auto add = [&](std::uint32_t x, std::uint32_t y) {
        // Rows are stepped by the lock's pitch, in bytes, because it may exceed four times the
        // width.
        const auto* texel = static_cast<const std::uint8_t*>(lock.bits) + static_cast<std::size_t>(y) * lock.pitch + x * 4u;
        // Bytes B, G, R, A.
        for (int c = 0; c < 3; ++c) {
            // Squaring before averaging weights bright texels more: one byte of 0 and one of 255
            // give 0.707, not 0.5.
            const double v = texel[2 - c] / 255.0;
            sum[c] += v * v;
        }
        ++n;
    };
    // A height of 256 gives rows 0, 4 and so on up to 124, so a 256 by 256 texture contributes 32
    // * 32 = 1024 samples.
    for (std::uint32_t y = 0; 4 * y < height / 2; ++y)
        for (std::uint32_t x = 0; 4 * x < width / 2; ++x) add(4 * x, 4 * y);
    // Narrower or lower than 2 texels: the quarter holds no sample.
    if (n == 0) add(0, 0);
    copy.Unlock();
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(std::sqrt(sum[c] / n));
    return true;
}
