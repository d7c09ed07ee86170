/*
 * Keeps fonts in a map by name; replacing or removing one destroys it, ending pointers from
 * GetFont.
 */
#include "UIFontManager.h"

#include "UIFont.h"

CUIFontManager::CUIFontManager() = default;
CUIFontManager::~CUIFontManager() = default;

CUIFont& CUIFontManager::AddFont(const std::string& name, const std::string& fileName) {
    // Loaded before the map is touched, so a failed load adds no empty slot.
    auto font = std::make_unique<CUIFont>(fileName);
    std::unique_ptr<CUIFont>& slot = m_Fonts[name];
    slot = std::move(font);
    return *slot;
}

CUIFont* CUIFontManager::GetFont(const std::string& name) const {
    const auto it = m_Fonts.find(name);
    return it == m_Fonts.end() ? nullptr : it->second.get();
}

void CUIFontManager::RemoveFont(const std::string& name) { m_Fonts.erase(name); }
