#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A picture as plain bytes: width × height pixels, rows top first, three bytes (red, green, blue) a pixel.
class CEdImage {
public:
    // A width × height picture of one colour.
    CEdImage(uint32_t width, uint32_t height, uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0);

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // The pixel's three bytes. Precondition: x < width, y < height, and the data not released.
    const uint8_t* GetPixel(uint32_t x, uint32_t y) const { return m_Data.data() + (size_t(y) * m_Width + x) * 3; }
    uint8_t* GetPixel(uint32_t x, uint32_t y) { return m_Data.data() + (size_t(y) * m_Width + x) * 3; }
    // Frees the pixel bytes early (the sizes stay); GetPixel may not be called afterwards.
    void ReleaseData();

private:
    uint32_t m_Width;
    uint32_t m_Height;
    std::vector<uint8_t> m_Data;
};

// Reads pictures through the file system (pak archives count) and the platform's image decoders: DDS, TGA,
// BMP, JPG, PNG. Pictures come at their size raised to the next power of two in each direction, stretched
// with a linear filter, as the game's textures would be. The loaders share the decoder's state by a
// process-wide count (the first live loader takes it, the last gives it back); GUI thread only.
class CEdImageLoader {
public:
    CEdImageLoader();
    ~CEdImageLoader();
    CEdImageLoader(const CEdImageLoader&) = delete;
    CEdImageLoader& operator=(const CEdImageLoader&) = delete;

    // Tries `path`, then path + ".tga", ".dds", ".bmp", ".jpg", ".png"; the first that exists and decodes
    // wins. Nothing decodes: a 10 × 10 mid-grey picture. Never null; nothing is thrown for missing or broken
    // files.
    std::unique_ptr<CEdImage> Load(const std::string& path);
    // Load's picture cut to its top-left min(maxWidth, width) × min(maxHeight, height) pixels (a zero takes
    // no limit), decoding no more of the file than that needs where the format allows (previews). Never null;
    // nothing is thrown.
    std::unique_ptr<CEdImage> LoadCorner(const std::string& path, uint32_t maxWidth, uint32_t maxHeight);

    // The number of live loaders.
    static int GetReferenceCount();

    // Side of the stand-in picture and its grey.
    static constexpr uint32_t kMissingSide = 10;
    static constexpr uint8_t kMissingGrey = 128;
};
