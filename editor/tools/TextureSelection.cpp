/*
 * Moves terrain texture names between the current map's world, a cached list and the files on
 * disk. The world holds the slots and is looked up on each call, while m_Selection changes only in
 * ReadFromWorld and SetSelection and can therefore be older than the map. Passes over all slot
 * names notify the listeners slot by slot; writing a blocked flag does not. On the file side, a
 * label from ListDirectories goes into ListTextures, and previews are decoded through m_Loader.
 */
#include "TextureSelection.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <exception>

#include "BaseRegistration.h"
#include "BaseStringConversion.h"
#include "EdImageLoader.h"
#include "EdProductHub.h"
#include "EdTextureChangeListener.h"
#include "FsDirectoryListing.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "IFsPakFiles.h"

namespace {

// A plain, case-sensitive substring test that decides whether a name already carries its folder
// path or is a bare name still to be completed.
bool HasGfx(const std::string& name) {
    return name.find("gfx") != std::string::npos;
}

// Cuts a file name at its last "." unless that dot starts the name.
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The directory's entries; a folder that does not exist lists nothing.
std::vector<CFsDirectoryEntry> List(const std::string& pattern) {
    try {
        return CFsDirectoryListing(pattern).GetEntries();
    } catch (const std::exception&) {
        // One data root without a terrain folder must not stop the listing of the others.
        return {};
    }
}

}  // namespace

CTextureSelection::CTextureSelection() : m_Loader(std::make_unique<CEdImageLoader>()) {}

// Defined here because the header only forward-declares CEdImageLoader, and the unique_ptr needs
// the complete type to delete it.
CTextureSelection::~CTextureSelection() = default;

CGdWorld* CTextureSelection::World() {
    return CGdIdAdministration::GetInstance().GetWorld();
}

void CTextureSelection::Tell(int slot) const {
    // The loop runs over a copy because a listener that removes itself inside OnTextureChanged
    // would otherwise invalidate the iterators.
    const auto listeners = m_Listeners;
    for (const auto& [listener, name] : listeners) listener->OnTextureChanged(slot);
}

std::string CTextureSelection::GetTextureName(int slot) const {
    if (slot < 0 || slot >= kSlots) return "Error";
    const CGdWorld* world = World();
    return world ? world->GetTerrainTexture(uint32_t(slot)).Name : std::string();
}

int CTextureSelection::IsBlocked(int slot) const {
    // The conversion to unsigned comes first, so negative slots are well defined: -1 becomes 255
    // and is refused below as past 31, while 259 wraps to slot 3.
    const uint32_t index = uint32_t(slot) % 256u;
    const CGdWorld* world = World();
    if (!world || index >= uint32_t(kSlots)) return 0;
    return int(world->GetTerrainTexture(index).Value);
}

void CTextureSelection::SetBlocked(int slot, int flag) {
    const uint32_t index = uint32_t(slot) % 256u;
    CGdWorld* world = World();
    if (!world || index >= uint32_t(kSlots)) return;
    // The whole slot is read, changed and written back, which keeps its texture name.
    CGdWorld::STextureSlot texture = world->GetTerrainTexture(index);
    // The mask writes every slot's flag when it fills its buttons; an unchanged flag must not make the
    // terrain display load the slot's texture again.
    if (texture.Value == uint32_t(flag)) return;
    texture.Value = uint32_t(flag);
    world->SetTerrainTexture(index, texture);
}

void CTextureSelection::ReadFromWorld() {
    // Listeners are told inside GetTextures, before the assignment, so during those calls
    // GetSelection still returns the old names. Without a map the selection becomes empty.
    m_Selection = GetTextures();
}

std::vector<std::string> CTextureSelection::GetTextures() {
    std::vector<std::string> names;
    const CGdWorld* world = World();
    if (!world) return names;
    const std::string base = CEdProductHub::GetInstance().GetString(CEdProductHub::eBase);
    for (int i = 0; i < kSlots; ++i) {
        std::string name = world->GetTerrainTexture(uint32_t(i)).Name;
        if (!HasGfx(name)) name = base + "/gfx/terrain/" + name;
        names.push_back(name);
        Tell(i);
    }
    return names;
}

void CTextureSelection::SetSelection(const std::vector<std::string>& names) {
    m_Selection.clear();
    // The selection is replaced before the world is written, so listeners told by SetTextures
    // already see the new names. It is replaced even when there is no map.
    for (const std::string& name : names) m_Selection.push_back(WithoutExtension(name));
    SetTextures(m_Selection);
}

