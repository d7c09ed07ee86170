#pragma once

#include <map>
#include <memory>
#include <string>

class CUIFont;

// The fonts of the user interface by name ("Medium", "Large" …), each loaded once and owned here.
// GUI thread only.
class CUIFontManager {
public:
    CUIFontManager();
    ~CUIFontManager();
    CUIFontManager(const CUIFontManager&) = delete;
    CUIFontManager& operator=(const CUIFontManager&) = delete;

    // Loads the file under the name, replacing a font of that name. Errors are the font's (CUIFont); the
    // manager is then unchanged.
    CUIFont& AddFont(const std::string& name, const std::string& fileName);
    // The font of that name (exact spelling), or null.
    CUIFont* GetFont(const std::string& name) const;
    void RemoveFont(const std::string& name);
    std::size_t GetFontCount() const { return m_Fonts.size(); }

private:
    std::map<std::string, std::unique_ptr<CUIFont>> m_Fonts;
};
