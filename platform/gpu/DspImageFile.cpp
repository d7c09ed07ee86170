/*
 * Turns picture files held in memory into textures, surface contents or plain RGBA bytes, and
 * surfaces back into picture files. Loading starts in DecodeFile, which recognises the type and
 * describes the contents as a DecodedFile; the loaders then copy its bytes where size and format
 * agree, or go through a FloatImage to convert, crop and resample. DDS images point into the
 * caller's buffer and the others into DecodedFile::owned, so both must live until the texels are
 * written. Saving runs the other way: lock the surface, decode it to floats and hand them to a
 * writer, with a direct copy for most DDS output.
 */
#include "DspImageFile.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "DspDdsFile.h"
#include "DspDevice.h"
#include "DspGlFormats.h"
#include "DspPngRows.h"
#include "DspStbImage.h"
#include "DspTexelConvert.h"

namespace gpu {

namespace {

// One image of a decoded file: texels in `format` with the given pitches.
struct SourceImage {
    std::uint32_t width = 0, height = 0, depth = 1;
    // Borrowed memory: the caller's file data, DecodedFile::owned or a copy of a locked surface,
    // depending on who built the image. It must outlive this struct.
    const std::uint8_t* bytes = nullptr;
    std::uint32_t pitch = 0, slicePitch = 0;
};

// A file's images (face · levels + level) in the storage format `stored`, which is the file's own for DDS and
// A8R8G8B8 or A32B32G32R32F for the decoded formats.
struct DecodedFile {
    ImageInfo info;
    // Stays null, with `images` empty, after an information-only decode of anything but DDS;
    // `info` is then the part to read.
    const FormatInfo* stored = nullptr;
    std::uint32_t faces = 1, levels = 1;
    std::vector<SourceImage> images;
    // Backs the single image of the decoded formats and stays empty for DDS. Resizing it after
    // SetSingleImage, or copying the whole struct, would leave `images` pointing at the wrong
    // buffer.
    std::vector<std::uint8_t> owned;

    // Looks for a level by its exact size and not by its number, and returns null if there is
    // none. That lets a smaller texture start further down the file's chain: a 128 × 128 texture
    // made from a 256 × 256 file with mip levels finds the file's level 1 for its own level 0.
    const SourceImage* Find(std::uint32_t face, std::uint32_t w, std::uint32_t h, std::uint32_t d) const {
        for (std::uint32_t l = 0; l < levels; ++l) {
            const SourceImage& s = images[face * levels + l];
            if (s.width == w && s.height == h && s.depth == d) return &s;
        }
        return nullptr;
    }
};

// The length test comes first, so data shorter than the magic is refused without being read.
// strlen measures the magic, which therefore cannot contain a zero byte.
bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// TGA has no signature at its start, so it is the answer when nothing else matches. Unrecognised
// data is thus also called TGA here, and is left to DecodeWithStb to accept or refuse. Grey "P5"
// and colour "P6" maps both count as Ppm.
ImageFileFormat DetectFileFormat(const std::uint8_t* d, std::size_t size) {
    if (StartsWith(d, size, "DDS ")) return ImageFileFormat::Dds;
    if (StartsWith(d, size, "\x89PNG")) return ImageFileFormat::Png;
    if (StartsWith(d, size, "\xFF\xD8")) return ImageFileFormat::Jpg;
    if (StartsWith(d, size, "BM")) return ImageFileFormat::Bmp;
    if (StartsWith(d, size, "#?")) return ImageFileFormat::Hdr;
    if (StartsWith(d, size, "PF") || StartsWith(d, size, "Pf")) return ImageFileFormat::Pfm;
    if (StartsWith(d, size, "P5") || StartsWith(d, size, "P6")) return ImageFileFormat::Ppm;
    return ImageFileFormat::Tga;
}

// Call this once file.owned has its final size, because the image keeps a pointer to that buffer.
// Rows are packed tightly: 100 texels of A8R8G8B8 give a pitch of 400. info.format is left alone,
// so it goes on naming the file's own format while `stored` names that of the decoded texels.
void SetSingleImage(DecodedFile& file, Format stored, std::uint32_t w, std::uint32_t h) {
    file.stored = FindFormatInfo(stored);
    file.faces = file.levels = 1;
    file.info.width = w;
    file.info.height = h;
    file.info.depth = 1;
    file.info.mipLevels = 1;
    file.info.resourceType = ResourceType::Texture;
    const std::uint32_t pitch = w * file.stored->bytesPerBlock;
    file.images.assign(1, SourceImage{w, h, 1, file.owned.data(), pitch, pitch * h});
}

// Portable float map: "PF" (colour) or "Pf" (grey), size, scale (negative: little-endian), rows bottom first.
Result DecodePfm(const std::uint8_t* data, std::size_t size, bool infoOnly, DecodedFile& file) {
    // sscanf needs a terminated string, which the file data does not promise to be. Copying at
    // most 256 bytes supplies the terminator and limits how far the header scan can run.
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256));
    char kind = 0;
    unsigned w = 0, h = 0;
    float scale = 0;
    int consumed = 0;
    // %n is not counted among the conversions, so a complete header yields 4 and leaves its length
    // in `consumed`. The pixel count is multiplied in 64 bits so that large sides cannot wrap past
    // the limit. A scale of zero or more, which stands for big-endian samples, is refused, because
    // the samples are copied below without swapping bytes.
    if (std::sscanf(text.c_str(), "P%c %u %u %f%n", &kind, &w, &h, &scale, &consumed) != 4 || consumed <= 0 ||
        (kind != 'F' && kind != 'f') || w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide ||
        static_cast<std::uint64_t>(w) * h > kMaxImagePixels || scale >= 0)
        return kErrFail;
    const std::size_t start = static_cast<std::size_t>(consumed) + 1;  // one white-space byte ends the header
    const std::uint32_t channels = kind == 'F' ? 3 : 1;
    const std::uint64_t need = static_cast<std::uint64_t>(w) * h * channels * 4;
    // Testing start > size first keeps the unsigned subtraction from wrapping. For the header
    // "PF\n2 2\n-1.0\n", `consumed` is 11 and the samples start at 12; a 2 × 2 colour map needs 2
    // * 2 * 3 * 4 = 48 bytes, so the file must have at least 60.
    if (start > size || size - start < need) return kErrFail;
    // Reports what the file holds. The decoded texels below are four floats wide in both cases,
    // even for a grey map reported as R32F.
    file.info.format = kind == 'F' ? Format::A32B32G32R32F : Format::R32F;
    if (infoOnly) {
        file.info.width = w;
        file.info.height = h;
        return kOk;
    }
    file.owned.resize(static_cast<std::size_t>(w) * h * 16);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            float rgb[3];
            // The file's last row is the picture's top one, hence h - 1 - y. In a 2 × 2 colour
            // map, texel x = 1 of the top row is found ((2 - 1 - 0) * 2 + 1) * 3 * 4 = 36 bytes
            // into the samples. They are read with memcpy because the header can end at an address
            // not aligned for floats; a grey map repeats its one sample in the three colours.
            const std::uint8_t* p = data + start + ((static_cast<std::size_t>(h - 1 - y) * w + x) * channels) * 4;
            for (std::uint32_t c = 0; c < 3; ++c) std::memcpy(&rgb[c], p + (channels == 3 ? c : 0) * 4, 4);
            const float texel[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
            std::memcpy(file.owned.data() + (static_cast<std::size_t>(y) * w + x) * 16, texel, 16);
        }
    SetSingleImage(file, Format::A32B32G32R32F, w, h);
    return kOk;
}

