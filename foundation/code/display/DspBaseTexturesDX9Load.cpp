/*
 * Turns encoded image bytes into device textures or system-memory surfaces, and writes them back
 * out. Load and LoadPixelBuffer first look for an entry under the same name key, then resolve a
 * file and fill a fresh entry that Insert turns into a handle. Texture bytes pass through
 * LoadIntoEntry, which tries the level-by-level DDS path and falls back to the image loader from
 * the same stream position. The fill functions change an entry after its resource has been built,
 * so a failure before that leaves the entry's fields as they were. Reloading reuses the path,
 * flags and requested bias stored in the entry.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "BaseStream.h"
#include "BaseStreamException.h"
#include "BaseStringConversion.h"
#include "DbgLogger.h"
#include "DspBaseTexturesDX9.h"
#include "DspDdsInfo.h"
#include "DspDevice.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspGlFormats.h"
#include "DspImageFile.h"
#include "FsFileInput.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "FsPath.h"

// Loading from files and streams, pixel buffers, reloading and saving.

namespace {

// The byte requirement is checked before the vector is allocated, so a count it rejects costs no
// memory. Zero bytes give an empty vector, and the read is skipped because data() of an empty
// vector may be null.
std::vector<std::uint8_t> ReadBytes(CBaseStreamInput& in, std::uint32_t count) {
    BaseRequireBytes(in, count);
    std::vector<std::uint8_t> bytes(count);
    if (count) in.Read(bytes.data(), count);
    return bytes;
}

// Number of finest levels dropped for the total bias s: trunc(0.5 − s), kept so that 3 levels remain, never
// negative. Signed throughout: a file with fewer than 3 levels drops nothing.
std::int32_t DroppedLevels(float s, std::int32_t levels) {
    // With s = -2 and 10 levels, trunc(2.5) drops 2. With s = -5 and 4 levels, trunc(5.5) gives 5,
    // which is cut to 1 so that 3 remain. With 2 levels the limit is -1, which the final max
    // raises to 0.
    std::int32_t drop = static_cast<std::int32_t>(std::trunc(0.5f - s));
    drop = std::min(drop, levels - 3);
    return std::max(drop, 0);
}

// Moves forward by reading: streams refuse to seek to their very end.
void Discard(CBaseStreamInput& in, std::uint64_t count) {
    std::uint8_t buffer[4096];
    while (count > 0) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, sizeof buffer));
        in.Read(buffer, n);
        count -= n;
    }
}

// Whether every level the header declares has the byte size of its level of the texture and the last one
// ends inside the data.
bool DdsLevelsAreExact(const CDspDdsInfo& dds, std::uint64_t dataBytes) {
    // An unknown format or an empty level list counts as inexact, which also keeps the mipLevels -
    // 1 below from wrapping. As a worked size, a 256x256 DXT1 level is 64x64 blocks of 8 bytes,
    // 32768 in all, and its 1x1 level still takes one whole block of 8.
    const gpu::FormatInfo* info = gpu::FindFormatInfo(DspFormatToD3D(dds.format));
    if (!info || dds.mipLevels == 0) return false;
    for (std::uint32_t l = 0; l < dds.mipLevels; ++l)
        if (dds.levelSize[l] != gpu::FormatImageSize(*info, std::max(1u, dds.width >> l), std::max(1u, dds.height >> l)))
            return false;
    const std::uint32_t last = dds.mipLevels - 1u;
    // The sum is taken in 64 bits, because an offset plus a size could wrap in 32 bits and pass
    // the comparison.
    return static_cast<std::uint64_t>(dds.levelOffset[last]) + dds.levelSize[last] <= dataBytes;
}

// Counts the rows a locked pitch spans. A DXT pitch covers a row of 4x4 blocks, so height 256
// gives 64 rows and height 2 gives 1; uncompressed formats have one row per pixel line.
std::uint32_t Rows(std::uint32_t format, std::uint32_t height) {
    const bool compressed = format >= DSP_FMT_DXT1 && format <= DSP_FMT_DXT5;
    return compressed ? std::max(1u, (height + 3) / 4) : height;
}

}  // namespace

// Builds the candidate paths in order of preference and returns the first that exists. For each
// extension the name as given comes first, then the lower-case key alone, then the key in each of
// the two search paths. These are joined without a separator, so a search path has to end in its
// own.
std::string CDspBaseTexturesDX9::ResolveFile(const std::string& fileName) const {
    const CFsPath path(fileName);
    const std::string key = DspTextureNameKey(fileName);
    const std::string ext = ToLower(path.GetExtension());
    CFsFileSystem& fs = CFsFileSystem::GetInstance();
    auto candidates = [&](const std::string& whole, const std::string& x) {
        return std::vector<std::string>{whole, key + x, m_SearchPaths[0] + key + x, m_SearchPaths[1] + key + x};
    };
    std::vector<std::string> tries;
    if (!ext.empty()) {
        tries = candidates(fileName, ext);
    } else {
        // Without an extension, "textures/Wall" is tried as "textures/Wall.dds", then "wall.dds"
        // bare and in both search paths, before the same four places are tried for .jpg. A .dds in
        // the last search path therefore wins over a .jpg beside the given name.
        for (const char* x : {".dds", ".jpg", ".tga", ".bmp"}) {
            const std::vector<std::string> more = candidates(fileName + x, x);
            tries.insert(tries.end(), more.begin(), more.end());
        }
    }
    for (const std::string& candidate : tries)
        if (fs.FileExists(candidate)) return candidate;
    return {};
}

// Shares the entry already loaded under this name when it is detailed enough, otherwise loads the
// file. The key drops directory and extension, so "a/Wall.dds" and "b/wall.tga" name the same
// entry. A missing, empty or unreadable file gives -1.
std::int32_t CDspBaseTexturesDX9::Load(const std::string& fileName, std::uint32_t flags, float sizeBias) {
    const std::string key = DspTextureNameKey(fileName);
    SDspTextureEntry* existing = nullptr;
    std::int32_t existingHandle = -1;
    if (const auto it = m_Names.find(key); it != m_Names.end()) {
        existingHandle = it->second;
        existing = Live(existingHandle);
        // A larger bias means more detail, and effectiveBias already includes the display's share,
        // so the request has to be compared with that share added. An entry loaded at -2 serves a
        // request totalling -3, but one totalling -1 goes on to LoadMoreDetail. At -0.5 or above
        // the entry counts as full detail and is shared whatever is asked.
        if (existing && (existing->effectiveBias >= -0.5f || existing->effectiveBias >= sizeBias + DisplaySizeBias())) {
            ++existing->references;
            return existingHandle;
        }
    }
    const std::string resolved = ResolveFile(fileName);
    if (existing) return LoadMoreDetail(existingHandle, *existing, resolved, flags, sizeBias);
    if (resolved.empty()) return -1;
    try {
        CFsFileInput file(resolved);
        const std::uint32_t size = file.GetSize();
        if (size == 0) return -1;
        const std::int32_t handle = LoadFromStream(file, size, flags, sizeBias);
        if (handle < 0) {
            CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "DSP",
                                                "CDspBaseTexturesDX9::Load: \"%s\" is not a texture the device can load",
                                                resolved.c_str());
            return -1;
        }
        // LoadFromStream leaves the entry unnamed. The name and path set here are what let later
        // loads share it and ReloadAll find its file.
        SDspTextureEntry& e = *Live(handle);
        e.requestedBias = sizeBias;
        e.nameKey = key;
        e.path = resolved;
        m_Names[key] = handle;
        return handle;
    } catch (const CBaseStreamException&) {
        return -1;
    }
}

std::int32_t CDspBaseTexturesDX9::LoadMoreDetail(std::int32_t handle, SDspTextureEntry& entry,
                                                 const std::string& resolved, std::uint32_t flags, float sizeBias) {
    // Every holder of the handle shares the entry: the new texture loads into a fresh entry and replaces the
    // old one only when it loaded. Otherwise (the file changed on disk or was cut short) the old texture stays
    // and the caller shares it.
    std::string failure;
    // A failed load leaves its partial results here, and they are released when this local goes
    // out of scope.
    SDspTextureEntry fresh;
    if (resolved.empty()) {
        failure = "file not found";
    } else {
        try {
            CFsFileInput file(resolved);
            const std::uint32_t size = file.GetSize();
            if (size == 0)
                failure = "empty file";
            else if (!LoadIntoEntry(fresh, file, size, flags, sizeBias))
                failure = "not a texture the device can load";
        } catch (const CBaseStreamException& e) {
            failure = e.GetMessage();
        }
    }
    if (failure.empty()) {
        // The lock belongs to the texture about to be released, so it has to end first.
        if (m_LockedHandle == handle) Unlock();
        ReleaseResource(entry);
        // Fields are moved one by one rather than assigning the whole entry, because the name,
        // path, reference count and own sampler states belong to the shared handle and must
        // outlive the swap.
        entry.texture = std::move(fresh.texture);
        entry.surface = std::move(fresh.surface);
        entry.kind = fresh.kind;
        entry.info = fresh.info;
        entry.deviceFormat = fresh.deviceFormat;
        entry.flags = fresh.flags;
        entry.effectiveBias = fresh.effectiveBias;
        entry.requestedBias = sizeBias;
    } else {
        CDbgLogger::GetInstance().LogFormat(
            CDbgLogger::LEVEL_WARN, "DSP",
            "CDspBaseTexturesDX9::Load: \"%s\" could not be loaded at more detail (%s); the loaded texture is kept",
            entry.path.c_str(), failure.c_str());
    }
    // The caller gets a reference on failure too, so each successful return of the handle needs
    // its own Release.
    ++entry.references;
    return handle;
}

// The new entry has no name key and no path, so name lookups don't find it and ReloadAll passes it
// over. When loading fails, no handle is used up.
std::int32_t CDspBaseTexturesDX9::LoadFromStream(CBaseStreamInputSeekable& in, std::uint32_t byteCount,
                                                 std::uint32_t flags, float sizeBias) {
    auto entry = std::make_unique<SDspTextureEntry>();
    if (!LoadIntoEntry(*entry, in, byteCount, flags, sizeBias)) return -1;
    return Insert(std::move(entry));
}

bool CDspBaseTexturesDX9::LoadIntoEntry(SDspTextureEntry& entry, CBaseStreamInputSeekable& in,
                                        std::uint32_t byteCount, std::uint32_t flags, float bias) {
    // Remembered because the header read and a failed direct attempt both move the stream, while
    // the image loader needs the bytes from the beginning, header included.
    const std::uint32_t start = in.Tell();
    const float s = bias + DisplaySizeBias();
    CDspDdsInfo dds;
    dds.Read(in, byteCount);
    // Cubes, volumes and other pixel formats skip the direct path. LoadDirect may still decline a
    // file that passes here, and then the image loader gets its turn.
    const bool direct = dds.valid && dds.kind == DSP_TEXKIND_2D && dds.width > 0 && dds.height > 0 &&
                        (dds.format == DSP_FMT_A8R8G8B8 || dds.format == DSP_FMT_DXT1 ||
                         dds.format == DSP_FMT_DXT3 || dds.format == DSP_FMT_DXT5);
    if (direct && LoadDirect(entry, in, byteCount, dds, flags, s)) return true;
    if (in.Tell() != start) in.Seek(start);
    const std::vector<std::uint8_t> bytes = ReadBytes(in, byteCount);
    return LoadThroughImage(entry, bytes, flags, s);
}

bool CDspBaseTexturesDX9::LoadDirect(SDspTextureEntry& entry, CBaseStreamInputSeekable& in, std::uint32_t byteCount,
                                     const CDspDdsInfo& dds, std::uint32_t flags, float effectiveBias) {
    const std::int32_t fileLevels = dds.mipLevels;
    // The levels are read as they stand, so the header's sizes must be exactly the texture's and all in the
    // file: a header whose linear size or pitch disagrees with its dimensions (2 KB claiming 16384²) would
    // get a texture of the claimed size holding a few bytes. Such files go to the image loader, which checks
    // the data against the dimensions.
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(byteCount) - CDspDdsInfo::kHeaderBytes;
    if (!DdsLevelsAreExact(dds, dataBytes)) return false;
    // Dropping levels halves the size each time: a 1024x512 file with 11 levels and a drop of 2
    // becomes a 256x128 texture with 9 levels, whose level 0 is file level 2.
    const std::int32_t drop = DroppedLevels(effectiveBias, fileLevels);
    const std::uint32_t width = std::max(1u, dds.width >> drop), height = std::max(1u, dds.height >> drop);
    const std::int32_t levels = std::max(1, fileLevels - drop);
    std::shared_ptr<gpu::IDspTexture> texture;
    if (gpu::Failed(m_Device->CreateTexture(width, height, static_cast<std::uint32_t>(levels),
                                            DspUsageToD3D(flags & ~static_cast<std::uint32_t>(DSP_USAGE_AUTOGENMIPMAP)),
                                            DspFormatToD3D(dds.format), DspUsageToPool(flags), texture)))
        return false;
    // Every level read stays inside the bytes the caller gave and inside the locked level.
    std::uint64_t position = dds.levelOffset[drop];
    if (position + dds.levelSize[drop] > dataBytes || dds.levelSize[drop] == 0) return false;
    try {
        // Dropped levels are skipped unread; level `drop` follows, so the target lies inside the data.
        if (position > 0) in.Skip(static_cast<std::int32_t>(position));
        for (std::uint32_t i = 0; i < texture->GetLevelCount(); ++i) {
            const std::uint32_t fileLevel = static_cast<std::uint32_t>(drop) + i;
            const std::uint64_t size = dds.levelSize[fileLevel];
            if (position + size > dataBytes) return false;
            std::shared_ptr<gpu::IDspSurface> surface = texture->GetSurfaceLevel(i);
            gpu::LockedRect locked;
            if (!surface || gpu::Failed(surface->LockRect(locked, nullptr, 0))) return false;
            const gpu::SurfaceDesc desc = surface->GetDesc();
            // The driver may choose a pitch wider than the file's rows, so the capacity is
            // computed from the locked pitch. Reading no more than this keeps the copy inside the
            // locked memory.
            const std::uint64_t room = static_cast<std::uint64_t>(locked.pitch) * Rows(dds.format, desc.height);
            const auto taken = static_cast<std::uint32_t>(std::min(size, room));
            try {
                in.Read(locked.bits, taken);
            } catch (...) {
                surface->UnlockRect();
                throw;
            }
            surface->UnlockRect();
            // Bytes that did not fit are still consumed, so that the next level starts at its own
            // data.
            Discard(in, size - taken);
            position += size;
        }
    } catch (const CBaseStreamException&) {
        return false;
    }
    // Reached after all levels were read. Until here the texture was a local, so each earlier
    // return drops it and leaves the entry untouched for the image loader.
    entry.texture = std::move(texture);
    entry.surface.reset();
    entry.kind = DSP_TEXKIND_2D;
    // Size and level count are those of the file, even when levels were dropped. The image path
    // records the size and levels of the created texture instead.
    entry.info.width = dds.width;
    entry.info.height = dds.height;
    entry.info.bitsPerPixel = dds.bitsPerPixel;
    entry.info.mipLevels = dds.mipLevels;
    entry.info.format = dds.format;
    entry.info.deviceFormat = dds.format;
    entry.info.kind = DSP_TEXKIND_2D;
    entry.deviceFormat = static_cast<std::uint32_t>(DspFormatToD3D(dds.format));
    entry.flags = flags;
    entry.effectiveBias = effectiveBias;
    return true;
}

// Lets the image library decode the whole file in memory and create a texture of the type it
// reports: volume, cube or, for everything else, 2D. The entry changes after creation has
// succeeded.
bool CDspBaseTexturesDX9::LoadThroughImage(SDspTextureEntry& entry, const std::vector<std::uint8_t>& bytes,
                                           std::uint32_t flags, float effectiveBias) {
    gpu::ImageInfo image;
    if (gpu::Failed(gpu::GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), image))) return false;
    gpu::ImageLoadRequest request;
    if (effectiveBias < -0.5f) {
        // A bias of -2 gives trunc(2.5) = 2, so a 1024x512 image is requested as 256x128. The cap
        // at 31 keeps the shift below the width of the 32-bit sizes, and max keeps a side from
        // reaching 0. Without a reduction the request keeps its default size.
        const auto l = static_cast<std::uint32_t>(std::min(31.0f, std::trunc(0.5f - effectiveBias)));
        request.width = std::max(1u, image.width >> l);
        request.height = std::max(1u, image.height >> l);
    }
    request.usage = DspUsageToD3D(flags);
    request.pool = DspUsageToPool(flags);
    std::shared_ptr<gpu::IDspTexture> texture;
    gpu::Result r;
    std::uint32_t kind;
    switch (image.resourceType) {
    case gpu::ResourceType::VolumeTexture:
        kind = DSP_TEXKIND_VOLUME;
        r = gpu::CreateVolumeTextureFromFileInMemoryEx(*m_Device, bytes.data(), bytes.size(), request, texture);
        break;
    case gpu::ResourceType::CubeTexture:
        kind = DSP_TEXKIND_CUBE;
        r = gpu::CreateCubeTextureFromFileInMemoryEx(*m_Device, bytes.data(), bytes.size(), request, texture);
        break;
    default:
        kind = DSP_TEXKIND_2D;
        request.mipFilter = (flags & DSP_USAGE_POINTMIPFILTER) ? gpu::ImageFilter::Point : gpu::ImageFilter::Linear;
        r = gpu::CreateTextureFromFileInMemoryEx(*m_Device, bytes.data(), bytes.size(), request, texture);
        break;
    }
    if (gpu::Failed(r) || !texture) return false;
    gpu::SurfaceDesc desc;
    texture->GetLevelDesc(0, desc);
    entry.texture = std::move(texture);
    entry.surface.reset();
    entry.kind = kind;
    entry.info.width = desc.width;
    entry.info.height = desc.height;
    // format and bitsPerPixel describe the image in the file, deviceFormat the texture the device
    // holds; they differ when the loader converted the pixels.
    entry.info.format = DspFormatFromD3D(image.format);
    entry.info.deviceFormat = DspFormatFromD3D(desc.format);
    entry.info.bitsPerPixel = DspGetBitsPerPixel(entry.info.format);
    entry.info.mipLevels = static_cast<std::uint16_t>(entry.texture->GetLevelCount());
    entry.info.kind = kind;
    entry.deviceFormat = static_cast<std::uint32_t>(desc.format);
    entry.flags = flags;
    entry.effectiveBias = effectiveBias;
    return true;
}

// ---- pixel buffers ----

bool CDspBaseTexturesDX9::LoadPixelBufferIntoEntry(SDspTextureEntry& entry, const std::vector<std::uint8_t>& bytes) {
    gpu::ImageInfo image;
    if (gpu::Failed(gpu::GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), image))) {
        DspFatalError(gpu::kErrFail, "Create pixelbuffer");
        return false;
    }
    // 24-bit images are stored in a 32-bit surface, and the surface load below converts the
    // pixels. The entry then reports the 32-bit format, not the file's.
    const gpu::Format format = image.format == gpu::Format::R8G8B8 ? gpu::Format::A8R8G8B8 : image.format;
    std::shared_ptr<gpu::IDspSurface> surface;
    gpu::Result r = m_Device->CreateOffscreenPlainSurface(image.width, image.height, format, gpu::Pool::SystemMem, surface);
    if (gpu::Failed(r)) {
        DspFatalError(r, "Create pixelbuffer");
        return false;
    }
    r = gpu::LoadSurfaceFromFileInMemory(surface, nullptr, bytes.data(), bytes.size(), nullptr, gpu::ImageFilter::Linear);
    if (gpu::Failed(r)) {
        DspFatalError(r, "Load pixelbuffer");
        return false;
    }
    // All steps that can fail lie above, so the entry takes the surface and its description
    // together.
    entry.surface = std::move(surface);
    entry.texture.reset();
    entry.kind = DSP_TEXKIND_PIXELBUFFER;
    entry.flags = DSP_USAGE_SYSTEMMEM;
    entry.deviceFormat = static_cast<std::uint32_t>(format);
    entry.info.width = image.width;
    entry.info.height = image.height;
    entry.info.format = DspFormatFromD3D(format);
    entry.info.deviceFormat = entry.info.format;
    entry.info.bitsPerPixel = DspGetBitsPerPixel(entry.info.format);
    entry.info.mipLevels = 0;
    entry.info.kind = DSP_TEXKIND_PIXELBUFFER;
    return true;
}

// A known name gains a reference instead of being read again. Otherwise the file is read
// completely and closed before a surface is created, and the name is registered once Insert has
// returned a valid handle.
std::int32_t CDspBaseTexturesDX9::LoadPixelBuffer(const std::string& path) {
    const std::string key = DspTextureNameKey(path);
    if (const auto it = m_Names.find(key); it != m_Names.end()) return AddRefHandle(it->second);
    const std::string resolved = ResolveFile(path);
    if (resolved.empty()) return -1;
    std::vector<std::uint8_t> bytes;
    try {
        CFsFileInput file(resolved);
        if (file.GetSize() == 0) return -1;
        bytes = ReadBytes(file, file.GetSize());
    } catch (const CBaseStreamException&) {
        return -1;
    }
    auto entry = std::make_unique<SDspTextureEntry>();
    if (!LoadPixelBufferIntoEntry(*entry, bytes)) return -1;
    entry->nameKey = key;
    entry->path = resolved;
    const std::int32_t handle = Insert(std::move(entry));
    if (handle >= 0) m_Names[key] = handle;
    return handle;
}

// ---- reloading ----

bool CDspBaseTexturesDX9::ReloadEntry(SDspTextureEntry& entry) {
    // The file is opened and its size checked before the old resource is released, so a missing or
    // empty file leaves the entry usable. Once the resource is released, a failed load leaves the
    // entry without one, though its handle remains.
    try {
        CFsFileInput file(entry.path);
        const std::uint32_t size = file.GetSize();
        if (size == 0) return false;
        ReleaseResource(entry);
        // Pixel buffers come back as pixel buffers.
        if (entry.kind == DSP_TEXKIND_PIXELBUFFER) return LoadPixelBufferIntoEntry(entry, ReadBytes(file, size));
        // requestedBias is passed rather than effectiveBias, because LoadIntoEntry adds the
        // display's bias again. A reload thus follows a display bias that has changed since the
        // first load.
        return LoadIntoEntry(entry, file, size, entry.flags, entry.requestedBias);
    } catch (const CBaseStreamException&) {
        return false;
    }
}

void CDspBaseTexturesDX9::ReloadAll() {
    // Reloading replaces resources, so a held lock would point into a released one. Entries
    // without a path were created or read from a stream and have no file to return to, so they
    // keep their contents.
    if (m_LockedHandle != -1) Unlock();
    for (const std::unique_ptr<SDspTextureEntry>& e : m_Entries)
        if (e && !e->path.empty()) ReloadEntry(*e);
}

// ---- saving ----

void CDspBaseTexturesDX9::SaveToStream(std::int32_t handle, std::uint32_t fileFormat, CBaseStreamOutput& out,
                                       bool sizePrefix) {
    // Anything but a live 2D texture writes nothing, not even the size prefix.
    const SDspTextureEntry* e = Live(handle);
    if (!e || e->kind != DSP_TEXKIND_2D || !e->texture) return;
    std::vector<std::uint8_t> bytes;
    if (gpu::Failed(gpu::SaveSurfaceToFileInMemory(bytes, DspImageFileFormatToD3DX(fileFormat),
                                                   e->texture->GetSurfaceLevel(0), nullptr)))
        bytes.clear();
    // A failed encoding leaves the vector empty, so with sizePrefix the output holds a size of 0
    // and no data, and a reader can step over it.
    if (sizePrefix) out << static_cast<std::uint32_t>(bytes.size());
    if (!bytes.empty()) out.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void CDspBaseTexturesDX9::SavePixelBufferToFile(std::int32_t handle, const std::string& path, std::uint32_t fileFormat) {
    const SDspTextureEntry* e = Live(handle);
    if (!e || !e->surface) return;
    std::vector<std::uint8_t> bytes;
    if (gpu::Failed(gpu::SaveSurfaceToFileInMemory(bytes, DspImageFileFormatToD3DX(fileFormat), e->surface, nullptr)))
        return;
    // The file is opened after encoding has succeeded, so a failed encoding does not touch a file
    // already at this path.
    CFsFileOutput out(path);
    out.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}
