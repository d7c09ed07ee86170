/*
 * Keeps CPU copies of texture images and buffer bytes and hands out pointers into them between
 * lock and unlock. A texture image gets its bytes on first use, is refreshed through ReadBack when
 * the GPU may have changed it, and goes out through Upload after a writing unlock or WriteImage.
 * Buffers instead report the written range from Unlock and leave the rest to the caller. Effects
 * are tables of names with 1-based handles, and default-pool resources are counted in a shared
 * tracker while they live. The closing functions settle level counts and fill textures from a
 * per-texel function.
 */
#include "DspResourceBase.h"

#include <algorithm>
#include <cstring>

namespace gpu {

// The count is tied to the ticket's lifetime. The condition tests m_Tracker, as the parameter has
// been moved from by then, so m_Tracker has to be declared before m_Counted. Without a tracker
// nothing is counted.
CDspPoolTicket::CDspPoolTicket(std::shared_ptr<DspResourceTracker> tracker, Pool pool)
    : m_Tracker(std::move(tracker)), m_Counted(pool == Pool::Default && m_Tracker) {
    if (m_Counted) ++m_Tracker->defaultPoolCount;
}

CDspPoolTicket::~CDspPoolTicket() {
    if (m_Counted) --m_Tracker->defaultPoolCount;
}

// ---- textures ----

CDspTextureBase::CDspTextureBase(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                 std::uint32_t levels, std::uint32_t usage, const FormatInfo& info, Pool pool,
                                 std::shared_ptr<DspResourceTracker> tracker)
    : m_Kind(kind), m_Width(width), m_Height(height), m_Depth(depth), m_Levels(levels), m_Usage(usage),
      m_Info(&info), m_Pool(pool), m_Ticket(std::move(tracker), pool),
      m_Images(static_cast<std::size_t>(FaceCount()) * levels) {}

CDspTextureBase::~CDspTextureBase() = default;

// Marks the CPU copies that exist as out of date without reading anything. Images with no copy yet
// are covered by m_GpuWritten, which Image() consults when it creates them.
void CDspTextureBase::MarkGpuWritten() {
    m_GpuWritten = true;
    for (ImageSlot& slot : m_Images) slot.stale = slot.present;
}

// Sizes halve rounding down and stop at 1: a 300 × 5 texture has a level 3 of 37 × 1.
std::uint32_t CDspTextureBase::LevelWidth(std::uint32_t level) const { return std::max(1u, m_Width >> level); }
std::uint32_t CDspTextureBase::LevelHeight(std::uint32_t level) const { return std::max(1u, m_Height >> level); }

std::uint32_t CDspTextureBase::GetDepth(std::uint32_t level) const {
    return m_Kind == TextureKind::Volume ? std::max(1u, m_Depth >> level) : 1u;
}

// `out` is left untouched when the level does not exist.
Result CDspTextureBase::GetLevelDesc(std::uint32_t level, SurfaceDesc& out) const {
    if (level >= m_Levels) return kErrInvalidCall;
    out.format = m_Info->format;
    out.type = ResourceType::Surface;
    out.usage = m_Usage;
    out.pool = m_Pool;
    out.width = LevelWidth(level);
    out.height = LevelHeight(level);
    return kOk;
}

// Each call makes a new surface object, but the lock state lives in the texture's slot, so two
// surfaces of one level cannot both be locked. The texture itself must be owned by a shared_ptr
// for shared_from_this to work.
std::shared_ptr<IDspSurface> CDspTextureBase::GetSurfaceLevel(std::uint32_t level) {
    if (m_Kind != TextureKind::Texture2D || level >= m_Levels) return nullptr;
    return std::make_shared<CDspTextureSurface>(shared_from_this(), 0, level);
}

std::shared_ptr<IDspSurface> CDspTextureBase::GetCubeMapSurface(CubeFace face, std::uint32_t level) {
    const auto f = static_cast<std::uint32_t>(face);
    // The face is compared as unsigned, so a negative enum value is refused too.
    if (m_Kind != TextureKind::Cube || level >= m_Levels || f >= 6) return nullptr;
    return std::make_shared<CDspTextureSurface>(shared_from_this(), f, level);
}

std::uint32_t CDspTextureBase::ImagePitch(std::uint32_t level) const {
    return FormatRowPitch(*m_Info, LevelWidth(level));
}

// Covers all slices of a volume level, one after another; for other kinds GetDepth gives 1.
std::uint64_t CDspTextureBase::ImageSize(std::uint32_t level) const {
    return FormatImageSize(*m_Info, LevelWidth(level), LevelHeight(level)) * GetDepth(level);
}

// Creates the CPU copy on first use, filled with zeros. If the GPU has already written the
// texture, those zeros are not its content, so the slot starts out stale. No read-back happens
// here: callers that need the real texels go through Refresh().
std::vector<std::uint8_t>& CDspTextureBase::Image(std::uint32_t face, std::uint32_t level) {
    ImageSlot& slot = Slot(face, level);
    if (!slot.present) {
        slot.bytes.assign(ImageSize(level), 0);
        slot.present = true;
        slot.stale = m_GpuWritten;
    }
    return slot.bytes;
}

void CDspTextureBase::Refresh(std::uint32_t face, std::uint32_t level) {
    ImageSlot& slot = Slot(face, level);
    // Makes sure the bytes exist before ReadBack is given them, and sets the stale mark that the
    // test below relies on.
    Image(face, level);
    // Targets change on the GPU behind the CPU copy: read them back before every access.
    const bool gpuWrites = (m_Usage & (kUsageRenderTarget | kUsageDepthStencil)) != 0;
    if (gpuWrites || slot.stale) ReadBack(face, level, slot.bytes);
    slot.stale = false;
}

// The reference is to the slot's own bytes, so later locks, writes and refreshes of the same image
// show through it.
const std::vector<std::uint8_t>& CDspTextureBase::ReadImage(std::uint32_t face, std::uint32_t level) {
    Refresh(face, level);
    return Slot(face, level).bytes;
}

// Gives a pointer into the full image at the rectangle's corner, so the pitch is that of the whole
// level and not of the rectangle. An image takes one lock at a time, and depth formats are
// refused.
Result CDspTextureBase::LockImage(std::uint32_t face, std::uint32_t level, const Rect* rect, std::uint32_t flags,
                                  LockedRect& out) {
    if (level >= m_Levels || face >= FaceCount() || m_Info->depth) return kErrInvalidCall;
    ImageSlot& slot = Slot(face, level);
    if (slot.locked) return kErrInvalidCall;
    const std::int32_t w = static_cast<std::int32_t>(LevelWidth(level));
    const std::int32_t h = static_cast<std::int32_t>(LevelHeight(level));
    Rect r = rect ? *rect : Rect{0, 0, w, h};
    if (!ValidRect(r, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h))) return kErrInvalidCall;
    // The OR catches either coordinate off the 4 × 4 block grid: left 4 and top 6 give 6, and 6 &
    // 3 is 2, so the lock is refused.
    if (m_Info->compressed && ((r.left | r.top) & 3)) return kErrInvalidCall;
    // A discarding lock skips the read-back, so the bytes may be old and the caller is expected to
    // overwrite the rectangle. A stale mark survives it, and the next ordinary access still reads
    // back.
    if (flags & kLockDiscard)
        Image(face, level);
    else
        Refresh(face, level);
    slot.locked = true;
    slot.readOnly = (flags & kLockReadOnly) != 0;
    // Kept for UnlockImage, which uploads just this rectangle.
    slot.lockRect = r;
    const std::uint32_t pitch = ImagePitch(level);
    // Compressed images are addressed in blocks. With 8-byte blocks, left 32 and top 16 give row 4
    // and column 8 × 8 = 64 bytes, so the pointer is 4 × pitch + 64 into the image.
    const std::uint32_t row = m_Info->compressed ? static_cast<std::uint32_t>(r.top) / 4 : static_cast<std::uint32_t>(r.top);
    const std::uint32_t column = m_Info->compressed ? static_cast<std::uint32_t>(r.left) / 4 * m_Info->bytesPerBlock
                                                    : static_cast<std::uint32_t>(r.left) * m_Info->bytesPerBlock;
    out.pitch = static_cast<std::int32_t>(pitch);
    out.bits = slot.bytes.data() + static_cast<std::size_t>(row) * pitch + column;
    return kOk;
}

