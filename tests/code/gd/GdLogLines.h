#pragma once

#include <string>
#include <vector>

#include "DbgLogger.h"

// The WARN lines of module GD logged since the console was last cleared, without their "[WARN][GD]: " prefix.
inline std::vector<std::string> GdWarnings() {
    std::vector<std::string> lines;
    const CDbgLogger& log = CDbgLogger::GetInstance();
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) {
        const std::string line = log.GetConsoleLine(i);
        if (line.rfind("[WARN][GD]: ", 0) == 0) lines.push_back(line.substr(12));
    }
    return lines;
}

// The lines of module GD at `level` ("INFO", "ERROR", ...) logged since the console was last cleared, without
// their "[LEVEL][GD]: " prefix.
inline std::vector<std::string> GdLogLines(const std::string& level) {
    std::vector<std::string> lines;
    const std::string prefix = "[" + level + "][GD]: ";
    const CDbgLogger& log = CDbgLogger::GetInstance();
    for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) {
        const std::string line = log.GetConsoleLine(i);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}
