/*
 * Keeps textures and pixel buffers in a table of reference-counted entries addressed by integer
 * handles. Creation builds the device resource first and then inserts the entry, so a failed
 * creation takes up no handle; later calls turn the handle back into its entry through Live. One
 * lock is tracked for the whole service by handle and surface. Insertions, final releases and
 * sampler changes raise a shared flag, which the service hook lets other code read and clear.
 * Around a device reset OnDeviceLost has to run before OnDeviceReset, because the second rebuilds
 * just the entries that have no resource.
 */
#include "DspBaseTexturesDX9.h"

#include <algorithm>

#include "BaseAssert.h"
#include "BaseStringConversion.h"
#include "DspBaseMainDX9.h"
#include "DspDevice.h"
#include "DspDisplayServices.h"
#include "DspFatalError.h"
#include "DspFormats.h"
#include "DspImageFile.h"
#include "FsPath.h"

// The table, creation, release, locks, copies, sampler states and the device reset. Loading from files and
// streams, pixel buffers and saving are in DspBaseTexturesDX9Load.cpp.

namespace {

// Returns a reference to the pointer itself, so Create and Destroy can assign the instance that
// the getters read.
CDspBaseTexturesDX9*& TexturesInstance() {
    static CDspBaseTexturesDX9* instance = nullptr;
    return instance;
}

// Looks at the low three bits of the mode and drops the rest. Reading alone gives the read-only
// flag; reading with writing, or writing alone, gives no access flag, so the device expects the
// texels to change.
std::uint32_t LockFlags(std::uint32_t mode) {
    const std::uint32_t m = mode & 7u;
    std::uint32_t flags = ((m & DSP_LOCK_READ) && !(m & DSP_LOCK_WRITE)) ? gpu::kLockReadOnly : 0u;
    if (m & DSP_LOCK_DONOTWAIT) flags |= 0x4000u;  // do not wait: nothing waits on this device
    return flags;
}

bool InDefaultPool(std::uint32_t flags) { return DspUsageToPool(flags) == gpu::Pool::Default; }

// Adapts the service interface to the one texture instance. The instance is looked up on each call
// and not stored, so the static hook stays usable after Destroy and a new Create. While there is
// no instance, queries give null or false and the notifications do nothing.
class CDspTextureServiceHook : public IDspTextureService {
public:
    void Create(gpu::IDspDevice& device, std::int32_t capacity) override { CDspBaseTexturesDX9::Create(device, capacity); }
    void Destroy() override { CDspBaseTexturesDX9::Destroy(); }
    void OnDeviceLost() override {
        if (CDspBaseTexturesDX9* t = CDspBaseTexturesDX9::GetInstance()) t->OnDeviceLost();
    }
    void OnDeviceReset() override {
        if (CDspBaseTexturesDX9* t = CDspBaseTexturesDX9::GetInstance()) t->OnDeviceReset(t->GetDevice());
    }
    std::shared_ptr<gpu::IDspSurface> GetSurfaceLevel0(std::int32_t handle) override { return GetSurface(handle, 0, 0); }
    std::shared_ptr<gpu::IDspSurface> GetSurface(std::int32_t handle, std::uint32_t level, std::uint32_t face) override {
        CDspBaseTexturesDX9* t = CDspBaseTexturesDX9::GetInstance();
        return t ? t->GetSurface(handle, level, face) : nullptr;
    }
    bool GetBinding(std::int32_t handle, SDspTextureBinding& out) override {
        CDspBaseTexturesDX9* t = CDspBaseTexturesDX9::GetInstance();
        const SDspTextureEntry* e = t ? t->GetEntry(handle) : nullptr;
        // False leaves the output untouched. True means that the handle is live, not that there is
        // something to bind: an entry whose resource was released in OnDeviceLost still gives
        // true, with a null texture.
        if (!e) return false;
        out.texture = e->texture;
        out.flags = e->flags;
        out.useOwnSamplerStates = e->useOwnSamplerStates;
        out.samplerStates = e->samplerStates;
        return true;
    }
    bool GetSamplerStatesChanged() const override {
        const CDspBaseTexturesDX9* t = CDspBaseTexturesDX9::GetInstance();
        return t && t->HaveSamplerStatesChanged();
    }
    void ClearSamplerStatesChanged() override {
        if (CDspBaseTexturesDX9* t = CDspBaseTexturesDX9::GetInstance()) t->ClearSamplerStatesChanged();
    }
};

}  // namespace

