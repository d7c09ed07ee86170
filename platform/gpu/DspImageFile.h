#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DspGpuTypes.h"

// The utility library's image operations over the device interface: textures, cube and volume textures created
// from image files in memory, image information, surfaces loaded from files and from other surfaces, and
// surfaces saved as image files. Readers: DDS (our own parser: every device format DDS can name, mip chains,
// cubes, volumes), JPG, TGA, BMP, PNG, HDR and binary PNM through stb_image, bounded (DspStbImage.h: at most
// 16,384 per side and 2^26 texels, and no more than the file's bytes can code). Writers: BMP, JPG, TGA
// (uncompressed), PNG and HDR through stb_image_write; DDS, PPM, PFM and DIB of our own. Block-compressed data
// are decoded and encoded with libsquish. Everything runs on the caller's thread; nothing is kept between calls.
namespace gpu {

class IDspDevice;
class IDspSurface;
class IDspTexture;

struct ImageInfo {
    std::uint32_t width = 0, height = 0, depth = 1, mipLevels = 1;
    Format format = Format::Unknown;
    ResourceType resourceType = ResourceType::Texture;  // Texture, CubeTexture or VolumeTexture
    ImageFileFormat imageFileFormat = ImageFileFormat::Bmp;
};

enum class ImageFilter : std::uint32_t { None, Point, Linear };

// What a texture made from a file should be. Zero sizes take the file's; mipLevels 0 makes a full chain;
// Format::Unknown takes the file's format (24-bit colour becomes X8R8G8B8).
struct ImageLoadRequest {
    std::uint32_t width = 0, height = 0, depth = 0;
    std::uint32_t mipLevels = 0;
    std::uint32_t usage = 0;
    Format format = Format::Unknown;
    Pool pool = Pool::Managed;
    ImageFilter filter = ImageFilter::Linear;     // for resizing the top level
    ImageFilter mipFilter = ImageFilter::Linear;  // for levels the file does not hold
};

// kErrFail for data that no reader accepts (the reason is not kept).
Result GetImageInfoFromFileInMemory(const void* data, std::size_t size, ImageInfo& out);

// The file's first image (the first face or slice of a cube or volume) as 8-bit RGBA, rows top first, 4 bytes a
// pixel, at width × height (zero takes the file's size), stretched with the filter when the sizes differ. The same
// decoders as the texture calls, without a device. kErrFail for data no reader accepts.
Result DecodeImageFromFileInMemory(const void* data, std::size_t size, std::uint32_t width, std::uint32_t height,
                                   ImageFilter filter, std::vector<std::uint8_t>& rgba, ImageInfo* info = nullptr);

// The top-left min(cornerWidth, w) × min(cornerHeight, h) texels of what DecodeImageFromFileInMemory gives at
// w × h (the same sizes and filter), as 8-bit RGBA, rows top first. Where no stretch is needed,
// block-compressed DDS decodes only the blocks under the corner and plain PNG (8-bit RGB or RGBA) inflates
// only the rows above its bottom; other files are decoded whole and cut. kErrFail for data no reader accepts.
Result DecodeImageCornerFromFileInMemory(const void* data, std::size_t size, std::uint32_t width,
                                         std::uint32_t height, ImageFilter filter, std::uint32_t cornerWidth,
                                         std::uint32_t cornerHeight, std::vector<std::uint8_t>& rgba);

// Levels the file holds at the created size are taken from it (converted when the formats differ); the others are
// made from the level above with the mip filter. A 2D request on a cube or volume file takes its first image.
Result CreateTextureFromFileInMemoryEx(IDspDevice& device, const void* data, std::size_t size,
                                       const ImageLoadRequest& request, std::shared_ptr<IDspTexture>& out,
                                       ImageInfo* info = nullptr);
// A cube from a cube file; a two-dimensional file fills every face.
Result CreateCubeTextureFromFileInMemoryEx(IDspDevice& device, const void* data, std::size_t size,
                                           const ImageLoadRequest& request, std::shared_ptr<IDspTexture>& out,
                                           ImageInfo* info = nullptr);
// A volume from a volume file; a two-dimensional file makes a volume of depth 1.
Result CreateVolumeTextureFromFileInMemoryEx(IDspDevice& device, const void* data, std::size_t size,
                                             const ImageLoadRequest& request, std::shared_ptr<IDspTexture>& out,
                                             ImageInfo* info = nullptr);

// The file's first image (or its `sourceRect`) into the destination rectangle (whole surface when null), scaled
// with the filter when the sizes differ and converted to the surface's format.
Result LoadSurfaceFromFileInMemory(const std::shared_ptr<IDspSurface>& dest, const Rect* destRect, const void* data,
                                   std::size_t size, const Rect* sourceRect, ImageFilter filter,
                                   ImageInfo* info = nullptr);
// Copies between surfaces of any formats and sizes through locks (so not between two rectangles of one locked
// surface). Same format and size copy the bytes unchanged.
Result LoadSurfaceFromSurface(const std::shared_ptr<IDspSurface>& dest, const Rect* destRect,
                              const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect, ImageFilter filter);

// The surface (or its rectangle) as an image file. DDS keeps the surface's format; the 8-bit writers get its
// colours clamped to 0..1 (with alpha where the format has alpha for PNG and TGA); HDR and PFM get floats.
// Every writer but DDS decodes the whole surface, so a surface above the decoders' texel budget (2^26) gives
// kErrFail there.
Result SaveSurfaceToFileInMemory(std::vector<std::uint8_t>& out, ImageFileFormat format,
                                 const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect);

}  // namespace gpu
