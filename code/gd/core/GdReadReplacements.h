#pragma once

#include <string>

// The numbers a reader of a map or save game replaced. Files come from other disks and may hold any bit
// pattern: a number outside the range its record allows (NaN, infinite, beyond any map) would reach integer
// conversions, floods and checksums of the whole game data, so the reader replaces it where it is read by a
// defined value and reports everything replaced in one record once, as a critical error naming the record and
// each value as read. The next save writes the replacement, which reads back without a report.
//
//   CGdReadReplacements replaced;
//   replaced.KeepWithin("Level", m_Level, -kLimit, kLimit, kFallback);
//   replaced.Report(".\\GdWater.cpp", __LINE__, "CGdWater::CGdWater", "impossible level", "ID: 7");
class CGdReadReplacements {
public:
    // Keeps `value` when it lies in [lowest, highest] (a NaN never does); otherwise notes
    // "<field>: <value as read>, now <fallback>" and replaces it by `fallback`. Returns whether it was kept.
    bool KeepWithin(const char* field, float& value, float lowest, float highest, float fallback);
    // Notes a replacement the reader describes itself (many values at once, say).
    void Note(const std::string& text);

    bool IsEmpty() const { return m_Notes.empty(); }
    // The notes, " / " between them.
    const std::string& GetNotes() const { return m_Notes; }
    // One critical error for everything noted, nothing when nothing was: "<function>: <what> replaced
    // (<record> / <notes>)", or "(<notes>)" when `record` is empty.
    void Report(const char* sourceFile, int line, const char* function, const char* what,
                const std::string& record = {}) const;

    // The shortest text that reads back as the same float, so that one just beyond a limit does not look like
    // the limit itself.
    static std::string ValueText(float value);

private:
    std::string m_Notes;
};
