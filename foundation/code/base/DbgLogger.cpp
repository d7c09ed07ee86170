/*
 * Filters log messages through a rule list and sends each one to an in-memory list, to "log.txt",
 * or to neither. The constructor installs default rules and then lets ReadConfig replace them as a
 * whole; LogFormat and the string overload of Log both end in the same Log, which walks those
 * rules. File-system exceptions are swallowed while reading the configuration and while writing a
 * line, so callers need no handler for them.
 */
#include "DbgLogger.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "BaseStringConversion.h"
#include "BaseStringList.h"
#include "FsFileOutput.h"
#include "FsFileSystem.h"
#include "XmlFile.h"

namespace {
// Indexed by ELevel, so the order must match the enum values 0 to 3.
const char* const kLevelNames[] = {"NOISE", "INFO", "WARN", "ERROR"};

// 0..3 for the four names, -1 for anything else.
int ParseLevel(const std::string& upper) {
    for (int i = 0; i < 4; ++i)
        if (upper == kLevelNames[i]) return i;
    return -1;
}

// Each name found replaces the previous choice, so a rule keeps one output bit or all three.
uint32_t ParseOutputs(const std::string& upper) {
    if (upper.empty()) return 7;
    uint32_t outputs = 0;
    // The tests run in this fixed order, not in the order of the text: "CONSOLE,FILE" gives
    // OUTPUT_CONSOLE alone.
    if (upper.find("FILE") != std::string::npos) outputs = CDbgLogger::OUTPUT_FILE;
    if (upper.find("CONSOLE") != std::string::npos) outputs = CDbgLogger::OUTPUT_CONSOLE;
    if (upper.find("DEBUGOUTPUT") != std::string::npos) outputs = CDbgLogger::OUTPUT_DEBUGOUTPUT;
    return outputs ? outputs : 7;
}
}  // namespace

CDbgLogger::CDbgLogger() {
    // With these two rules a NOISE message goes nowhere, INFO goes to the file, and WARN and ERROR
    // go to the file and the console list.
    m_Rules.push_back({"*", LEVEL_INFO, OUTPUT_FILE | OUTPUT_DEBUGOUTPUT});
    m_Rules.push_back({"*", LEVEL_WARN, OUTPUT_CONSOLE});
    ReadConfig();
}

CDbgLogger::~CDbgLogger() = default;

const char* CDbgLogger::GetLevelName(uint32_t level) { return kLevelNames[level > 3 ? 3 : level]; }

void CDbgLogger::ReadConfig() {
    try {
        if (!CFsFileSystem::GetInstance().FileExists("logconfig.xml")) return;
        CXmlFile file("logconfig.xml");
        if (!file.IsLoaded()) return;
        CXmlNodeHandle handle(file);
        CBaseStringList path;
        path.Add("log");
        path.Add("rules");
        path.Add("rule");
        if (!handle.GoToPath(path, false)) return;

        // Rules are gathered in a local list, so an exception halfway through leaves the defaults
        // whole instead of mixing them with a partial set.
        std::vector<SRule> rules;
        do {
            SRule rule;
            rule.module = ToUpper(handle.GetAttribute("module"));
            const std::string level = ToUpper(handle.GetAttribute("warnlevel"));
            if (level.empty()) {
                rule.level = LEVEL_INFO;
            } else {
                const int parsed = ParseLevel(level);
                // In a do-while loop, continue jumps to the condition, so the handle still moves
                // on to the next sibling.
                if (parsed < 0) continue;  // an unknown level drops this rule only
                rule.level = uint32_t(parsed);
            }
            rule.outputs = ParseOutputs(ToUpper(handle.GetAttribute("output")));
            rules.push_back(std::move(rule));
        } while (handle.ToNextSibling());
        if (!rules.empty()) m_Rules = std::move(rules);
    } catch (const std::exception&) {
        // An unreadable configuration leaves the defaults.
    }
}

void CDbgLogger::Log(uint32_t level, const std::string& module, const std::string& message) {
    Log(level, module.c_str(), message);
}

void CDbgLogger::Log(uint32_t level, const char* module, const std::string& message) {
    if (level > LEVEL_ERROR) level = LEVEL_ERROR;
    const std::string caller = module ? module : "";
    const std::string upper = ToUpper(caller);
    // Collects the outputs already written, because the walk does not stop at the first matching
    // rule. Two rules that both name the file still produce one line in it.
    uint32_t served = 0;
    std::string line;
    for (const SRule& rule : m_Rules) {
        if ((rule.module != "*" && rule.module != upper) || level < rule.level) continue;
        // Built when the first rule passes, so a filtered message costs no formatting. The
        // brackets keep it from being empty afterwards, so it is built once.
        if (line.empty()) line = std::string("[") + kLevelNames[level] + "][" + caller + "]: " + message;
        if ((rule.outputs & OUTPUT_CONSOLE) && !(served & OUTPUT_CONSOLE)) {
            m_Console.push_back(line);
            served |= OUTPUT_CONSOLE;
        }
        if ((rule.outputs & OUTPUT_FILE) && !(served & OUTPUT_FILE)) {
            WriteFileLine(line + "\n");
            served |= OUTPUT_FILE;
        }
    }
}

void CDbgLogger::LogFormat(uint32_t level, const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up its argument list, so it gets a copy and the original stays valid
    // for the second call.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format ? format : "", copy);
    va_end(copy);
    std::string message;
    if (n > 0) {
        // The extra byte is room for the terminating zero: for "abc", n is 3, the buffer is 4
        // bytes, and the last resize cuts it back to 3.
        message.resize(size_t(n) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(size_t(n));
    }
    va_end(args);
    Log(level, module, message);
}

std::string CDbgLogger::GetConsoleLine(size_t index) const {
    return index < m_Console.size() ? m_Console[index] : std::string();
}

void CDbgLogger::WriteFileLine(const std::string& line) {
    // A log line that cannot be written is lost rather than thrown into the caller, which may itself be a
    // handler of the failure being logged.
    try {
        const std::string path = CFsFileSystem::GetInstance().GetDiagnosticsPath("log.txt");
        if (!m_FileStarted) {
            CFsFileOutput empty(path);  // the previous run's lines go
            // Set only once the file has been emptied; if that throws, the next line tries again.
            m_FileStarted = true;
        }
        CFsFileTextOutput out(path, true);
        out.Write(line);
    } catch (const std::exception&) {
    }
}