void CDspBaseTextures::SetSearchPath(const std::string& path, std::uint32_t index) {
    if (index < 2) m_SearchPaths[index] = path;
}

// An index of 2 or more reads directory 0, whereas SetSearchPath ignores such an index.
const std::string& CDspBaseTextures::GetSearchPath(std::uint32_t index) const { return m_SearchPaths[index < 2 ? index : 0]; }

CDspBaseTextures* DspGetTextures() {
    return TexturesInstance();
}

IDspTextureService& DspTextureService() {
    static CDspTextureServiceHook hook;
    return hook;
}

// Paths that differ in folder, case or extension share a key: Common/Wood.DDS and wood.tga both
// give wood, and FindByName then finds the same entry for either.
std::string DspTextureNameKey(const std::string& path) { return ToLower(CFsPath(path).GetFileTitle()); }

// ---- instance ----

CDspBaseTexturesDX9::CDspBaseTexturesDX9(gpu::IDspDevice& device, std::int32_t capacity)
    : m_Device(&device), m_Table(capacity), m_Entries(static_cast<std::size_t>(std::max(capacity, 0))) {}

// A second call while an instance exists returns false and keeps the first instance with its own
// device and capacity.
bool CDspBaseTexturesDX9::Create(gpu::IDspDevice& device, std::int32_t capacity) {
    if (TexturesInstance()) return false;
    TexturesInstance() = new CDspBaseTexturesDX9(device, capacity);
    return true;
}

// Clearing the pointer makes the getters return null afterwards and a repeated call harmless,
// since deleting null does nothing.
void CDspBaseTexturesDX9::Destroy() {
    delete TexturesInstance();
    TexturesInstance() = nullptr;
}

CDspBaseTexturesDX9* CDspBaseTexturesDX9::GetInstance() {
    return TexturesInstance();
}

// The cast turns -1 into the largest unsigned value and the addition wraps around, so a 32-bit
// count of 5 becomes 4. Pixel buffers are counted as well, because they pass through Insert and
// Release too.
void CDspBaseTexturesDX9::CountTexture(std::int32_t delta) {
    if (CDspBaseMainDX9* display = CDspBaseMainDX9::GetInstance())
        display->GetFrameStatistics().liveTextures += static_cast<std::uint32_t>(delta);
}

float CDspBaseTexturesDX9::DisplaySizeBias() {
    const CDspBaseMain* display = DspGetDisplay();
    return display ? display->GetDisplayParameters().textureSizeBias : 0.0f;
}

// The gate for handles: the table is asked before the vector is indexed, and callers pass -1
// without checking it themselves. The pointer is borrowed and dangles once the last reference is
// released.
SDspTextureEntry* CDspBaseTexturesDX9::Live(std::int32_t handle) const {
    return m_Table.IsUsed(handle) ? m_Entries[static_cast<std::size_t>(handle)].get() : nullptr;
}

const SDspTextureEntry* CDspBaseTexturesDX9::GetEntry(std::int32_t handle) const { return Live(handle); }

