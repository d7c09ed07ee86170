/*
 * Gathers notes on replaced numbers while a record is read, then raises them as a single assertion
 * message. Report belongs after the last check; it does not clear the notes, so each record needs
 * its own object.
 */
#include "GdReadReplacements.h"

#include <charconv>
#include <cstdio>

#include "BaseAssert.h"

bool CGdReadReplacements::KeepWithin(const char* field, float& value, float lowest, float highest,
                                     float fallback) {
    // Asked this way round because a NaN fails both comparisons and so gets replaced.
    if (value >= lowest && value <= highest) return true;
    char text[128];
    std::snprintf(text, sizeof text, "%s: %s, now %g", field, ValueText(value).c_str(), double(fallback));
    Note(text);
    value = fallback;
    return false;
}

void CGdReadReplacements::Note(const std::string& text) {
    if (!m_Notes.empty()) m_Notes += " / ";
    m_Notes += text;
}

void CGdReadReplacements::Report(const char* sourceFile, int line, const char* function, const char* what,
                                 const std::string& record) const {
    if (m_Notes.empty()) return;
    const std::string message = std::string(function) + ": " + what + " replaced (" + record +
                                (record.empty() ? "" : " / ") + m_Notes + ")";
    // Passed through "%s" so that a percent sign in a record name is not read as a format.
    AssertFailedMsg(sourceFile, line, function, "%s", message.c_str());
}

std::string CGdReadReplacements::ValueText(float value) {
    char text[32];
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    // to_chars writes no terminating zero, so the end pointer gives the length.
    return std::string(text, end.ptr);
}