// Probes the header first, which settles the reported format and size and is enough for an
// information-only call. A full decode then expands the pixels to four channels, as floats for HDR
// files and as bytes otherwise, whatever number of components the file has.
Result DecodeWithStb(const std::uint8_t* data, std::size_t size, bool infoOnly, DecodedFile& file) {
    StbImageHeader header;
    if (!ProbeStbImage(data, size, ImageLimits{}, header)) return kErrFail;
    // The format chosen here goes into `info`, and DefaultFormat later derives the texture's
    // format from it. A grey PNG becomes L8, while a three-component picture is X8R8G8B8 if it is
    // a JPEG and R8G8B8 if not.
    if (header.hdr)
        file.info.format = Format::A32B32G32R32F;
    else if (header.components == 1)
        file.info.format = Format::L8;
    else if (header.components == 2)
        file.info.format = Format::A8L8;
    else if (header.components == 4)
        file.info.format = Format::A8R8G8B8;
    else
        file.info.format = file.info.imageFileFormat == ImageFileFormat::Jpg ? Format::X8R8G8B8 : Format::R8G8B8;
    if (infoOnly) {
        file.info.width = header.width;
        file.info.height = header.height;
        return kOk;
    }
    if (header.hdr) {
        std::vector<float> pixels;
        if (!DecodeStbImageRgbaF(data, size, ImageLimits{}, header, pixels)) return kErrFail;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
        file.owned.assign(bytes, bytes + pixels.size() * sizeof(float));
        SetSingleImage(file, Format::A32B32G32R32F, header.width, header.height);
        return kOk;
    }
    if (!DecodeStbImageRgba8(data, size, ImageLimits{}, header, file.owned)) return kErrFail;
    // The stored format A8R8G8B8 has blue in its first byte, whereas the decoder puts red there.
    for (std::size_t i = 0; i + 3 < file.owned.size(); i += 4) std::swap(file.owned[i], file.owned[i + 2]);  // RGBA → BGRA
    SetSingleImage(file, Format::A8R8G8B8, header.width, header.height);
    return kOk;
}

// The common entry for loading: refuses null or empty data, resets `file`, and sends the bytes to
// the decoder for their type. `infoOnly` changes nothing for DDS, where no pixels are decoded and
// the image list merely points into `data`; the caller's buffer must therefore stay alive as long
// as `file` is used.
Result DecodeFile(const void* data, std::size_t size, bool infoOnly, DecodedFile& file) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size == 0) return kErrFail;
    file = DecodedFile{};
    file.info.imageFileFormat = DetectFileFormat(bytes, size);
    if (file.info.imageFileFormat == ImageFileFormat::Pfm) return DecodePfm(bytes, size, infoOnly, file);
    if (file.info.imageFileFormat != ImageFileFormat::Dds) return DecodeWithStb(bytes, size, infoOnly, file);
    DdsLayout layout;
    if (Failed(ParseDdsFile(bytes, size, layout))) return kErrFail;
    // The file holds its texels, but converting them takes 16 bytes a texel: keep to the texel budget.
    if (static_cast<std::uint64_t>(layout.width) * layout.height * layout.depth > kMaxImagePixels) return kErrFail;
    file.info.width = layout.width;
    file.info.height = layout.height;
    file.info.depth = layout.depth;
    file.info.mipLevels = layout.levels;
    file.info.format = layout.format;
    file.info.resourceType = layout.type;
    file.stored = FindFormatInfo(layout.format);
    file.faces = layout.faces;
    file.levels = layout.levels;
    for (std::uint32_t face = 0; face < layout.faces; ++face)
        for (std::uint32_t level = 0; level < layout.levels; ++level) {
            SourceImage s;
            // Each level halves the sides, but none falls below 1: level 2 of an 8 × 2 picture is
            // 2 × 1, since 2 >> 2 would give 0.
            s.width = std::max(1u, layout.width >> level);
            s.height = std::max(1u, layout.height >> level);
            s.depth = std::max(1u, layout.depth >> level);
            // Offsets are ordered by face and then by level, the same order in which the images
            // are appended and Find looks them up. With 4 levels, face 1 level 2 is entry 6.
            s.bytes = bytes + layout.offsets[face * layout.levels + level];
            s.pitch = FormatRowPitch(*file.stored, s.width);
            s.slicePitch = static_cast<std::uint32_t>(FormatImageSize(*file.stored, s.width, s.height));
            file.images.push_back(s);
        }
    return kOk;
}