// Takes over the entry and returns its handle with one reference held for the caller. The table
// and m_Entries use the same index: the table gets the bare pointer, m_Entries owns the object.
std::int32_t CDspBaseTexturesDX9::Insert(std::unique_ptr<SDspTextureEntry> entry) {
    const std::int32_t handle = m_Table.Add(entry.get());
    // The table took no entry. The unique_ptr deletes it on return, so callers have nothing to
    // clean up.
    if (handle < 0) {
        ReleaseResource(*entry);
        return -1;
    }
    entry->references = 1;
    m_Entries[static_cast<std::size_t>(handle)] = std::move(entry);
    CountTexture(1);
    // A stage may still hold this handle from a texture freed before: it must bind the new one.
    m_SamplerStatesChanged = true;
    return handle;
}

// Drops the entry's own share. A surface handed out earlier by GetSurface stays alive until its
// holder lets go of it.
void CDspBaseTexturesDX9::ReleaseResource(SDspTextureEntry& entry) {
    entry.texture.reset();
    entry.surface.reset();
}

// ---- references ----

std::int32_t CDspBaseTexturesDX9::AddRef(std::int32_t handle, SDspTextureInfo& info) {
    SDspTextureEntry* e = Live(handle);
    if (!e) return -1;
    ++e->references;
    info = e->info;
    return handle;
}

std::int32_t CDspBaseTexturesDX9::AddRefHandle(std::int32_t handle) {
    SDspTextureEntry* e = Live(handle);
    if (!e) return -1;
    ++e->references;
    return handle;
}

// Gives back one reference; with a count of 2 just the number changes, with 1 the entry is taken
// apart. The handle must not be used after that, as its slot can go to a new texture.
void CDspBaseTexturesDX9::Release(std::int32_t handle) {
    SDspTextureEntry* e = Live(handle);
    if (!e) return;
    if (e->references > 1) {
        --e->references;
        return;
    }
    // The name goes with the entry, otherwise FindByName would keep returning a freed handle.
    if (!e->nameKey.empty()) m_Names.erase(e->nameKey);
    // This has to come before the table removal: Unlock looks the handle up through Live and would
    // skip UnlockRect for an entry that is already gone.
    if (m_LockedHandle == handle) Unlock();
    m_Table.Remove(handle);
    m_Entries[static_cast<std::size_t>(handle)].reset();
    CountTexture(-1);
    // A stage holding the handle binds nothing from now on, not the freed texture.
    m_SamplerStatesChanged = true;
}

std::int32_t CDspBaseTexturesDX9::FindByName(const std::string& path) {
    const auto it = m_Names.find(DspTextureNameKey(path));
    return it == m_Names.end() ? -1 : it->second;
}

const SDspTextureInfo* CDspBaseTexturesDX9::GetInfoPointer(std::int32_t handle) {
    const SDspTextureEntry* e = Live(handle);
    // Points into the entry, so it is valid until the last Release, and its values change when the
    // resource is created again. GetInfo copies instead.
    return e ? &e->info : nullptr;
}

bool CDspBaseTexturesDX9::GetInfo(std::int32_t handle, SDspTextureInfo& out) {
    const SDspTextureEntry* e = Live(handle);
    if (!e) return false;
    out = e->info;
    return true;
}

bool CDspBaseTexturesDX9::GetName(std::int32_t handle, std::string& out) {
    const SDspTextureEntry* e = Live(handle);
    if (!e) return false;
    out = e->nameKey;
    return true;
}

// ---- creation ----

