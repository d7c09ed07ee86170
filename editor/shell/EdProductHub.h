#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The product folders under the data roots: which product the editor works for (maps, minimaps, sounds and
// other work files live in its folder), the base game's folder, the folders the panels offer and search, and
// the folder name of any product type. Made on first GetInstance, never changed, deleted by Release (the main
// window's destructor). Not a registered singleton. GUI thread only. Texts are bytes.
class CEdProductHub {
public:
    // The same four roots, in the same order, as the game database reads "<folder>/data/".
    enum TProductType : uint32_t {
        eBase = 0,
        eAddon1 = 1,
        eAddon2 = 2,
        eMod = 3,
    };

    static CEdProductHub& GetInstance();
    // Deletes the instance; a later GetInstance builds a new one. Harmless without one.
    static void Release();

    // The current product's folder ("addon1").
    const std::string& GetProductFolder() const { return m_ProductFolder; }
    // The base game's folder ("base").
    const std::string& GetBaseFolder() const { return m_BaseFolder; }
    // The folders the panels offer and search, in order: "base", "addon1".
    const std::vector<std::string>& GetProductList() const { return m_ProductList; }

    // The folder name of a type. A type above 3 is reported through the critical-error reporter and gives
    // an empty text when the program goes on.
    std::string GetString(TProductType type) const;

private:
    CEdProductHub();

    std::string m_ProductFolder;
    std::string m_BaseFolder;
    std::vector<std::string> m_ProductList;
    std::map<TProductType, std::string> m_ProductMap;
};
