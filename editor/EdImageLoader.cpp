/*
 * Finds an image file by name, with or without its ending, and turns it into RGB pixels whose
 * sides are powers of two. Load tries the candidate names in order, reads each existing file whole
 * and decodes it in memory. Failures are not reported: when no candidate works the caller gets a
 * plain grey image, so the result is never null.
 */
#include "EdImageLoader.h"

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
        return bytes.empty() || input.Read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<CEdImage> Decode(const std::vector<uint8_t>& bytes) {
    gpu::ImageInfo info;
    if (gpu::Failed(gpu::GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), info))) return nullptr;
    // Sides are rounded up and the decoder scales the picture to them: 300 x 200 becomes 512 x
    // 256.
    const uint32_t width = std::bit_ceil(info.width), height = std::bit_ceil(info.height);
    std::vector<uint8_t> rgba;
    if (gpu::Failed(gpu::DecodeImageFromFileInMemory(bytes.data(), bytes.size(), width, height,
                                                     gpu::ImageFilter::Linear, rgba)))
        return nullptr;
    auto image = std::make_unique<CEdImage>(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The decoded pixels have four bytes and the image three, so the fourth is dropped.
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
    // Clearing alone keeps the capacity, hence the shrink request. Width and height stay as they
    // were, but there are no pixels behind them any more.
    m_Data.clear();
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
    // The empty ending comes first, so a path that already names its file is taken as it stands.
    static const char* const kEndings[] = {"", ".tga", ".dds", ".bmp", ".jpg", ".png"};
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    std::vector<uint8_t> bytes;
    for (const char* ending : kEndings) {
        const std::string name = path + ending;
        // A file that cannot be read or decoded does not end the search; the next ending gets its
        // turn.
        if (!files.FileExists(name) || !ReadWhole(name, bytes)) continue;
        if (std::unique_ptr<CEdImage> image = Decode(bytes)) return image;
    }
    return std::make_unique<CEdImage>(kMissingSide, kMissingSide, kMissingGrey, kMissingGrey, kMissingGrey);
}