bool CDspBaseTexturesDX9::CreateResource(SDspTextureEntry& entry, std::uint32_t format, std::uint32_t width,
                                         std::uint32_t height) {
    const std::uint32_t flags = entry.flags;
    // A count of 0 asks Direct3D for the whole mip chain. When both flags are set, the single
    // level wins.
    const std::uint32_t levels = (flags & DSP_USAGE_SINGLELEVEL) ? 1u : (flags & DSP_USAGE_AUTOGENMIPMAP) ? 0u : 1u;
    const gpu::Format deviceFormat = DspFormatToD3D(format);
    const std::uint32_t usage = DspUsageToD3D(flags);
    const gpu::Pool pool = DspUsageToPool(flags);
    // An unknown kind matches no case and keeps this error, so it takes the same failure path as a
    // refused creation.
    gpu::Result r = gpu::kErrInvalidCall;
    switch (entry.kind) {
    case DSP_TEXKIND_2D:
        r = m_Device->CreateTexture(width, height, levels, usage, deviceFormat, pool, entry.texture);
        break;
    case DSP_TEXKIND_VOLUME:
        r = m_Device->CreateVolumeTexture(width, height, height, levels, usage, deviceFormat, pool, entry.texture);
        break;
    case DSP_TEXKIND_CUBE:
        r = m_Device->CreateCubeTexture(width, levels, usage, deviceFormat, pool, entry.texture);
        break;
    case DSP_TEXKIND_PIXELBUFFER:
        // The pool worked out above is not used here; pixel buffers are placed in system memory
        // whatever the flags say.
        r = m_Device->CreateOffscreenPlainSurface(width, height, deviceFormat, gpu::Pool::SystemMem, entry.surface);
        break;
    default:
        break;
    }
    if (gpu::Failed(r)) {
        ReleaseResource(entry);
        DspFatalError(r, entry.kind == DSP_TEXKIND_PIXELBUFFER ? "Create pixelbuffer" : "Create Texture");
        return false;
    }
    entry.deviceFormat = static_cast<std::uint32_t>(deviceFormat);
    // The requested format is recorded, not the device's own code, because OnDeviceReset passes it
    // back to this method.
    entry.info.format = format;
    entry.info.deviceFormat = format;
    entry.info.kind = entry.kind;
    entry.info.bitsPerPixel = DspGetBitsPerPixel(format);
    if (entry.texture) {
        gpu::SurfaceDesc desc;
        // The size is read back from the device: a cube asked for with width 128 and height 64 is
        // recorded as 128 by 128, as its height argument plays no part.
        entry.texture->GetLevelDesc(0, desc);
        entry.info.width = desc.width;
        entry.info.height = desc.height;
        entry.info.mipLevels = static_cast<std::uint16_t>(entry.texture->GetLevelCount());
    } else {
        entry.info.width = width;
        entry.info.height = height;
        entry.info.mipLevels = 0;
    }
    return true;
}

std::int32_t CDspBaseTexturesDX9::Create(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t flags, std::uint32_t kind) {
    // Direct3D 9 allows render targets in the default pool alone and refuses managed dynamic
    // textures. The flag also makes OnDeviceLost release these entries before a reset.
    if (flags & (DSP_USAGE_RENDERTARGET | DSP_USAGE_DYNAMIC)) flags |= DSP_USAGE_DEFAULTPOOL;
    auto entry = std::make_unique<SDspTextureEntry>();
    entry->kind = kind;
    // The caller's flags are replaced for a pixel buffer. The system-memory flag is what makes the
    // device-loss and reset loops pick the entry up.
    entry->flags = kind == DSP_TEXKIND_PIXELBUFFER ? static_cast<std::uint32_t>(DSP_USAGE_SYSTEMMEM) : flags;
    if (!CreateResource(*entry, format, width, height)) return -1;
    return Insert(std::move(entry));
}

std::int32_t CDspBaseTexturesDX9::CreatePixelBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t format) {
    return Create(format, width, height, DSP_USAGE_SYSTEMMEM, DSP_TEXKIND_PIXELBUFFER);
}

// ---- locks ----

std::shared_ptr<gpu::IDspSurface> CDspBaseTexturesDX9::LockSurfaceOf(const SDspTextureEntry& entry) const {
    // Level 0 stands for the entry, and for a cube just its positive X face. A volume has no such
    // surface and gives null.
    switch (entry.kind) {
    case DSP_TEXKIND_2D: return entry.texture ? entry.texture->GetSurfaceLevel(0) : nullptr;
    case DSP_TEXKIND_CUBE: return entry.texture ? entry.texture->GetCubeMapSurface(gpu::CubeFace::PositiveX, 0) : nullptr;
    case DSP_TEXKIND_PIXELBUFFER: return entry.surface;
    default: return nullptr;
    }
}