bool Decode(const FormatInfo& info, const SourceImage& s, FloatImage& out) {
    return DecodeImage(info, s.bytes, s.pitch, s.slicePitch, s.width, s.height, s.depth, out);
}

// Copies rows of equal-format data (block rows for compressed formats).
void CopyRows(const FormatInfo& info, const SourceImage& s, std::uint8_t* dest, std::uint32_t pitch,
              std::uint32_t slicePitch) {
    // Goes row by row because the two pitches can differ, and leaves padding at the end of
    // destination rows untouched. A 64 × 64 DXT1 image is 16 block rows of 128 bytes.
    const std::uint32_t rowBytes = FormatRowPitch(info, s.width), rows = FormatRowCount(info, s.height);
    for (std::uint32_t z = 0; z < s.depth; ++z)
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(dest + static_cast<std::size_t>(z) * slicePitch + static_cast<std::size_t>(y) * pitch,
                        s.bytes + static_cast<std::size_t>(z) * s.slicePitch + static_cast<std::size_t>(y) * s.pitch,
                        rowBytes);
}

// Chooses the texture format when the request leaves it Unknown. A format without an entry in the
// format table falls back to A8R8G8B8, which FillFromFile can convert to.
Format DefaultFormat(Format fileFormat) {
    if (fileFormat == Format::R8G8B8) return Format::X8R8G8B8;  // no 24-bit textures, as on the original hardware
    return FindFormatInfo(fileFormat) ? fileFormat : Format::A8R8G8B8;
}

// Locks (face, level) of a texture of any kind and hands the bits to `write`.
template <typename Write>
Result WithLockedLevel(IDspTexture& texture, std::uint32_t face, std::uint32_t level, Write write) {
    // Volumes are locked as a box and ignore `face`; the other kinds go through a surface and hand
    // `write` a slice pitch of 0, having one slice. On both routes the unlock comes before the
    // result of `write` is looked at, so a failed conversion does not leave the level locked. A
    // false from `write` becomes kErrFail.
    if (texture.GetKind() == TextureKind::Volume) {
        LockedBox box;
        const Result r = texture.LockBox(level, box, 0);
        if (Failed(r)) return r;
        const bool ok = write(static_cast<std::uint8_t*>(box.bits), static_cast<std::uint32_t>(box.rowPitch),
                              static_cast<std::uint32_t>(box.slicePitch));
        texture.UnlockBox(level);
        return ok ? kOk : kErrFail;
    }
    std::shared_ptr<IDspSurface> surface = texture.GetKind() == TextureKind::Cube
                                               ? texture.GetCubeMapSurface(static_cast<CubeFace>(face), level)
                                               : texture.GetSurfaceLevel(level);
    if (!surface) return kErrInvalidCall;
    LockedRect locked;
    const Result r = surface->LockRect(locked, nullptr, 0);
    if (Failed(r)) return r;
    const bool ok = write(static_cast<std::uint8_t*>(locked.bits), static_cast<std::uint32_t>(locked.pitch), 0u);
    surface->UnlockRect();
    return ok ? kOk : kErrFail;
}

Result FillFromFile(IDspTexture& texture, const FormatInfo& target, const DecodedFile& file,
                    const ImageLoadRequest& request) {
    // Each level is filled in one of three ways: copied, converted from a file level of the same
    // size, or resampled. Take a 256 × 256 DXT1 file with one level and a DXT1 texture with a full
    // chain: level 0 is copied, level 1 decodes that image and shrinks it to 128 × 128, and level
    // 2 is made from the floats of level 1.
    const std::uint32_t faces = texture.GetKind() == TextureKind::Cube ? 6u : 1u;
    for (std::uint32_t face = 0; face < faces; ++face) {
        // A file with fewer faces repeats its last one, so a flat picture loaded into a cube
        // appears on all six sides.
        const std::uint32_t sourceFace = std::min(face, file.faces - 1);
        // These carry the level above to the next one, either as floats in `previous` or, after a
        // plain copy, as an undecoded image in `previousSource`. The decoding is put off until a
        // smaller level needs it.
        FloatImage previous;
        bool havePrevious = false;
        const SourceImage* previousSource = nullptr;
        for (std::uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
            SurfaceDesc desc;
            texture.GetLevelDesc(level, desc);
            const std::uint32_t depth = texture.GetDepth(level);
            const SourceImage* match = file.Find(sourceFace, desc.width, desc.height, depth);
            Result r;
            // Equal size and format allow the bytes to be copied as they are, which spares
            // block-compressed texels a second, lossy compression.
            if (match && file.stored->format == target.format) {
                r = WithLockedLevel(texture, face, level, [&](std::uint8_t* bits, std::uint32_t pitch, std::uint32_t slice) {
                    CopyRows(target, *match, bits, pitch, slice);
                    return true;
                });
                // Clearing havePrevious matters when an earlier level was converted: its floats
                // are now out of date, and the next resampled level must start from this one.
                previousSource = match;
                havePrevious = false;
            } else {
                FloatImage image;
                if (match) {
                    if (!Decode(*file.stored, *match, image)) return kErrFail;
                } else if (level == 0) {
                    // No file level has the texture's top size, so the file's largest image is
                    // stretched or shrunk to it. This step obeys request.filter, whereas the
                    // smaller levels below use request.mipFilter.
                    FloatImage top;
                    if (!Decode(*file.stored, file.images[sourceFace * file.levels], top)) return kErrFail;
                    image = ResampleImage(top, desc.width, desc.height, depth, request.filter == ImageFilter::Linear);
                } else {
                    // Decodes the copied level above when it is first needed. Level 0 has left
                    // either floats or a source image behind, so a level always has something to
                    // start from.
                    if (!havePrevious && (!previousSource || !Decode(*file.stored, *previousSource, previous)))
                        return kErrFail;
                    image = ResampleImage(previous, desc.width, desc.height, depth,
                                          request.mipFilter == ImageFilter::Linear);
                }
                r = WithLockedLevel(texture, face, level, [&](std::uint8_t* bits, std::uint32_t pitch, std::uint32_t slice) {
                    return EncodeImage(target, image, bits, pitch, slice);
                });
                // Moved after the encoding, which still reads `image`. The next level is made from
                // these floats and not from the encoded texels, so rounding errors do not add up
                // down the chain.
                previous = std::move(image);
                havePrevious = true;
            }
            if (Failed(r)) return r;
        }
    }
    return kOk;
}

