#include "MtlLava.h"

#include "DspBaseTextures.h"
#include "DspTexture.h"
#include "DspTextureInfo.h"

CMtlLavaHandler::CMtlLavaHandler()
    : TDspMaterialHandlerSingleton("MtlLava"),
      // Dynamic, so in the default pool: lost with the device and filled again after a reset.
      noiseVolume(std::make_unique<CDspDynamicTexture>(kNoiseSize, kNoiseSize, 1u, true, false, DSP_TEXKIND_VOLUME,
                                                       false)) {
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetOwnSamplerStates(noiseVolume->GetHandle(), true);
    noiseVolume->SetSamplerState(CDspBaseTextures::SAMPLER_FILTER, CDspBaseTextures::kFilterLinear);
    noiseVolume->SetSamplerState(CDspBaseTextures::SAMPLER_ADDRESS, CDspBaseTextures::kAddressWrap);
    FillNoiseVolume();
}

CMtlLavaHandler::~CMtlLavaHandler() = default;

void CMtlLavaHandler::OnDeviceRestored() {
    FillNoiseVolume();
}

CDspDynamicTexture* CMtlLavaHandler::GetNoiseTexture() {
    return GetInstance().noiseVolume.get();
}

void CMtlLavaHandler::FillNoiseVolume() {
    if (tsNoise.GetHandle() < 0 && !tsNoise.CreateShader()) return;
    tsNoise.Fill(noiseVolume->GetHandle());
}