bool CDspBaseTexturesDX9::Lock(std::int32_t handle, SDspTextureLock& out, std::uint32_t mode) {
    SDspTextureEntry* e = Live(handle);
    if (m_LockedHandle != -1 || !e) return false;
    // Direct3D 9 cannot lock a default-pool texture unless it was created as dynamic.
    if (InDefaultPool(e->flags) && !(e->flags & DSP_USAGE_DYNAMIC)) return false;
    if (e->kind == DSP_TEXKIND_VOLUME) {
        AssertFailedMsg(".\\DspBaseTexturesDX9.cpp", 912, "CDspBaseTexturesDX9::Lock", "%s",
                        "Locking volume textures isn't supported yet");
        return false;
    }
    if (e->kind != DSP_TEXKIND_2D && e->kind != DSP_TEXKIND_CUBE && e->kind != DSP_TEXKIND_PIXELBUFFER) {
        AssertFailedMsg(".\\DspBaseTexturesDX9.cpp", 916, "CDspBaseTexturesDX9::Lock", "%s", "");
        return false;
    }
    std::shared_ptr<gpu::IDspSurface> surface = LockSurfaceOf(*e);
    gpu::LockedRect locked;
    // For cubes the mode is ignored, so even a read request is locked without flags.
    const std::uint32_t flags = e->kind == DSP_TEXKIND_CUBE ? 0u : LockFlags(mode);
    // On failure neither the output nor the lock state has been touched, so a later Lock can still
    // succeed.
    if (!surface || gpu::Failed(surface->LockRect(locked, nullptr, flags))) return false;
    const gpu::SurfaceDesc desc = surface->GetDesc();
    out.format = e->info.format;
    out.width = desc.width;
    out.height = desc.height;
    // Rows lie this many bytes apart, which can exceed the width times the pixel size, so callers
    // must step by the pitch.
    out.pitch = static_cast<std::uint32_t>(locked.pitch);
    out.bits = locked.bits;
    m_LockedHandle = handle;
    // Holding the surface lets Unlock release the very object that was locked.
    m_LockedSurface = std::move(surface);
    return true;
}

// Both lock fields are cleared before any test, so the next Lock is possible whichever way this
// ends. With nothing locked the surface is null and the call returns.
void CDspBaseTexturesDX9::Unlock() {
    const std::int32_t handle = m_LockedHandle;
    m_LockedHandle = -1;
    const std::shared_ptr<gpu::IDspSurface> surface = std::move(m_LockedSurface);
    if (!Live(handle) || !surface) return;
    surface->UnlockRect();
}

// Leaves m_LockedHandle alone, so Unlock does not end this lock; the caller must pair it with
// UnlockPixelBuffer on the same handle.
void* CDspBaseTexturesDX9::LockPixelBuffer(std::int32_t handle, std::uint32_t mode) {
    const SDspTextureEntry* e = Live(handle);
    if (!e) return nullptr;
    std::shared_ptr<gpu::IDspSurface> surface = LockSurfaceOf(*e);
    gpu::LockedRect locked;
    if (!surface || gpu::Failed(surface->LockRect(locked, nullptr, LockFlags(mode)))) return nullptr;
    return locked.bits;
}

void CDspBaseTexturesDX9::UnlockPixelBuffer(std::int32_t handle) {
    const SDspTextureEntry* e = Live(handle);
    if (!e) return;
    if (std::shared_ptr<gpu::IDspSurface> surface = LockSurfaceOf(*e)) surface->UnlockRect();
}

// ---- device access ----