Result CreateFromFile(IDspDevice& device, const void* data, std::size_t size, const ImageLoadRequest& request,
                      TextureKind kind, std::shared_ptr<IDspTexture>& out, ImageInfo* info) {
    // `out` is cleared here and set again after the last level has been filled, so a caller sees
    // no half-filled texture. `info` is written as soon as the file is decoded, and so may be set
    // even when the creation fails afterwards.
    out.reset();
    DecodedFile file;
    if (Failed(DecodeFile(data, size, false, file))) return kErrFail;
    if (info) *info = file.info;
    const Format format = request.format != Format::Unknown ? request.format : DefaultFormat(file.info.format);
    const FormatInfo* target = FindFormatInfo(format);
    if (!target) return kErrInvalidCall;
    // A zero in the request means the file's own size, taken for each side separately.
    const std::uint32_t width = request.width ? request.width : file.info.width;
    const std::uint32_t height = request.height ? request.height : file.info.height;
    std::shared_ptr<IDspTexture> texture;
    Result r = kErrInvalidCall;  // a kind outside the three is refused
    switch (kind) {
    case TextureKind::Texture2D:
        // The request's level count is passed on as it is; FillFromFile later asks the texture how
        // many levels it really has.
        r = device.CreateTexture(width, height, request.mipLevels, request.usage, format, request.pool, texture);
        break;
    case TextureKind::Cube:
        // Cube faces are square, so `width` gives both sides and `height` is not used.
        r = device.CreateCubeTexture(width, request.mipLevels, request.usage, format, request.pool, texture);
        break;
    case TextureKind::Volume:
        r = device.CreateVolumeTexture(width, height, request.depth ? request.depth : file.info.depth,
                                       request.mipLevels, request.usage, format, request.pool, texture);
        break;
    }
    if (Failed(r)) return r;
    r = FillFromFile(*texture, *target, file, request);
    if (Failed(r)) return r;
    out = std::move(texture);
    return kOk;
}

Rect WholeRect(const SurfaceDesc& d) {
    return Rect{0, 0, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height)};
}

// The rectangle of a decoded picture; the whole one is taken as it is (a copy of a large texture would be a
// second large allocation).
FloatImage TakeRect(FloatImage&& image, const Rect& r) {
    if (r.left == 0 && r.top == 0 && static_cast<std::uint32_t>(r.right) == image.width &&
        static_cast<std::uint32_t>(r.bottom) == image.height && image.depth == 1)
        return std::move(image);
    return CropImage(image, r.left, r.top, r.right, r.bottom);
}

