/*
 * Checks how log calls are filtered and routed: rules decide which messages reach log.txt and
 * which reach the console lines kept in memory, and they come from logconfig.xml or from built-in
 * defaults. The fixture starts with no logger alive, so the first GetInstance call builds one
 * under that test's own files. The rule tests send one fixed set of messages and compare both
 * outputs whole, which catches dropped, repeated and reordered lines alike.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DbgLogger.h"
#include "DiagTestHome.h"

namespace {

using Logger = CDbgLogger;

class DbgLoggerTest : public DiagTestHome {
protected:
    // The same messages for every rule set: each level, module names in several cases, an empty module.
    void LogSample() {
        Logger& log = Logger::GetInstance();
        log.Log(0, "GD", "noise");
        log.Log(1, "gd", "info");
        log.Log(2, std::string("Pak"), "warn");
        log.Log(3, "SYS", "error");
        // The empty module name tells a rule for "*", which passes this line among others, from a
        // rule without a module, which passes this line alone.
        log.Log(1, "", "nameless");
    }
    // A missing log reads as an empty string, so an expected "" also covers a file that was never
    // created.
    std::string LogText() const { return ReadFileBytes(DiagFile("log.txt")); }
    std::vector<std::string> Console() const {
        std::vector<std::string> lines;
        const Logger& log = Logger::GetInstance();
        for (size_t i = 0; i < log.GetConsoleLineCount(); ++i) lines.push_back(log.GetConsoleLine(i));
        return lines;
    }
};

TEST_F(DbgLoggerTest, DefaultRules) {
    LogSample();
    EXPECT_EQ(LogText(),
              "[INFO][gd]: info\r\n[WARN][Pak]: warn\r\n[ERROR][SYS]: error\r\n[INFO][]: nameless\r\n");
    EXPECT_EQ(Console(), (std::vector<std::string>{"[WARN][Pak]: warn", "[ERROR][SYS]: error"}));
    const auto& rules = Logger::GetInstance().GetRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].module, "*");
    EXPECT_EQ(rules[0].level, 1u);
    // The texts above tie these numbers to targets: INFO reaches the file but not the console, so
    // the file is among the bits of 6, and 1 is the console.
    EXPECT_EQ(rules[0].outputs, 6u);
    EXPECT_EQ(rules[1].level, 2u);
    EXPECT_EQ(rules[1].outputs, 1u);
}

TEST_F(DbgLoggerTest, RuleSetsFromLogConfig) {
    const std::string defaultFile =
        "[INFO][gd]: info\r\n[WARN][Pak]: warn\r\n[ERROR][SYS]: error\r\n[INFO][]: nameless\r\n";
    const std::vector<std::string> defaultConsole = {"[WARN][Pak]: warn", "[ERROR][SYS]: error"};
    // A level that cannot be read discards its rule, and if no rule is left the defaults apply, as
    // with warnlevel='2'. An empty or absent level means INFO instead, and the rule stays. In the
    // comment-sibling case the PAK rule at ERROR stops Pak's warn, so the nameless line comes
    // solely from the comment node, read as a rule without attributes.
    const struct Case {
        const char* what;
        std::string xml;  // the whole of logconfig.xml; empty: no file
        std::string file;
        std::vector<std::string> console;
    } cases[] = {
        {"module rule matches any case, level and output from the file",
         "<config><log><rules><rule module='gd' warnlevel='info' output='file'/></rules></log></config>",
         "[INFO][gd]: info\r\n", {}},
        {"any root name; output with FILE and CONSOLE gives CONSOLE only",
         "<x><log><rules><rule module='*' warnlevel='WARN' output='FILE|CONSOLE'/></rules></log></x>", "",
         {"[WARN][Pak]: warn", "[ERROR][SYS]: error"}},
        {"CONSOLE and DEBUGOUTPUT give DEBUGOUTPUT only: nothing is written",
         "<x><log><rules><rule module='*' warnlevel='NOISE' output='console, debugoutput'/></rules></log></x>", "", {}},
        {"an output naming none of the three gives all of them; empty level gives INFO",
         "<x><log><rules><rule module='SYS' warnlevel='' output='screen'/></rules></log></x>",
         "[ERROR][SYS]: error\r\n", {"[ERROR][SYS]: error"}},
        {"missing attributes: empty module, INFO, all outputs",
         "<x><log><rules><rule/></rules></log></x>", "[INFO][]: nameless\r\n", {"[INFO][]: nameless"}},
        {"an unknown level drops only its rule; following siblings of any name are rules",
         "<x><log><rules><rule module='*' warnlevel='WARNING'/><other module='*' warnlevel='noise' output='FILE'/>"
         "</rules></log></x>",
         "[NOISE][GD]: noise\r\n[INFO][gd]: info\r\n[WARN][Pak]: warn\r\n[ERROR][SYS]: error\r\n[INFO][]: nameless\r\n",
         {}},
        {"a number is no level", "<x><log><rules><rule module='*' warnlevel='2'/></rules></log></x>", defaultFile,
         defaultConsole},
        {"a comment sibling is a rule of the empty module",
         "<x><log><rules><rule module='PAK' warnlevel='ERROR'/><!-- note --></rules></log></x>",
         "[INFO][]: nameless\r\n", {"[INFO][]: nameless"}},
        {"several rules pass a message: one line per output",
         "<x><log><rules><rule module='*' output='FILE'/><rule module='SYS' output='FILE'/>"
         "<rule module='*' warnlevel='ERROR' output='CONSOLE'/><rule module='sys' output='CONSOLE'/></rules></log></x>",
         defaultFile, {"[ERROR][SYS]: error"}},
        {"no readable rule keeps the defaults",
         "<x><log><rules><rule warnlevel='LOUD'/></rules></log></x>", defaultFile, defaultConsole},
        {"rules element without rules", "<x><log><rules></rules></log></x>", defaultFile, defaultConsole},
        {"path missing under the root", "<log><rules><rule module='*'/></rules></log>", defaultFile, defaultConsole},
        {"unparsable file", "<x><log><rules><rule module='*' output='FILE'></x>", defaultFile, defaultConsole},
        {"no file", "", defaultFile, defaultConsole},
    };
    for (const Case& c : cases) {
        // Has to come before the config is written, since it empties the folder. It also drops the
        // logger, so LogSample builds a new one for this case's rules.
        Restart();
        if (!c.xml.empty()) m_Dir.WriteFile("logconfig.xml", c.xml);
        LogSample();
        EXPECT_EQ(LogText(), c.file) << c.what;
        EXPECT_EQ(Console(), c.console) << c.what;
    }
}

TEST_F(DbgLoggerTest, FirstFileLineOfARunEmptiesTheOldLog) {
    std::filesystem::create_directories(DiagFile(""));
    std::ofstream(DiagFile("log.txt")) << "previous run\n";
    Logger& log = Logger::GetInstance();
    // Level 0 passes no default rule, so the old file is left for the next call to empty.
    log.Log(0, "A", "nowhere");
    log.Log(2, "A", "console and file... ");
    EXPECT_EQ(LogText(), "[WARN][A]: console and file... \r\n");
    log.Log(1, "A", "two\nlines");
    // The second message is appended, and the newline inside it becomes CR LF like the one at its
    // end.
    EXPECT_EQ(LogText(), "[WARN][A]: console and file... \r\n[INFO][A]: two\r\nlines\r\n");

    // A logger that writes nothing to the file leaves the previous file as it is.
    std::ofstream(DiagFile("log.txt")) << "kept\n";
    Logger::DestroyTheInstance();
    Logger::GetInstance().Log(0, "A", "nowhere");
    EXPECT_EQ(LogText(), "kept\n");
}

TEST_F(DbgLoggerTest, LevelsAboveErrorAndFormattedMessages) {
    Logger& log = Logger::GetInstance();
    // Levels past 3 are labelled ERROR and pass both default rules, as 7 is above their thresholds
    // 1 and 2.
    log.Log(7, "X", "high");
    log.LogFormat(2, "PAK", "cannot open %s (%d)", "base/pak/kv2_base00.pak", 3);
    const std::string longText(5000, 'z');
    log.LogFormat(2, "L", "%s!", longText.c_str());
    ASSERT_EQ(log.GetConsoleLineCount(), 3u);
    EXPECT_EQ(log.GetConsoleLine(0), "[ERROR][X]: high");
    EXPECT_EQ(log.GetConsoleLine(1), "[WARN][PAK]: cannot open base/pak/kv2_base00.pak (3)");
    EXPECT_EQ(log.GetConsoleLine(2), "[WARN][L]: " + longText + "!");
    // An index equal to the count gives an empty string, not a failure.
    EXPECT_EQ(log.GetConsoleLine(3), "");
    EXPECT_STREQ(Logger::GetLevelName(4), "ERROR");
    log.ClearConsole();
    EXPECT_EQ(log.GetConsoleLineCount(), 0u);
}

TEST_F(DbgLoggerTest, AnUnwritableLogFileDoesNotThrow) {
    std::filesystem::create_directories(DiagFile("log.txt"));  // a folder where the file should be
    Logger& log = Logger::GetInstance();
    EXPECT_NO_THROW(log.Log(3, "SYS", "lost"));
    // A second call shows that the failed open leaves the logger usable; the console gets both
    // lines although the file gets none.
    EXPECT_NO_THROW(log.Log(3, "SYS", "lost again"));
    EXPECT_EQ(log.GetConsoleLineCount(), 2u);
}

}  // namespace