bool CDspBaseTexturesDX9::GetTexture2D(std::int32_t handle, std::shared_ptr<gpu::IDspTexture>& out) const {
    const SDspTextureEntry* e = Live(handle);
    // A dead handle or another kind sets the output to null, so a texture from an earlier call
    // cannot be mistaken for the result. The cube and volume getters follow the same rule.
    out = e && e->kind == DSP_TEXKIND_2D ? e->texture : nullptr;
    return out != nullptr;
}

bool CDspBaseTexturesDX9::GetCubeTexture(std::int32_t handle, std::shared_ptr<gpu::IDspTexture>& out) const {
    const SDspTextureEntry* e = Live(handle);
    out = e && e->kind == DSP_TEXKIND_CUBE ? e->texture : nullptr;
    return out != nullptr;
}

bool CDspBaseTexturesDX9::GetVolumeTexture(std::int32_t handle, std::shared_ptr<gpu::IDspTexture>& out) const {
    const SDspTextureEntry* e = Live(handle);
    out = e && e->kind == DSP_TEXKIND_VOLUME ? e->texture : nullptr;
    return out != nullptr;
}

std::shared_ptr<gpu::IDspSurface> CDspBaseTexturesDX9::GetSurface(std::int32_t handle, std::uint32_t level,
                                                                  std::uint32_t face) const {
    const SDspTextureEntry* e = Live(handle);
    if (!e) return nullptr;
    // The result shares ownership. A default-pool surface still held elsewhere during a device
    // loss makes a Direct3D 9 reset fail, so callers should keep it briefly. Level and face have
    // no effect on a pixel buffer.
    switch (e->kind) {
    case DSP_TEXKIND_2D: return e->texture ? e->texture->GetSurfaceLevel(level) : nullptr;
    case DSP_TEXKIND_CUBE:
        return e->texture ? e->texture->GetCubeMapSurface(static_cast<gpu::CubeFace>(face), level) : nullptr;
    case DSP_TEXKIND_PIXELBUFFER: return e->surface;
    default: return nullptr;
    }
}

bool CDspBaseTexturesDX9::GetRenderTargetData(std::int32_t pixelBuffer,
                                              const std::shared_ptr<gpu::IDspSurface>& renderTarget) {
    const SDspTextureEntry* e = Live(pixelBuffer);
    if (!e || e->kind != DSP_TEXKIND_PIXELBUFFER || !e->surface) return false;
    // Direct3D 9 wants both surfaces equal in size and format, which is why GrabBackBuffer creates
    // its buffer from the back buffer's description.
    return !gpu::Failed(m_Device->GetRenderTargetData(renderTarget, e->surface));
}

// ---- copies ----