void CTextureSelection::SetTextures(const std::vector<std::string>& names) {
    CGdWorld* world = World();
    if (!world || names.empty()) return;
    for (int i = 0; i < kSlots; ++i) {
        CGdWorld::STextureSlot slot = world->GetTerrainTexture(uint32_t(i));
        // With three names, slots 0 to 2 take their own and slots 3 to 31 take names[0]. The check
        // for an empty list above is what makes front() valid.
        slot.Name = size_t(i) < names.size() ? names[size_t(i)] : names.front();
        world->SetTerrainTexture(uint32_t(i), slot);
        Tell(i);
    }
}

void CTextureSelection::AddListener(CEdTextureChangeListener* listener, const std::string& name) {
    m_Listeners.emplace_back(listener, name);
    BaseNoteRegistration(m_Listeners.back().second.c_str());
}

void CTextureSelection::RemoveListener(CEdTextureChangeListener* listener) {
    // Drops every entry of this listener, however often it was added; an unknown listener changes
    // nothing.
    std::erase_if(m_Listeners, [listener](const auto& entry) { return entry.first == listener; });
}

bool CTextureSelection::IsImageFile(const std::string& fileName) {
    // The comparison is case-sensitive, so "rock.dds" passes and "rock.DDS" does not.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ending = fileName.substr(dot + 1);
    return ending == "dds" || ending == "tga" || ending == "bmp" || ending == "jpg" || ending == "png" ||
           ending == "gif";
}

std::vector<std::string> CTextureSelection::ListDirectories() const {
    std::vector<std::string> labels;
    for (const std::string& root : CEdProductHub::GetInstance().GetProductList())
        for (const CFsDirectoryEntry& entry : List(".\\" + root + "\\gfx\\terrain\\*"))
            if (entry.directory && entry.name != "." && entry.name != "..")
                labels.push_back(entry.name + " (" + root + ")");
    return labels;
}

// For "westguards (Base)" open is 10 and close is 16, so the root is the 4 characters from
// position 12, returned as "base". A label without " (" is all folder with an empty root, and a
// missing ")" lets the root run to the end.
std::pair<std::string, std::string> CTextureSelection::SplitLabel(const std::string& label) {
    const size_t open = label.find(" (");
    if (open == std::string::npos) return {label, std::string()};
    const size_t close = label.find(')', open + 2);
    const std::string root = label.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2);
    return {label.substr(0, open), ToLower(root)};
}

std::vector<std::string> CTextureSelection::ListTextures(const std::string& label, std::string path,
                                                         const std::string& pattern) const {
    const auto [folder, root] = SplitLabel(label);
    // The folder "." stands for the terrain folder itself. A path given by the caller is used as
    // it is, and the label then has no effect.
    if (path.empty())
        path = folder == "." ? ".\\" + root + "\\gfx\\terrain\\" + pattern
                             : ".\\" + root + "\\gfx\\terrain\\" + folder + "\\" + pattern;
    std::vector<std::string> names;
    for (const CFsDirectoryEntry& entry : List(path))
        if (!entry.directory && IsImageFile(entry.name) && entry.name.find("terrain") != std::string::npos)
            names.push_back(WithoutExtension(entry.name));
    return names;
}

QPixmap CTextureSelection::MakePreview(const std::string& path, int width, int height) {
    std::string normal = path;
    IFsPakFiles::NormalizePath(normal);
    // Only the corner is shown, so only the corner is decoded.
    const int w0 = std::max(width, 0), h0 = std::max(height, 0);
    const std::unique_ptr<CEdImage> picture =
        w0 > 0 && h0 > 0 ? m_Loader->LoadCorner(normal, uint32_t(w0), uint32_t(h0)) : m_Loader->Load(normal);
    const int w = std::min(int(picture->GetWidth()), w0);
    const int h = std::min(int(picture->GetHeight()), h0);
    QImage preview(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(preview.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = picture->GetPixel(uint32_t(x), uint32_t(y));
            line[x] = qRgb(p[0], p[1], p[2]);
        }
    }
    return QPixmap::fromImage(preview);
}

QPixmap CTextureSelection::GetPreview(const std::string& name, int width, int height) {
    QPixmap preview;
    for (const std::string& root : CEdProductHub::GetInstance().GetProductList()) {
        const std::string path = HasGfx(name) ? name : root + "\\gfx\\terrain\\" + name;
        preview = MakePreview(path, width, height);
        // A preview counts as found only when neither side equals kMissingSide. If no root passes,
        // the last attempt is returned, and with no roots at all the pixmap is null.
        if (preview.width() != int(CEdImageLoader::kMissingSide) && preview.height() != int(CEdImageLoader::kMissingSide))
            break;
    }
    return preview;
}

QPixmap CTextureSelection::GetSlotPreview(int slot, int width, int height) {
    return GetPreview(GetTextureName(slot), width, height);
}