// Ends the lock and sends the locked rectangle to Upload, unless the lock was read-only. Whatever
// was written through the pointer reaches Upload at this point and not before.
Result CDspTextureBase::UnlockImage(std::uint32_t face, std::uint32_t level) {
    if (level >= m_Levels || face >= FaceCount()) return kErrInvalidCall;
    ImageSlot& slot = Slot(face, level);
    if (!slot.locked) return kErrInvalidCall;
    slot.locked = false;
    if (!slot.readOnly) Upload(face, level, slot.lockRect);
    return kOk;
}

// Copies the caller's rows into the CPU copy and uploads the rectangle, without taking a lock. The
// rectangle must lie inside the level, with left and top on multiples of 4 for compressed formats,
// since the offsets are computed from it directly. On a volume it reaches the first slice.
void CDspTextureBase::WriteImage(std::uint32_t face, std::uint32_t level, const Rect& rect,
                                 const std::uint8_t* source, std::uint32_t sourcePitch) {
    std::vector<std::uint8_t>& bytes = Image(face, level);
    Slot(face, level).stale = false;
    const std::uint32_t pitch = ImagePitch(level);
    const std::uint32_t firstRow = m_Info->compressed ? static_cast<std::uint32_t>(rect.top) / 4 : static_cast<std::uint32_t>(rect.top);
    // Counted in rows of blocks for compressed formats, to match `firstRow`.
    const std::uint32_t rows = FormatRowCount(*m_Info, static_cast<std::uint32_t>(rect.bottom - rect.top));
    const std::uint32_t rowBytes = FormatRowPitch(*m_Info, static_cast<std::uint32_t>(rect.right - rect.left));
    const std::uint32_t column = m_Info->compressed ? static_cast<std::uint32_t>(rect.left) / 4 * m_Info->bytesPerBlock
                                                    : static_cast<std::uint32_t>(rect.left) * m_Info->bytesPerBlock;
    // Row by row, because the source pitch and the level's pitch may differ.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(bytes.data() + static_cast<std::size_t>(firstRow + y) * pitch + column,
                    source + static_cast<std::size_t>(y) * sourcePitch, rowBytes);
    Upload(face, level, rect);
}