bool CDspBaseTexturesDX9::Copy(std::int32_t source, std::int32_t dest, std::int32_t x, std::int32_t y,
                               std::uint32_t mipLevel) {
    const SDspTextureEntry* s = Live(source);
    const SDspTextureEntry* d = Live(dest);
    if (!s || !d || s->kind != DSP_TEXKIND_2D || d->kind != DSP_TEXKIND_2D || !s->texture || !d->texture) return false;
    std::shared_ptr<gpu::IDspSurface> from = s->texture->GetSurfaceLevel(mipLevel);
    std::shared_ptr<gpu::IDspSurface> to = d->texture->GetSurfaceLevel(mipLevel);
    if (!from || !to) return false;
    const gpu::SurfaceDesc sd = from->GetDesc(), dd = to->GetDesc();
    const auto sw = static_cast<std::int32_t>(sd.width), sh = static_cast<std::int32_t>(sd.height);
    const bool sameFormat = s->deviceFormat == d->deviceFormat;
    const bool sourceTarget = (s->flags & DSP_USAGE_RENDERTARGET) != 0;
    const bool sourceSystem = (s->flags & DSP_USAGE_SYSTEMMEM) != 0;
    gpu::Result r;
    // The order of the branches matters: each tests for a device copy with narrower demands than
    // the general loader at the end. UpdateSurface needs a system-memory source, a default-pool
    // destination and equal formats.
    if (sameFormat && sourceSystem && !sourceTarget && InDefaultPool(d->flags)) {
        r = m_Device->UpdateSurface(from, nullptr, to, x, y);
    } else if (source != dest && InDefaultPool(s->flags) && InDefaultPool(d->flags)) {
        // The rectangle is cut at the right and lower edges: a source 100 wide at x = 200 in a
        // destination 256 wide ends at min(256, 300) = 256. The whole source is scaled into what
        // remains. Copying a texture onto itself is kept out, as StretchRect needs two different
        // surfaces.
        const gpu::Rect rect{x, y, std::min(static_cast<std::int32_t>(dd.width), x + sw),
                             std::min(static_cast<std::int32_t>(dd.height), y + sh)};
        r = m_Device->StretchRect(from, nullptr, to, &rect, gpu::TextureFilter::Linear);
    } else if (sourceTarget && (d->flags & DSP_USAGE_SYSTEMMEM) && sameFormat) {
        // Reads a render target back into system memory, taking the whole level.
        r = m_Device->GetRenderTargetData(from, to);
    } else {
        // Other pairs, such as differing formats outside the default pool, are converted by the
        // loader. The rectangle has the source's size, so no filter is needed.
        const gpu::Rect rect{x, y, x + sw, y + sh};
        r = gpu::LoadSurfaceFromSurface(to, &rect, from, nullptr, gpu::ImageFilter::None);
    }
    return !gpu::Failed(r);
}

void CDspBaseTexturesDX9::CopyPixelBufferToTexture(std::int32_t buffer, std::int32_t texture, std::int32_t x,
                                                   std::int32_t y) {
    const SDspTextureEntry* b = Live(buffer);
    const SDspTextureEntry* t = Live(texture);
    if (!b || !t || b->kind != DSP_TEXKIND_PIXELBUFFER || t->kind == DSP_TEXKIND_PIXELBUFFER || !b->surface) return;
    // Level 0 and face 0 are the target. A volume texture gives null here and is skipped.
    std::shared_ptr<gpu::IDspSurface> to = GetSurface(texture, 0, 0);
    if (!to) return;
    const gpu::SurfaceDesc bd = b->surface->GetDesc(), td = to->GetDesc();
    const auto w = static_cast<std::int32_t>(bd.width), h = static_cast<std::int32_t>(bd.height);
    // Surface rows count from the top, while y counts from the bottom. With a texture 256 high and
    // a buffer 64 high, y = 0 gives top 192 and y = 192 gives top 0.
    const auto top = static_cast<std::int32_t>(td.height) - h - y;
    if (InDefaultPool(t->flags)) {
        // UpdateSurface does not convert, so buffer and texture must share a format here; the
        // loader in the other branch can convert.
        m_Device->UpdateSurface(b->surface, nullptr, to, x, top);
    } else {
        const gpu::Rect rect{x, top, x + w, top + h};
        gpu::LoadSurfaceFromSurface(to, &rect, b->surface, nullptr, gpu::ImageFilter::None);
    }
}

// ---- sampler states ----

void CDspBaseTexturesDX9::SetSamplerColor(std::int32_t handle, std::uint32_t id, float r, float g, float b, float a) {
    SDspTextureEntry* e = Live(handle);
    // Any other id is ignored without raising the changed flag; SetSamplerFloat treats its id the
    // same way.
    if (!e || id != SAMPLER_BORDERCOLOR) return;
    e->samplerStates.borderColor[0] = r;
    e->samplerStates.borderColor[1] = g;
    e->samplerStates.borderColor[2] = b;
    e->samplerStates.borderColor[3] = a;
    m_SamplerStatesChanged = true;
}