// Writes a source rectangle of `image` (its texels in `info`'s format) into the destination rectangle.
Result WriteIntoSurface(const std::shared_ptr<IDspSurface>& dest, const Rect* destRect, const FormatInfo& info,
                        const SourceImage& image, const Rect& sourceRect, ImageFilter filter) {
    // The checks come before anything is read or locked: a null surface, a format without an
    // entry, or a rectangle that is empty or reaches outside its image ends the call here.
    if (!dest) return kErrInvalidCall;
    const SurfaceDesc dd = dest->GetDesc();
    const FormatInfo* target = FindFormatInfo(dd.format);
    const Rect d = destRect ? *destRect : WholeRect(dd);
    if (!target || !ValidRect(d, dd.width, dd.height) || !ValidRect(sourceRect, image.width, image.height))
        return kErrInvalidCall;
    const auto dw = static_cast<std::uint32_t>(d.right - d.left), dh = static_cast<std::uint32_t>(d.bottom - d.top);
    const auto sw = static_cast<std::uint32_t>(sourceRect.right - sourceRect.left);
    const auto sh = static_cast<std::uint32_t>(sourceRect.bottom - sourceRect.top);
    // The bytes can be moved unchanged if size and format agree and, for compressed formats, the
    // source starts on a block corner. Joining the two coordinates tests both at once: left 8 and
    // top 6 give 14, and 14 & 3 is 2, so that rectangle is converted instead.
    const bool sameShape = dw == sw && dh == sh && target->format == info.format &&
                           (!info.compressed || ((sourceRect.left | sourceRect.top) & 3) == 0);
    // The source is read completely into one of these before the destination is locked. A decoding
    // error therefore returns with the destination unlocked and unchanged.
    std::vector<std::uint8_t> raw;
    FloatImage converted;
    if (sameShape) {
        const std::uint32_t rowBytes = FormatRowPitch(info, sw), rows = FormatRowCount(info, sh);
        // Compressed data is addressed in blocks of 4 × 4 texels. A DXT1 rectangle at left 8, top
        // 4 starts in block row 1, two 8-byte blocks in, so `column` is 16.
        const std::uint32_t row0 = info.compressed ? static_cast<std::uint32_t>(sourceRect.top) / 4
                                                   : static_cast<std::uint32_t>(sourceRect.top);
        const std::uint32_t column = info.compressed ? static_cast<std::uint32_t>(sourceRect.left) / 4 * info.bytesPerBlock
                                                     : static_cast<std::uint32_t>(sourceRect.left) * info.bytesPerBlock;
        raw.resize(static_cast<std::size_t>(rowBytes) * rows);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(raw.data() + static_cast<std::size_t>(y) * rowBytes,
                        image.bytes + static_cast<std::size_t>(row0 + y) * image.pitch + column, rowBytes);
    } else {
        FloatImage whole;
        if (!DecodeImage(info, image.bytes, image.pitch, image.slicePitch, image.width, image.height, 1, whole))
            return kErrFail;
        // Cropping comes before resampling, so the filter does not mix in texels from outside the
        // source rectangle.
        converted = TakeRect(std::move(whole), sourceRect);
        if (dw != sw || dh != sh) converted = ResampleImage(converted, dw, dh, 1, filter == ImageFilter::Linear);
    }
    LockedRect locked;
    // The lock covers just the destination rectangle, so `bits` is its top left corner and the
    // writes below add no offset for left or top.
    const Result r = dest->LockRect(locked, &d, 0);
    if (Failed(r)) return r;
    auto* bits = static_cast<std::uint8_t*>(locked.bits);
    bool ok = true;
    if (sameShape) {
        const std::uint32_t rowBytes = FormatRowPitch(info, sw), rows = FormatRowCount(info, sh);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(bits + static_cast<std::size_t>(y) * static_cast<std::uint32_t>(locked.pitch),
                        raw.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    } else {
        ok = EncodeImage(*target, converted, bits, static_cast<std::uint32_t>(locked.pitch), 0);
    }
    dest->UnlockRect();
    return ok ? kOk : kErrFail;
}

// Decides whether a saved TGA or PNG gets four components or three. Formats with an X channel
// answer false, so their filler bits do not end up in the file as transparency; DXT1 counts
// because its blocks can hold transparent texels.
bool FormatHasAlpha(Format f) {
    switch (f) {
    case Format::A8R8G8B8: case Format::A8B8G8R8: case Format::A1R5G5B5: case Format::A4R4G4B4:
    case Format::A2B10G10R10: case Format::A2R10G10B10: case Format::A8: case Format::A8L8: case Format::A4L4:
    case Format::A16B16G16R16: case Format::A16B16G16R16F: case Format::A32B32G32R32F: case Format::DXT1:
    case Format::DXT2: case Format::DXT3: case Format::DXT4: case Format::DXT5:
        return true;
    default:
        return false;
    }
}

// Output callback for stb_image_write, with the target vector passed as `context`. It appends,
// because one picture can arrive in several pieces.
void AppendToVector(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Converts the first slice to tightly packed bytes, `comps` per texel; with 3 the alpha is
// dropped. Values are rounded to the nearest step, so 0.5 becomes 127.5 + 0.5 = 128.
std::vector<std::uint8_t> ToBytes(const FloatImage& image, int comps) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.width) * image.height * static_cast<std::size_t>(comps));
    for (std::size_t i = 0, n = static_cast<std::size_t>(image.width) * image.height; i < n; ++i)
        for (int c = 0; c < comps; ++c) {
            // NaN is replaced before the clamp, which would let it through, and converting NaN to
            // an integer is undefined. Values outside 0 to 1, as in HDR pictures, are cut off at
            // the ends.
            const float v = std::clamp(std::isnan(image.rgba[i * 4 + static_cast<std::size_t>(c)]) ? 0.0f
                                                                                                    : image.rgba[i * 4 + static_cast<std::size_t>(c)],
                                       0.0f, 1.0f);
            bytes[i * static_cast<std::size_t>(comps) + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        }
    return bytes;
}

void Append(std::vector<std::uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Writes the lowest byte first by shifting, so the result does not depend on the machine's byte
// order: 54 in four bytes is 36 00 00 00 in hexadecimal.
void AppendLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A 32-bit uncompressed bitmap with its file header, rows bottom first, bytes B, G, R, A.
void WriteDib(const FloatImage& image, std::vector<std::uint8_t>& out) {
    const std::vector<std::uint8_t> rgba = ToBytes(image, 4);
    // Rows of 4-byte texels already end on the 4-byte boundary a bitmap demands, so there is no
    // padding to count. A 10 × 10 picture has 400 bytes of data and a file size of 454.
    const std::uint32_t dataSize = image.width * image.height * 4;
    Append(out, "BM");
    AppendLe(out, 54 + dataSize, 4);
    AppendLe(out, 0, 4);
    // The texels start after the 14-byte file header and the 40-byte information header. The
    // height written below is positive, which tells readers that the bottom row comes first.
    AppendLe(out, 54, 4);
    AppendLe(out, 40, 4);
    AppendLe(out, image.width, 4);
    AppendLe(out, image.height, 4);
    AppendLe(out, 1, 2);
    AppendLe(out, 32, 2);
    AppendLe(out, 0, 4);
    AppendLe(out, dataSize, 4);
    AppendLe(out, 2835, 4);
    AppendLe(out, 2835, 4);
    AppendLe(out, 0, 4);
    AppendLe(out, 0, 4);
    // Testing before the decrement lets the unsigned counter run from height - 1 down to 0 and
    // stop there without wrapping.
    for (std::uint32_t y = image.height; y-- > 0;)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
}

}  // namespace