// Locks a whole volume level, all slices at once; there is no partial box. It shares the slot's
// lock flag with LockImage, so the two exclude each other.
Result CDspTextureBase::LockBox(std::uint32_t level, LockedBox& out, std::uint32_t flags) {
    if (m_Kind != TextureKind::Volume || level >= m_Levels) return kErrInvalidCall;
    ImageSlot& slot = Slot(0, level);
    if (slot.locked) return kErrInvalidCall;
    if (flags & kLockDiscard)
        Image(0, level);
    else
        Refresh(0, level);
    slot.locked = true;
    slot.readOnly = (flags & kLockReadOnly) != 0;
    slot.lockRect = Rect{0, 0, static_cast<std::int32_t>(LevelWidth(level)), static_cast<std::int32_t>(LevelHeight(level))};
    out.rowPitch = static_cast<std::int32_t>(ImagePitch(level));
    // Slices lie back to back in the slot, so slice z starts at z × slicePitch.
    out.slicePitch = static_cast<std::int32_t>(FormatImageSize(*m_Info, LevelWidth(level), LevelHeight(level)));
    out.bits = slot.bytes.data();
    return kOk;
}

Result CDspTextureBase::UnlockBox(std::uint32_t level) {
    if (m_Kind != TextureKind::Volume) return kErrInvalidCall;
    // UnlockImage checks the level and the lock, then uploads with the full-face rectangle that
    // LockBox stored.
    return UnlockImage(0, level);
}

SurfaceDesc CDspTextureSurface::GetDesc() const {
    SurfaceDesc desc;
    // The result can be ignored for surfaces from GetSurfaceLevel and GetCubeMapSurface, which
    // check the level before making one.
    m_Texture->GetLevelDesc(m_Level, desc);
    return desc;
}

Result CDspTextureSurface::LockRect(LockedRect& out, const Rect* rect, std::uint32_t flags) {
    return m_Texture->LockImage(m_Face, m_Level, rect, flags, out);
}

