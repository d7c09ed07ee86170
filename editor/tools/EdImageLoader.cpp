/*
 * Turns a picture file into a CEdImage of three bytes a pixel. Load is LoadCorner without limits;
 * LoadCorner goes through the candidate names, takes the file's bytes with ReadWhole and hands
 * them to Decode, which scales the picture and drops the fourth byte of each pixel. A candidate
 * that fails at either step gives way to the next, and a grey picture stands in when none is left.
 */
#include "EdImageLoader.h"

#include <algorithm>
#include <bit>
#include <exception>

#include "DspImageFile.h"
#include "FsFileInput.h"
#include "FsFileSystem.h"

namespace {

int s_ReferenceCount = 0;

// The whole file, or nothing when it cannot be read.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    try {
        CFsFileInput input(path);
        bytes.resize(input.GetSize());
        // A short read counts as a failure, so Decode never sees a partly filled buffer; an empty
        // file passes without a Read.
        return bytes.empty() || input.Read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    } catch (const std::exception&) {
        return false;
    }
}

// The picture at its power-of-two size, or only its top-left corner of at most cornerWidth × cornerHeight.
std::unique_ptr<CEdImage> Decode(const std::vector<uint8_t>& bytes, uint32_t cornerWidth = 0,
                                 uint32_t cornerHeight = 0) {
    gpu::ImageInfo info;
    if (gpu::Failed(gpu::GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), info))) return nullptr;
    // 300 × 200 becomes 512 × 256; a side that is already a power of two stays as it is.
    uint32_t width = std::bit_ceil(info.width), height = std::bit_ceil(info.height);
    std::vector<uint8_t> rgba;
    if (cornerWidth == 0) {
        if (gpu::Failed(gpu::DecodeImageFromFileInMemory(bytes.data(), bytes.size(), width, height,
                                                         gpu::ImageFilter::Linear, rgba)))
            return nullptr;
    } else {
        if (gpu::Failed(gpu::DecodeImageCornerFromFileInMemory(bytes.data(), bytes.size(), width, height,
                                                               gpu::ImageFilter::Linear, cornerWidth,
                                                               cornerHeight, rgba)))
            return nullptr;
        // The copy loop below takes the clipped width as the row length, so both sizes must match
        // what the corner decoder returned.
        width = std::min(width, cornerWidth);
        height = std::min(height, cornerHeight);
    }
    auto image = std::make_unique<CEdImage>(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* from = rgba.data() + (size_t(y) * width + x) * 4;
            uint8_t* to = image->GetPixel(x, y);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    return image;
}

}  // namespace

CEdImage::CEdImage(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue)
    : m_Width(width), m_Height(height) {
    m_Data.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < m_Data.size(); i += 3) {
        m_Data[i] = red;
        m_Data[i + 1] = green;
        m_Data[i + 2] = blue;
    }
}

void CEdImage::ReleaseData() {
    m_Data.clear();
    // clear alone keeps the allocation; this asks for the memory back.
    m_Data.shrink_to_fit();
}

CEdImageLoader::CEdImageLoader() {
    ++s_ReferenceCount;
}

CEdImageLoader::~CEdImageLoader() {
    if (s_ReferenceCount > 0) --s_ReferenceCount;
}

int CEdImageLoader::GetReferenceCount() {
    return s_ReferenceCount;
}

std::unique_ptr<CEdImage> CEdImageLoader::Load(const std::string& path) {
    return LoadCorner(path, 0, 0);
}

std::unique_ptr<CEdImage> CEdImageLoader::LoadCorner(const std::string& path, uint32_t maxWidth,
                                                     uint32_t maxHeight) {
    static const char* const kEndings[] = {"", ".tga", ".dds", ".bmp", ".jpg", ".png"};
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    std::vector<uint8_t> bytes;
    for (const char* ending : kEndings) {
        const std::string name = path + ending;
        // An existing but unreadable or broken file does not end the search: with a damaged
        // rock.tga, rock.dds is still tried.
        if (!files.FileExists(name) || !ReadWhole(name, bytes)) continue;
        if (std::unique_ptr<CEdImage> image = Decode(bytes, maxWidth, maxHeight)) return image;
    }
    const uint32_t w = maxWidth ? std::min(kMissingSide, maxWidth) : kMissingSide;
    const uint32_t h = maxHeight ? std::min(kMissingSide, maxHeight) : kMissingSide;
    return std::make_unique<CEdImage>(w, h, kMissingGrey, kMissingGrey, kMissingGrey);
}