// Asks DecodeFile for the description alone, so PNG, JPEG and similar pixels are not decoded.
// `out` keeps its old contents on failure.
Result GetImageInfoFromFileInMemory(const void* data, std::size_t size, ImageInfo& out) {
    DecodedFile file;
    const Result r = DecodeFile(data, size, true, file);
    if (Failed(r)) return r;
    out = file.info;
    return kOk;
}

Result DecodeImageFromFileInMemory(const void* data, std::size_t size, std::uint32_t width, std::uint32_t height,
                                   ImageFilter filter, std::vector<std::uint8_t>& rgba, ImageInfo* info) {
    // Emptied first, so a failed call does not leave an earlier picture in it.
    rgba.clear();
    DecodedFile file;
    if (Failed(DecodeFile(data, size, false, file))) return kErrFail;
    // The largest level of the first face is the one delivered; other faces and levels are
    // ignored.
    const SourceImage& top = file.images[0];
    // A zero keeps that side at the file's size without regard to the other: width 0 and height 64
    // on a 256 × 256 picture gives 256 × 64.
    const std::uint32_t w = width ? width : top.width, h = height ? height : top.height;
    // Bounded like the decoders: a request cannot ask for more texels than a file may hold.
    if (w > kMaxImageSide || h > kMaxImageSide || static_cast<std::uint64_t>(w) * h > kMaxImagePixels)
        return kErrInvalidCall;
    // 8-bit and block texels at their own size need no float pass.
    if (file.stored->compressed && w == top.width && h == top.height) {
        DecodeCompressedRgba8(*file.stored, top.bytes, top.pitch, w, h, rgba);
        if (info) *info = file.info;
        return kOk;
    }
    if (file.stored->format == Format::A8R8G8B8 && w == top.width && h == top.height) {
        // B, G, R, A become R, G, B, A.
        rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::uint8_t* from = top.bytes + static_cast<std::size_t>(y) * top.pitch;
            std::uint8_t* to = rgba.data() + static_cast<std::size_t>(y) * w * 4;
            for (std::uint32_t x = 0; x < w; ++x, from += 4, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = from[3];
            }
        }
        if (info) *info = file.info;
        return kOk;
    }
    // What remains is a picture that changes size or is stored in another uncompressed format,
    // such as float. Passing a depth of 1 takes the first slice of a volume.
    FloatImage image;
    if (!DecodeImage(*file.stored, top.bytes, top.pitch, top.slicePitch, top.width, top.height, 1, image))
        return kErrFail;
    if (w != top.width || h != top.height) image = ResampleImage(image, w, h, 1, filter == ImageFilter::Linear);
    rgba = ToBytes(image, 4);
    if (info) *info = file.info;
    return kOk;
}

Result DecodeImageCornerFromFileInMemory(const void* data, std::size_t size, std::uint32_t width,
                                         std::uint32_t height, ImageFilter filter, std::uint32_t cornerWidth,
                                         std::uint32_t cornerHeight, std::vector<std::uint8_t>& rgba) {
    // Tries two shortcuts that avoid decoding the whole picture: the top rows of a PNG, and the
    // corner of a compressed DDS. Both need the picture at its own size, since a stretched corner
    // depends on the scale of the whole. Other cases go to the full decode at the end, which is
    // then cut down.
    rgba.clear();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The header's size (bytes 16 to 23) tells beforehand whether the picture would be stretched.
    auto sizeFits = [&](const std::uint8_t* p) {
        // PNG stores numbers with the highest byte first, so 00 00 01 00 is 256. The width sits at
        // byte 16, after the 8-byte signature and the first chunk's length and name, and the
        // height follows it.
        auto big = [](const std::uint8_t* q) {
            return (std::uint32_t(q[0]) << 24) | (std::uint32_t(q[1]) << 16) | (std::uint32_t(q[2]) << 8) |
                   q[3];
        };
        return (width == 0 || width == big(p)) && (height == 0 || height == big(p + 4));
    };
    if (bytes && size >= 24 && DetectFileFormat(bytes, size) == ImageFileFormat::Png &&
        sizeFits(bytes + 16)) {
        std::uint32_t w = 0, h = 0;
        std::vector<std::uint8_t> rows;
        // A false result is not an error yet: control falls through to the full decode below,
        // which gives the final verdict.
        if (DecodePngTopRows(bytes, size, cornerHeight, w, h, rows)) {
            // A corner larger than the picture is cut to it: 300 texels asked of a picture 256
            // wide give 256. The rows are still `w` texels apart in the source, so the copy steps
            // by w * 4 there and by cw * 4 in the result.
            const std::uint32_t cw = std::min(cornerWidth, w), ch = std::min(cornerHeight, h);
            rgba.resize(static_cast<std::size_t>(cw) * ch * 4);
            for (std::uint32_t y = 0; y < ch; ++y)
                std::memcpy(rgba.data() + static_cast<std::size_t>(y) * cw * 4,
                            rows.data() + static_cast<std::size_t>(y) * w * 4,
                            static_cast<std::size_t>(cw) * 4);
            return kOk;
        }
    } else if (bytes && size > 0 && DetectFileFormat(bytes, size) == ImageFileFormat::Dds) {
        DecodedFile file;
        if (Failed(DecodeFile(data, size, false, file))) return kErrFail;
        const SourceImage& top = file.images[0];
        // Uncompressed or resized DDS pictures leave this branch without a result and take the
        // general route below.
        if (file.stored->compressed && (width == 0 || width == top.width) &&
            (height == 0 || height == top.height)) {
            DecodeCompressedCornerRgba8(*file.stored, top.bytes, top.pitch, top.width, top.height,
                                        cornerWidth, cornerHeight, rgba);
            return kOk;
        }
    }
    std::vector<std::uint8_t> whole;
    ImageInfo info;
    const Result r = DecodeImageFromFileInMemory(data, size, width, height, filter, whole, &info);
    if (Failed(r)) return r;
    // These repeat the size rule of DecodeImageFromFileInMemory, because `w` must be the row
    // length of `whole` for the copy to find its rows.
    const std::uint32_t w = width ? width : info.width, h = height ? height : info.height;
    const std::uint32_t cw = std::min(cornerWidth, w), ch = std::min(cornerHeight, h);
    rgba.resize(static_cast<std::size_t>(cw) * ch * 4);
    for (std::uint32_t y = 0; y < ch; ++y)
        std::memcpy(rgba.data() + static_cast<std::size_t>(y) * cw * 4,
                    whole.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(cw) * 4);
    return kOk;
}