Result CDspTextureSurface::UnlockRect() { return m_Texture->UnlockImage(m_Face, m_Level); }

// ---- buffers ----

CDspBufferStore::CDspBufferStore(std::uint32_t length, std::uint32_t usage, Pool pool,
                                 std::shared_ptr<DspResourceTracker> tracker)
    : m_Bytes(length, 0), m_Usage(usage), m_Pool(pool), m_Ticket(std::move(tracker), pool) {}

// Locks a byte range of the CPU copy, one lock at a time. Size 0 means up to the end: in a buffer
// of 100 bytes, offset 40 and size 0 lock 60 bytes.
Result CDspBufferStore::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
    if (!data || m_Locked) return kErrInvalidCall;
    const std::uint32_t length = Length();
    // Has to precede the subtractions below, which would wrap for a larger offset. An offset equal
    // to the length passes and locks nothing.
    if (offset > length) return kErrInvalidCall;
    if (size == 0) size = length - offset;
    // Compared with the remainder because offset + size could overflow 32 bits.
    if (size > length - offset) return kErrInvalidCall;
    m_Locked = true;
    m_ReadOnly = (flags & kLockReadOnly) != 0;
    m_LockOffset = offset;
    m_LockSize = size;
    *data = m_Bytes.data() + offset;
    return kOk;
}

// Returns the range that may have changed. It is empty after a read-only lock or a failed call, so
// the caller can tell there is nothing to pass on.
Result CDspBufferStore::Unlock(std::uint32_t& offset, std::uint32_t& size) {
    offset = size = 0;
    if (!m_Locked) return kErrInvalidCall;
    m_Locked = false;
    if (!m_ReadOnly) {
        offset = m_LockOffset;
        size = m_LockSize;
    }
    return kOk;
}

// ---- effects ----

namespace {
// The handle is the position plus one, which keeps 0 free as an invalid value. Names are only
// appended, so handles given out earlier stay good.
std::uint32_t FindOrAdd(std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        names.push_back(name);
        return static_cast<std::uint32_t>(names.size());
    }
    return static_cast<std::uint32_t>(it - names.begin()) + 1;
}
}  // namespace

// An unknown name is added and gets a handle, so a lookup does not fail for a missing technique.
std::uint32_t CDspNamedEffect::GetTechniqueByName(const std::string& name) { return FindOrAdd(m_Techniques, name); }

// Same handle scheme as for techniques; a new parameter starts with value 0 and no texture.
std::uint32_t CDspNamedEffect::GetParameterByName(const std::string& name) {
    for (std::size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i].name == name) return static_cast<std::uint32_t>(i) + 1;
    m_Parameters.push_back(Parameter{name, 0.0f, nullptr});
    return static_cast<std::uint32_t>(m_Parameters.size());
}

// Accepts just the handles given out so far; a bad one leaves the current technique in place.
Result CDspNamedEffect::SetTechnique(std::uint32_t technique) {
    if (technique == 0 || technique > m_Techniques.size()) return kErrInvalidCall;
    m_Technique = technique;
    return kOk;
}

Result CDspNamedEffect::SetTexture(std::uint32_t parameter, std::shared_ptr<IDspTexture> texture) {
    if (parameter == 0 || parameter > m_Parameters.size()) return kErrInvalidCall;
    m_Parameters[parameter - 1].texture = std::move(texture);
    return kOk;
}

Result CDspNamedEffect::SetFloat(std::uint32_t parameter, float value) {
    if (parameter == 0 || parameter > m_Parameters.size()) return kErrInvalidCall;
    // The number and the texture are separate fields, so setting one leaves the other alone.
    m_Parameters[parameter - 1].value = value;
    return kOk;
}

// Gives 0 for a parameter that was never set, and leaves `value` untouched for a bad handle.
Result CDspNamedEffect::GetFloat(std::uint32_t parameter, float& value) const {
    if (parameter == 0 || parameter > m_Parameters.size()) return kErrInvalidCall;
    value = m_Parameters[parameter - 1].value;
    return kOk;
}

// ---- shared checks ----

