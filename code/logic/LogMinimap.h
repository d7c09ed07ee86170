#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The minimap picture of a map: width × height texels of A8R8G8B8 (0xAARRGGBB), rows top first, as the
// map information keeps it. Saved as an uncompressed 32-bit TGA file; held and coded without the display,
// which need not exist when a map is saved. A value type.
class CLogMinimap {
public:
    CLogMinimap() = default;
    // All texels 0.
    CLogMinimap(uint32_t width, uint32_t height);

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // Preconditions: x < width, y < height.
    uint32_t GetTexel(uint32_t x, uint32_t y) const { return m_Texels[size_t(y) * m_Width + x]; }
    void SetTexel(uint32_t x, uint32_t y, uint32_t argb) { m_Texels[size_t(y) * m_Width + x] = argb; }
    const std::vector<uint32_t>& GetTexels() const { return m_Texels; }

    // An uncompressed true-colour TGA with alpha (32 bits per pixel). Empty for an empty picture.
    std::string EncodeTga() const;
    // The largest side a stored minimap may have, whatever the world's size.
    static constexpr uint32_t kMaxSide = 4096;

    // Any image the decoder reads (TGA among them), converted to A8R8G8B8; false (picture unchanged) when it
    // cannot be decoded or is wider or higher than the limits (each capped at kMaxSide).
    bool DecodeImage(const uint8_t* data, uint32_t size, uint32_t maxWidth, uint32_t maxHeight);

    bool operator==(const CLogMinimap&) const = default;

private:
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    std::vector<uint32_t> m_Texels;
};
