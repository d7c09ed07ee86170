#pragma once

#include <cstdint>
#include <string>
#include <utility>

class CBaseStreamInput;

// A named text of the language files. Stream form: byte version; with version 1 a narrow tag and a wide
// text follow. Any other version reads nothing more and leaves both strings empty: the language files'
// named-text tables rely on that, so it is not an error.
class CResTextRecord {
public:
    CResTextRecord() = default;
    CResTextRecord(std::string tag, std::u16string text) : m_Tag(std::move(tag)), m_Text(std::move(text)) {}
    // Throws the stream's error on truncated data.
    explicit CResTextRecord(CBaseStreamInput& in);

    uint8_t GetVersion() const { return m_Version; }
    const std::string& GetTag() const { return m_Tag; }
    const std::u16string& GetText() const { return m_Text; }

private:
    uint8_t m_Version = 1;
    std::string m_Tag;
    std::u16string m_Text;
};
