#include "LogMinimap.h"

#include <algorithm>
#include <climits>

#include <stb_image_write.h>

#include "DspStbImage.h"

namespace {
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}
}  // namespace

CLogMinimap::CLogMinimap(uint32_t width, uint32_t height)
    : m_Width(width), m_Height(height), m_Texels(size_t(width) * height, 0u) {}

std::string CLogMinimap::EncodeTga() const {
    if (m_Texels.empty() || m_Width > uint32_t(INT_MAX) || m_Height > uint32_t(INT_MAX)) return {};
    std::vector<uint8_t> rgba(m_Texels.size() * 4);
    for (size_t i = 0; i < m_Texels.size(); ++i) {
        const uint32_t texel = m_Texels[i];
        rgba[i * 4 + 0] = uint8_t(texel >> 16);
        rgba[i * 4 + 1] = uint8_t(texel >> 8);
        rgba[i * 4 + 2] = uint8_t(texel);
        rgba[i * 4 + 3] = uint8_t(texel >> 24);
    }
    std::string file;
    // The library's switch is global; the saved minimap is always uncompressed.
    stbi_write_tga_with_rle = 0;
    if (!stbi_write_tga_to_func(&AppendBytes, &file, int(m_Width), int(m_Height), 4, rgba.data())) return {};
    return file;
}

bool CLogMinimap::DecodeImage(const uint8_t* data, uint32_t size, uint32_t maxWidth, uint32_t maxHeight) {
    gpu::ImageLimits limits;
    limits.maxWidth = std::min(maxWidth, kMaxSide);
    limits.maxHeight = std::min(maxHeight, kMaxSide);
    gpu::StbImageHeader header;
    // Converted from the decoder's own pixels into the texels: no copy of them, and the texels are not
    // cleared first (a minimap of the world's size reuses the blank one's storage as it is).
    return gpu::DecodeStbImageRgba8(data, size, limits, header, [&](const uint8_t* rgba) {
        m_Width = header.width;
        m_Height = header.height;
        m_Texels.resize(size_t(m_Width) * m_Height);
        for (size_t i = 0; i < m_Texels.size(); ++i) {
            const uint8_t* p = rgba + i * 4;
            m_Texels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
        }
    });
}