std::uint32_t FullMipChain(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
    // The largest side decides: 300 × 200 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, which is 9
    // levels. The 1u makes all-zero sizes give one level.
    std::uint32_t size = std::max({width, height, depth, 1u});
    std::uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

Result CheckTextureRequest(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t& levels,
                           std::uint32_t usage, Format format, Pool pool, const FormatInfo*& info) {
    // Set even when the request is refused; it is null for an unknown format.
    info = FindFormatInfo(format);
    if (!info || width == 0 || height == 0 || depth == 0 || width > 16384 || height > 16384 || depth > 2048)
        return kErrInvalidCall;
    // Render targets and depth buffers are accepted in the default pool alone, and the format must
    // support the use asked for.
    if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::Default) return kErrInvalidCall;
    if ((usage & kUsageRenderTarget) && !info->renderTarget) return kErrInvalidCall;
    if ((usage & kUsageDepthStencil) && !info->depth) return kErrInvalidCall;
    // The requested count is cut to the full chain: for 256 × 64, both 0 and 20 become 9, while 3
    // stays 3.
    const std::uint32_t full = FullMipChain(width, height, depth);
    // Generated mip maps expose one level, as the original API does.
    if (usage & kUsageAutoGenMipMap)
        levels = 1;
    else if (levels == 0 || levels > full)
        levels = full;
    return kOk;
}

// Calls the function at every texel centre of each face and level, building a level in a buffer of
// its own before handing it to the texture in one piece.
Result FillTextureOnCpu(CDspTextureBase& texture, const TexelFillFunction& function) {
    const FormatInfo& info = texture.Info();
    std::uint8_t probe[16];
    const float zero[4] = {0, 0, 0, 0};
    // A trial pack finds out whether the format can be written texel by texel before anything in
    // the texture changes.
    if (!function || !PackTexel(info, zero, probe)) return kErrInvalidCall;
    // The input says nothing about the face, so every face of a cube is evaluated with the same
    // coordinates.
    for (std::uint32_t face = 0; face < texture.FaceCount(); ++face) {
        for (std::uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
            const std::uint32_t w = texture.LevelWidth(level), h = texture.LevelHeight(level);
            const std::uint32_t d = texture.GetDepth(level);
            const std::uint32_t pitch = texture.ImagePitch(level);
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pitch) * h * d);
            TexelFillInput in{};
            in.sizeU = 1.0f / static_cast<float>(w);
            in.sizeV = 1.0f / static_cast<float>(h);
            in.sizeW = 1.0f / static_cast<float>(d);
            for (std::uint32_t z = 0; z < d; ++z) {
                in.w = (static_cast<float>(z) + 0.5f) * in.sizeW;
                for (std::uint32_t y = 0; y < h; ++y) {
                    in.v = (static_cast<float>(y) + 0.5f) * in.sizeV;
                    // Slices follow each other without gaps, as in the texture's own copy: with h
                    // = 4, row 1 of slice 2 is row 9.
                    std::uint8_t* row = bytes.data() + (static_cast<std::size_t>(z) * h + y) * pitch;
                    for (std::uint32_t x = 0; x < w; ++x) {
                        // The half places the sample at the texel's centre: a width of 4 gives
                        // 0.125, 0.375, 0.625 and 0.875.
                        in.u = (static_cast<float>(x) + 0.5f) * in.sizeU;
                        // Channels the function does not set stay 0.
                        float rgba[4] = {0, 0, 0, 0};
                        function(in, rgba);
                        PackTexel(info, rgba, row + static_cast<std::size_t>(x) * info.bytesPerBlock);
                    }
                }
            }
            if (texture.GetKind() == TextureKind::Volume) {
                LockedBox box;
                // WriteImage handles a single slice, so volumes go through a box lock. Discarding
                // is right here because the whole level is replaced. The lock fails if the level
                // is already locked, and levels filled before that keep their new texels.
                if (Failed(texture.LockBox(level, box, kLockDiscard))) return kErrInvalidCall;
                std::memcpy(box.bits, bytes.data(), bytes.size());
                texture.UnlockBox(level);
            } else {
                texture.WriteImage(face, level, Rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)},
                                   bytes.data(), pitch);
            }
        }
    }
    return kOk;
}

}  // namespace gpu
