#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "BaseSingleton.h"

// The process-wide log. Each message has a level (0..3), a module name (any case) and a text; the rules
// decide whether it goes to the in-memory console list, to "log.txt" in the diagnostics folder, or nowhere.
// The rules are two built-in defaults unless "logconfig.xml" (read once, at creation) yields at least one.
// Lines reach "log.txt" before Log returns (one open, write and close per line); the first file line of a
// process empties the previous run's file.
// Threading: none; call from one thread at a time. Log never throws: a failed write of "log.txt" is dropped.
class CDbgLogger : public TBaseSingleton<CDbgLogger> {
public:
    enum ELevel : uint32_t { LEVEL_NOISE = 0, LEVEL_INFO = 1, LEVEL_WARN = 2, LEVEL_ERROR = 3 };
    enum EOutput : uint32_t { OUTPUT_CONSOLE = 1, OUTPUT_FILE = 2, OUTPUT_DEBUGOUTPUT = 4 };

    struct SRule {
        std::string module;  // upper case, or "*" for every module
        uint32_t level = LEVEL_INFO;  // lowest level the rule passes
        uint32_t outputs = 0;  // EOutput bits
    };

    // Levels above 3 are logged as level 3 ("ERROR").
    void Log(uint32_t level, const char* module, const std::string& message);
    void Log(uint32_t level, const std::string& module, const std::string& message);
    void LogFormat(uint32_t level, const char* module, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // The console list: one finished line each ("[WARN][PAK]: ..."), oldest first.
    size_t GetConsoleLineCount() const { return m_Console.size(); }
    // A copy of the line; empty when index >= GetConsoleLineCount().
    std::string GetConsoleLine(size_t index) const;
    void ClearConsole() { m_Console.clear(); }

    const std::vector<SRule>& GetRules() const { return m_Rules; }

    // "NOISE", "INFO", "WARN", "ERROR"; levels above 3 give "ERROR".
    static const char* GetLevelName(uint32_t level);

private:
    friend class TBaseSingleton<CDbgLogger>;
    CDbgLogger();
    ~CDbgLogger() override;

    void ReadConfig();
    void WriteFileLine(const std::string& line);

    std::deque<std::string> m_Console;
    std::vector<SRule> m_Rules;
    bool m_FileStarted = false;
};
