#pragma once

#include <string>

// The text sink into which game-data objects print their dumps. Dump convention of savable classes:
//   "# <label> #\n", "Crc: <register>\n", "<field>: <value>[, <value>]\n"..., "# \\<label> #\n".
class CBaseStreamTextOutput {
public:
    virtual ~CBaseStreamTextOutput() = default;
    // Writes the 16-bit code units as they are in memory (little-endian), two bytes each, no terminator.
    virtual void Write(const std::u16string& text) = 0;
    // Writes the bytes, no terminator.
    virtual void Write(const std::string& text) = 0;
};

// Values are formatted with the C library's defaults: floats as "%g" of the value widened to double.
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, unsigned value);
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, int value);
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, float value);
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, char value);
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, const char* text);
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, const std::string& text);

// A text sink that collects into memory: for desync dumps compared in code, and for tests.
class CBaseStringTextOutput : public CBaseStreamTextOutput {
public:
    void Write(const std::u16string& text) override;
    void Write(const std::string& text) override { m_Text += text; }
    const std::string& GetText() const { return m_Text; }
    void Clear() { m_Text.clear(); }

private:
    std::string m_Text;
};