Result CreateTextureFromFileInMemoryEx(IDspDevice& device, const void* data, std::size_t size,
                                       const ImageLoadRequest& request, std::shared_ptr<IDspTexture>& out,
                                       ImageInfo* info) {
    return CreateFromFile(device, data, size, request, TextureKind::Texture2D, out, info);
}

Result CreateCubeTextureFromFileInMemoryEx(IDspDevice& device, const void* data, std::size_t size,
                                           const ImageLoadRequest& request, std::shared_ptr<IDspTexture>& out,
                                           ImageInfo* info) {
    return CreateFromFile(device, data, size, request, TextureKind::Cube, out, info);
}

Result CreateVolumeTextureFromFileInMemoryEx(IDspDevice& device, const void* data, std::size_t size,
                                             const ImageLoadRequest& request, std::shared_ptr<IDspTexture>& out,
                                             ImageInfo* info) {
    return CreateFromFile(device, data, size, request, TextureKind::Volume, out, info);
}

Result LoadSurfaceFromFileInMemory(const std::shared_ptr<IDspSurface>& dest, const Rect* destRect, const void* data,
                                   std::size_t size, const Rect* sourceRect, ImageFilter filter, ImageInfo* info) {
    DecodedFile file;
    if (Failed(DecodeFile(data, size, false, file))) return kErrFail;
    if (info) *info = file.info;
    const SourceImage& top = file.images[0];
    // A surface has a single slice, so a volume file is refused. `info` has been filled by then,
    // and lets the caller see why.
    if (top.depth != 1) return kErrInvalidCall;
    const Rect s = sourceRect ? *sourceRect : Rect{0, 0, static_cast<std::int32_t>(top.width), static_cast<std::int32_t>(top.height)};
    return WriteIntoSurface(dest, destRect, *file.stored, top, s, filter);
}

Result LoadSurfaceFromSurface(const std::shared_ptr<IDspSurface>& dest, const Rect* destRect,
                              const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect, ImageFilter filter) {
    if (!dest || !source) return kErrInvalidCall;
    const SurfaceDesc sd = source->GetDesc();
    const FormatInfo* info = FindFormatInfo(sd.format);
    if (!info) return kErrInvalidCall;
    // Take a copy of the source first, so a surface can be copied onto itself.
    LockedRect locked;
    Result r = source->LockRect(locked, nullptr, kLockReadOnly);
    if (Failed(r)) return r;
    const std::uint32_t pitch = static_cast<std::uint32_t>(locked.pitch);
    // Counted in block rows for compressed formats, so a DXT surface 64 texels high has 16. The
    // copy spans pitch * rows bytes, row padding included, which lets the same pitch describe it
    // afterwards.
    const std::uint32_t rows = FormatRowCount(*info, sd.height);
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(locked.bits),
                                   static_cast<const std::uint8_t*>(locked.bits) + static_cast<std::size_t>(pitch) * rows);
    // The source is released before WriteIntoSurface locks the destination; if both are the same
    // surface, it is not locked twice.
    source->UnlockRect();
    const SourceImage image{sd.width, sd.height, 1, copy.data(), pitch, pitch * rows};
    return WriteIntoSurface(dest, destRect, *info, image, sourceRect ? *sourceRect : WholeRect(sd), filter);
}

