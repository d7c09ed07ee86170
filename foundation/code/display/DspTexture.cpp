/*
 * Ties the lifetime of a texture object to one reference in the texture service. The constructors
 * load or create through the service and hand the result to Adopt, which keeps the handle and its
 * description; the destructor gives the reference back. The other operations look the service up
 * on each call and forward the handle, so without a service they do nothing or return false.
 */
#include "DspTexture.h"

#include "BaseStream.h"
#include "DspBaseTextures.h"
#include "FsFileOutput.h"

CDspTexture::CDspTexture(const std::string& fileName, std::uint32_t flags, float sizeBias) : m_Flags(flags) {
    if (CDspBaseTextures* textures = DspGetTextures()) Adopt(textures->Load(fileName, flags, sizeBias));
}

CDspTexture::CDspTexture(CBaseStreamInputSeekable& in, std::uint32_t flags, float sizeBias) : m_Flags(flags) {
    LoadFromStream(in, sizeBias);
}

CDspTexture::CDspTexture(std::uint32_t kind, std::uint32_t format, std::uint32_t flags, std::uint32_t width,
                         std::uint32_t height, std::uint32_t) : m_Flags(flags) {
    CreateEmpty(kind, format, width, height);
}

CDspDynamicTexture::CDspDynamicTexture(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool dynamic,
                                       bool systemMemory, std::uint32_t kind, bool mipMaps)
    : CDspTexture((dynamic ? 9u : 0u) | (systemMemory ? 4u : 0u) | (mipMaps ? 0x40u : 0u)) {
    // Has to follow the base constructor, because CreateEmpty passes on the m_Flags stored there.
    // Dynamic with mip maps, for example, requests 9 + 0x40 = 0x49.
    CreateEmpty(kind, format, width, height);
}

CDspTexture::~CDspTexture() {
    // The service is looked up again because it may be gone by now, and then there is nothing to
    // release to.
    if (m_Handle != -1)
        if (CDspBaseTextures* textures = DspGetTextures()) textures->Release(m_Handle);
    m_Handle = -1;
}

// Overwrites m_Handle without releasing an earlier one, so call it only while the object holds no
// reference.
void CDspTexture::Adopt(std::int32_t handle) {
    m_Handle = handle;
    // A handle other than -1 comes from a live service, hence no null check here.
    if (handle != -1) DspGetTextures()->GetInfo(handle, m_Info);
}

void CDspTexture::LoadFromStream(CBaseStreamInputSeekable& in, float sizeBias) {
    std::uint32_t byteCount = 0;
    in >> byteCount;
    // A count beyond the data is a broken stream, not a texture.
    BaseRequireBytes(in, byteCount);
    // Remembered so that the bytes the loader really took can be measured afterwards.
    const std::uint32_t start = in.Tell();
    if (CDspBaseTextures* textures = DspGetTextures()) Adopt(textures->LoadFromStream(in, byteCount, m_Flags, sizeBias));
    // The image is consumed whole whatever the loader read of it (read, not sought: streams refuse their end).
    const std::uint32_t consumed = in.Tell() - start;
    std::uint8_t buffer[4096];
    // With byteCount 10000 and 1000 bytes taken by the loader, 9000 remain and are read as 4096,
    // 4096 and 808. The comparison keeps the unsigned subtraction from wrapping if the loader read
    // past the count. Without a service the whole image is skipped here, which leaves the stream
    // at the data that follows.
    for (std::uint32_t left = consumed < byteCount ? byteCount - consumed : 0; left > 0;) {
        const std::uint32_t n = left < sizeof buffer ? left : static_cast<std::uint32_t>(sizeof buffer);
        in.Read(buffer, n);
        left -= n;
    }
}

void CDspTexture::CreateEmpty(std::uint32_t kind, std::uint32_t format, std::uint32_t width, std::uint32_t height) {
    if (CDspBaseTextures* textures = DspGetTextures()) Adopt(textures->Create(format, width, height, m_Flags, kind));
}

bool CDspTexture::Lock(SDspTextureLock& out, std::uint32_t mode) {
    CDspBaseTextures* textures = DspGetTextures();
    return textures && textures->Lock(m_Handle, out, mode);
}

// Takes no handle: it ends the service's single current lock, so call it only after a successful
// Lock.
void CDspTexture::Unlock() {
    if (CDspBaseTextures* textures = DspGetTextures()) textures->Unlock();
}

void CDspTexture::SetSamplerState(std::uint32_t id, std::uint32_t value) {
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SetSamplerState(m_Handle, id, value);
}

void CDspTexture::UseOwnSampling(std::uint32_t filter, std::uint32_t address) {
    CDspBaseTextures* textures = DspGetTextures();
    if (!textures) return;
    // This switch makes the two values stored below take effect in place of the stage's.
    textures->SetOwnSamplerStates(m_Handle, true);
    textures->SetSamplerState(m_Handle, CDspBaseTextures::SAMPLER_FILTER, filter);
    textures->SetSamplerState(m_Handle, CDspBaseTextures::SAMPLER_ADDRESS, address);
}

bool CDspTexture::CopyTo(CDspTexture& dest, std::int32_t x, std::int32_t y, std::uint32_t mipLevel) {
    CDspBaseTextures* textures = DspGetTextures();
    return textures && textures->Copy(m_Handle, dest.m_Handle, x, y, mipLevel);
}

void CDspTexture::SaveToStream(CBaseStreamOutput& out, std::uint32_t fileFormat, bool sizePrefix) {
    if (CDspBaseTextures* textures = DspGetTextures()) textures->SaveToStream(m_Handle, fileFormat, out, sizePrefix);
}

void CDspTexture::SaveToFile(const std::string& path, std::uint32_t fileFormat, bool sizePrefix) {
    CFsFileOutput out(path);
    // Goes through the stream version, so a file gets the same bytes as any other output, prefix
    // included.
    SaveToStream(out, fileFormat, sizePrefix);
}