void CDspBaseTexturesDX9::SetSamplerFloat(std::int32_t handle, std::uint32_t id, float value) {
    SDspTextureEntry* e = Live(handle);
    if (!e || id != SAMPLER_MIPMAPLODBIAS) return;
    e->samplerStates.mipLodBias = value;
    m_SamplerStatesChanged = true;
}

void CDspBaseTexturesDX9::SetSamplerState(std::int32_t handle, std::uint32_t id, std::uint32_t value) {
    SDspTextureEntry* e = Live(handle);
    if (!e) return;
    SDspSamplerStates& s = e->samplerStates;
    const bool oneLevel = e->info.mipLevels == 1;
    switch (id) {
    case SAMPLER_FILTER:
        s.magFilter = s.minFilter = value;
        // Linear filtering on a one-level texture stores no mip filter. Textures with generated
        // mipmaps are excepted, because Direct3D 9 can report one level for them although smaller
        // ones exist.
        s.mipFilter = oneLevel && !(e->flags & DSP_USAGE_AUTOGENMIPMAP) ? kFilterNone : value;
        break;
    case SAMPLER_MAGFILTER: s.magFilter = value; break;
    case SAMPLER_MINFILTER: s.minFilter = value; break;
    case SAMPLER_MIPFILTER: s.mipFilter = oneLevel ? kFilterNone : value; break;
    case SAMPLER_ADDRESS: s.addressU = s.addressV = s.addressW = value; break;
    case SAMPLER_ADDRESSU: s.addressU = value; break;
    case SAMPLER_ADDRESSV: s.addressV = value; break;
    case SAMPLER_ADDRESSW: s.addressW = value; break;
    case SAMPLER_MAXANISOTROPY: s.maxAnisotropy = value; break;
    case SAMPLER_PROJECTED: s.projected = value; break;
    case SAMPLER_SRGB: s.srgb = value; break;
    // Returning here skips the flag below, so an unknown id does not cause states to be applied
    // again.
    default: return;
    }
    m_SamplerStatesChanged = true;
}

void CDspBaseTexturesDX9::SetOwnSamplerStates(std::int32_t handle, bool on) {
    SDspTextureEntry* e = Live(handle);
    if (!e) return;
    // The stored states are kept when this is switched off, so switching it on again brings them
    // back.
    e->useOwnSamplerStates = on;
    m_SamplerStatesChanged = true;
}

// ---- device reset ----

void CDspBaseTexturesDX9::OnDeviceLost() {
    // The lock holds its own share of the surface, which would otherwise outlive the release
    // below.
    if (m_LockedHandle != -1) Unlock();
    // Direct3D 9 demands that default-pool resources are gone before a reset; entries with neither
    // flag keep theirs. Handles, counts, names and sampler states stay, as do the format and size
    // that OnDeviceReset needs.
    for (const std::unique_ptr<SDspTextureEntry>& e : m_Entries)
        if (e && (e->flags & (DSP_USAGE_SYSTEMMEM | DSP_USAGE_DEFAULTPOOL))) ReleaseResource(*e);
}

void CDspBaseTexturesDX9::OnDeviceReset(gpu::IDspDevice& device) {
    m_Device = &device;
    for (const std::unique_ptr<SDspTextureEntry>& e : m_Entries) {
        // Entries that still have a resource are left alone. One marked as not to be restored
        // keeps a live handle without a resource, so the getters return null for it.
        if (!e || !(e->flags & (DSP_USAGE_SYSTEMMEM | DSP_USAGE_DEFAULTPOOL)) || (e->flags & DSP_USAGE_NORESTORE) ||
            e->HasResource())
            continue;
        // An entry with a path is loaded from its file again. Without one, an empty resource of
        // the recorded format and size is created, and whoever filled it before must draw or copy
        // its contents again.
        if (!e->path.empty())
            ReloadEntry(*e);
        else
            CreateResource(*e, e->info.format, e->info.width, e->info.height);
    }
}
