#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseSingleton.h"

class CEdImageLoader;
class CEdTextureChangeListener;
class CGdWorld;
class QPixmap;

// The editor's view of the map's 32 terrain texture slots (name and blocked flag, kept by the world of the
// current map): reads and writes them, tells the registered listeners of every slot read or written, finds
// the texture files under the data roots' "gfx/terrain" folders and makes small previews of them. Created on
// first GetInstance, destroyed with the other singletons. Without a map the world operations do nothing.
// GUI thread only.
class CTextureSelection : public TBaseSingleton<CTextureSelection> {
public:
    static constexpr int kSlots = 32;

    // World slot `slot`'s name for 0 to 31; "Error" for any other slot (and "" without a map).
    std::string GetTextureName(int slot) const;
    // The blocked flag of world slot (slot modulo 256); 0 without a map or for a slot past 31.
    int IsBlocked(int slot) const;
    // Writes the blocked flag of world slot (slot modulo 256); nothing else is updated.
    void SetBlocked(int slot, int flag);

    // GetTextures into the selection.
    void ReadFromWorld();
    // The 32 slot names; a name without "gfx" is a bare name in the base root's terrain folder and comes
    // completed as "<base>/gfx/terrain/<name>". Every slot is told to the listeners, 0 to 31.
    std::vector<std::string> GetTextures();
    // The names last read from or written to the world.
    std::vector<std::string> GetSelection() const { return m_Selection; }
    // Stores the names, each cut at its last "." (unless that is its first character), and writes them with
    // SetTextures.
    void SetSelection(const std::vector<std::string>& names);
    // World slot i takes names[i]; the slots after the last name take the first name; every slot keeps its
    // blocked flag and is told to the listeners. An empty list writes nothing; names past 32 are ignored.
    void SetTextures(const std::vector<std::string>& names);

    // Listeners are told in registration order over a copy of the list, so one may leave during a report.
    // Not owned; a listener removes itself before it goes.
    void AddListener(CEdTextureChangeListener* listener, const std::string& name);
    void RemoveListener(CEdTextureChangeListener* listener);
    std::size_t GetListenerCount() const { return m_Listeners.size(); }

    // True when the text after the last "." is exactly "dds", "tga", "bmp", "jpg", "png" or "gif".
    static bool IsImageFile(const std::string& fileName);
    // "<folder> (<root>)" for every folder under each data root's terrain folder, roots in the hub's order.
    std::vector<std::string> ListDirectories() const;
    // The texture names (without extension) of a folder label's directory, in listing order: image files
    // whose name contains "terrain". An empty `path` is built from the label and `pattern`.
    std::vector<std::string> ListTextures(const std::string& label, std::string path,
                                          const std::string& pattern) const;

    // The top-left min(W, width) × min(H, height) pixels of the picture at `path`, unscaled.
    QPixmap MakePreview(const std::string& path, int width, int height);
    // The preview of a slot name: the name itself when it holds "gfx", else looked up under each data root's
    // terrain folder; the first that is found (not the 10 × 10 stand-in) wins.
    QPixmap GetPreview(const std::string& name, int width, int height);
    QPixmap GetSlotPreview(int slot, int width, int height);

    // Splits a folder label "<folder> (<root>)" into the folder and the lower-case root.
    static std::pair<std::string, std::string> SplitLabel(const std::string& label);

private:
    friend class TBaseSingleton<CTextureSelection>;
    CTextureSelection();
    ~CTextureSelection() override;

    static CGdWorld* World();
    void Tell(int slot) const;

    std::vector<std::string> m_Selection;
    std::vector<std::pair<CEdTextureChangeListener*, std::string>> m_Listeners;
    std::unique_ptr<CEdImageLoader> m_Loader;
};
