/*
 * Turns numbers, characters and strings into bytes and passes them to the sink's virtual Write, so
 * a new sink only has to implement the two Write overloads.
 */
#include "BaseStreamTextOutput.h"

#include <cstdio>

namespace {
template <typename... Args>
CBaseStreamTextOutput& Format(CBaseStreamTextOutput& out, const char* format, Args... args) {
    char buffer[64];
    // snprintf returns the length the whole text needs, so n is a valid byte count only while
    // every result fits the buffer, as those of %u, %d and %g do here.
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    out.Write(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0));
    return out;
}
}  // namespace

CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, unsigned value) { return Format(out, "%u", value); }
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, int value) { return Format(out, "%d", value); }
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, float value) {
    return Format(out, "%g", static_cast<double>(value));
}
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, char value) {
    out.Write(std::string(1, value));
    return out;
}
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, const char* text) {
    out.Write(std::string(text ? text : ""));
    return out;
}
CBaseStreamTextOutput& operator<<(CBaseStreamTextOutput& out, const std::string& text) {
    out.Write(text);
    return out;
}

void CBaseStringTextOutput::Write(const std::u16string& text) {
    // Low byte first, whatever the host's byte order: u'A' (0x0041) is stored as 41 00.
    for (char16_t unit : text) {
        m_Text += static_cast<char>(unit & 0xFF);
        m_Text += static_cast<char>(unit >> 8);
    }
}