Result SaveSurfaceToFileInMemory(std::vector<std::uint8_t>& out, ImageFileFormat format,
                                 const std::shared_ptr<IDspSurface>& source, const Rect* sourceRect) {
    // Writes a surface, or a rectangle of it, by one of two routes: DDS output normally takes the
    // surface's bytes in their own format, and the rest is decoded to floats and re-encoded by the
    // writer for `format`. The vector is cleared first.
    out.clear();
    if (!source) return kErrInvalidCall;
    const SurfaceDesc sd = source->GetDesc();
    const FormatInfo* info = FindFormatInfo(sd.format);
    const Rect r = sourceRect ? *sourceRect : WholeRect(sd);
    // Depth formats are refused along with unknown ones, as are rectangles that are empty or reach
    // outside the surface.
    if (!info || info->depth || !ValidRect(r, sd.width, sd.height)) return kErrInvalidCall;
    // Compressed blocks cannot be split, so the direct route needs a rectangle starting on a
    // multiple of 4 both ways. From left 2 the DDS is written as A8R8G8B8 instead.
    const bool raw = format == ImageFileFormat::Dds && (!info->compressed || ((r.left | r.top) & 3) == 0);
    // The other writers decode the whole surface at 16 bytes a texel: keep to the decoders' texel budget.
    if (!raw && static_cast<std::uint64_t>(sd.width) * sd.height > kMaxImagePixels) return kErrFail;
    LockedRect locked;
    const Result locking = source->LockRect(locked, nullptr, kLockReadOnly);
    if (Failed(locking)) return locking;
    const auto pitch = static_cast<std::uint32_t>(locked.pitch);
    const auto* bits = static_cast<const std::uint8_t*>(locked.bits);
    const auto w = static_cast<std::uint32_t>(r.right - r.left), h = static_cast<std::uint32_t>(r.bottom - r.top);
    FloatImage image;
    bool ok = true;
    if (raw) {
        // The whole surface is locked, so the rectangle's start has to be worked out here, in
        // blocks or in texels as in WriteIntoSurface.
        const std::uint32_t row0 = info->compressed ? static_cast<std::uint32_t>(r.top) / 4 : static_cast<std::uint32_t>(r.top);
        const std::uint32_t column = info->compressed ? static_cast<std::uint32_t>(r.left) / 4 * info->bytesPerBlock
                                                      : static_cast<std::uint32_t>(r.left) * info->bytesPerBlock;
        ok = WriteDdsImage(sd.format, w, h, bits + static_cast<std::size_t>(row0) * pitch + column, pitch, out);
        source->UnlockRect();
        return ok ? kOk : kErrInvalidCall;
    }
    FloatImage whole;
    ok = DecodeImage(*info, bits, pitch, pitch * FormatRowCount(*info, sd.height), sd.width, sd.height, 1, whole);
    // The floats are independent of the locked memory, so the surface is released at once, before
    // the decoding result is tested and the slower writers run.
    source->UnlockRect();
    if (!ok) return kErrFail;
    image = TakeRect(std::move(whole), r);
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    const bool alpha = FormatHasAlpha(sd.format);
    switch (format) {
    case ImageFileFormat::Bmp: {
        const std::vector<std::uint8_t> rgb = ToBytes(image, 3);
        ok = stbi_write_bmp_to_func(AppendToVector, &out, iw, ih, 3, rgb.data()) != 0;
        break;
    }
    case ImageFileFormat::Jpg: {
        const std::vector<std::uint8_t> rgb = ToBytes(image, 3);
        ok = stbi_write_jpg_to_func(AppendToVector, &out, iw, ih, 3, rgb.data(), 95) != 0;
        break;
    }
    case ImageFileFormat::Tga: {
        const int comps = alpha ? 4 : 3;
        const std::vector<std::uint8_t> bytes = ToBytes(image, comps);
        // This is a global of stb_image_write, so run-length compression stays off for later TGA
        // output in the same program too.
        stbi_write_tga_with_rle = 0;
        ok = stbi_write_tga_to_func(AppendToVector, &out, iw, ih, comps, bytes.data()) != 0;
        break;
    }
    case ImageFileFormat::Png: {
        const int comps = alpha ? 4 : 3;
        const std::vector<std::uint8_t> bytes = ToBytes(image, comps);
        ok = stbi_write_png_to_func(AppendToVector, &out, iw, ih, comps, bytes.data(), iw * comps) != 0;
        break;
    }
    case ImageFileFormat::Hdr: {
        // Copies the floats without clamping, so values above 1 survive; just the alpha is left
        // out.
        std::vector<float> rgb(static_cast<std::size_t>(w) * h * 3);
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
            for (int c = 0; c < 3; ++c) rgb[i * 3 + static_cast<std::size_t>(c)] = image.rgba[i * 4 + static_cast<std::size_t>(c)];
        ok = stbi_write_hdr_to_func(AppendToVector, &out, iw, ih, 3, rgb.data()) != 0;
        break;
    }
    case ImageFileFormat::Ppm: {
        Append(out, "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n");
        const std::vector<std::uint8_t> rgb = ToBytes(image, 3);
        out.insert(out.end(), rgb.begin(), rgb.end());
        break;
    }
    case ImageFileFormat::Pfm: {
        // The negative scale declares little-endian samples, matching AppendLe below, and the rows
        // go out bottom first. DecodePfm expects the same layout, so a saved map can be loaded
        // again.
        Append(out, "PF\n" + std::to_string(w) + " " + std::to_string(h) + "\n-1.000000\n");
        for (std::uint32_t y = h; y-- > 0;)
            for (std::uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t bitsOf;
                    // Takes the float's bit pattern as an integer; memcpy does this without
                    // breaking the aliasing rules.
                    std::memcpy(&bitsOf, &image.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + static_cast<std::size_t>(c)], 4);
                    AppendLe(out, bitsOf, 4);
                }
        break;
    }
    case ImageFileFormat::Dib:
        WriteDib(image, out);
        break;
    case ImageFileFormat::Dds: {
        // A rectangle that cuts blocks: written as A8R8G8B8.
        const FormatInfo& argb = *FindFormatInfo(Format::A8R8G8B8);
        // Tightly packed, so the pitch passed on is w * 4: a rectangle 10 texels wide has rows of
        // 40 bytes.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
        ok = EncodeImage(argb, image, bytes.data(), w * 4, 0) && WriteDdsImage(Format::A8R8G8B8, w, h, bytes.data(), w * 4, out);
        break;
    }
    default:
        ok = false;
    }
    // A writer can fail after some pieces have been appended, so the partial file is dropped and
    // the caller gets an empty vector with the error.
    if (!ok) out.clear();
    return ok ? kOk : kErrFail;
}

}  // namespace gpu
