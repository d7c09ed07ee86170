/*
 * Checks the configuration store through the text of config.xml and the calls its listeners
 * receive. A getter that finds no value saves its default to the file, and a setter saves and
 * announces a value only when it differs from the stored one. CConfig is a singleton, so a test
 * that needs existing contents writes the file before asking for the instance. Tests that register
 * a Recorder, which is a local object, remove it again before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tinyxml.h>

#include "Config.h"
#include "DiagTestHome.h"

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

// Keeps a copy of each announcement, then runs onCall, through which a test can change the
// listener list in the middle of an announcement. The call is recorded first, so it counts even if
// the hook removes this recorder.
class Recorder : public CConfigListener {
public:
    struct Call {
        std::string section, key;
        CConfigValue value;
    };
    void OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value) override {
        calls.push_back({section, key, value});
        if (onCall) onCall();
    }
    std::vector<Call> calls;
    std::function<void()> onCall;
};

class ConfigTest : public DiagTestHome {
protected:
    std::filesystem::path ConfigPath() const { return GameFolder() / "config.xml"; }
    std::string Text() const { return ReadFileBytes(ConfigPath()); }
    // Creates the folder first, because the configuration may not have made it yet. The bytes are
    // written unchanged, so the tests control the line endings.
    void WriteConfig(const std::string& text) const {
        std::filesystem::create_directories(GameFolder());
        std::FILE* f = std::fopen(ConfigPath().c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The body after the declaration, wrapped in a root element so that a strict parser takes it.
    std::string SectionsAsDocument() const {
        // The file has one top-level element for each section, which XML does not allow, so it
        // needs a common root. The declaration is cut off because it may stand only at the very
        // start of a document.
        std::string text = Text();
        EXPECT_EQ(text.rfind(kDeclaration + "\r\n", 0), 0u) << text;
        return "<root>" + text.substr(text.find("?>") + 2) + "</root>";
    }
};

TEST_F(ConfigTest, MissingSettingsAreWrittenBackWithTheirDefault) {
    CConfig& config = CConfig::GetInstance();
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));  // creating the configuration touches no file
    EXPECT_EQ(config.GetInt("View", "Distance", 5), 5);
    EXPECT_EQ(Text(), kDeclaration + "\r\n<view distance=\"5\" />\r\n");
    // The first call stored 5, so the new default of 7 is ignored.
    EXPECT_EQ(config.GetInt("VIEW", "distance", 7), 5);  // kept; names in any case
    EXPECT_EQ(config.GetFloat("Sound", "Volume", 0.5f), 0.5f);
    EXPECT_TRUE(config.GetBool("View", "Fog", true));
    EXPECT_FALSE(config.GetBool("View", "Grid", false));
    // Names are saved in lower case, booleans as 1 or 0 and floats with nine decimals. Further
    // settings of a known section become attributes of its element instead of a second element.
    EXPECT_EQ(Text(), kDeclaration +
                          "\r\n<view distance=\"5\" fog=\"1\" grid=\"0\" />\r\n<sound volume=\"0.500000000\" />\r\n");

    TiXmlDocument strict;
    strict.Parse(SectionsAsDocument().c_str());
    ASSERT_FALSE(strict.Error()) << strict.ErrorDesc();
    const TiXmlElement* view = strict.RootElement()->FirstChildElement();
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->Value(), "view");
    EXPECT_STREQ(view->NextSiblingElement()->Value(), "sound");
    EXPECT_EQ(view->NextSiblingElement()->NextSiblingElement(), nullptr);
}

TEST_F(ConfigTest, SettersStoreAnnounceAndSkipEqualValues) {
    CConfig& config = CConfig::GetInstance();
    Recorder listener;
    config.AddListener(&listener, "test");

    EXPECT_TRUE(config.SetFloat("Sound", "Volume", 0.5f));
    ASSERT_EQ(listener.calls.size(), 1u);
    // Listeners get the names as the caller spelled them, although the file holds them in lower
    // case. Just the field of the value's own type is filled in; the others stay zero or empty.
    EXPECT_EQ(listener.calls[0].section, "Sound");
    EXPECT_EQ(listener.calls[0].key, "Volume");
    EXPECT_EQ(listener.calls[0].value.m_Float, 0.5f);
    EXPECT_EQ(listener.calls[0].value.m_Int, 0);
    EXPECT_EQ(listener.calls[0].value.m_Bool, 0);
    EXPECT_EQ(listener.calls[0].value.m_String, "");
    EXPECT_NE(Text().find("volume=\"0.500000000\""), std::string::npos);

    const std::string before = Text();
    EXPECT_TRUE(config.SetFloat("sound", "VOLUME", 0.5f));  // already stored
    EXPECT_TRUE(config.SetInt("Net", "Port", 7));
    EXPECT_TRUE(config.SetInt("net", "port", 7));
    EXPECT_TRUE(config.SetBool("Net", "Open", true));
    EXPECT_TRUE(config.SetBool("Net", "Open", true));
    // Six set calls so far but three announcements: Volume, Port and Open once each, because
    // repeats of an equal value succeed without telling anyone.
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[1].value.m_Int, 7);
    EXPECT_EQ(listener.calls[2].value.m_Bool, 1);
    EXPECT_EQ(listener.calls[2].value.m_Int, 0);

    EXPECT_TRUE(config.SetBool("Net", "Open", false));
    EXPECT_EQ(listener.calls.size(), 4u);
    // A stored false must win over a default of true, so a stored 0 may not be taken for a missing
    // value.
    EXPECT_FALSE(config.GetBool("net", "open", true));
    config.RemoveListener(&listener);
    config.RemoveListener(&listener);  // not there any more: ignored
    EXPECT_TRUE(config.SetInt("Net", "Port", 8));
    EXPECT_EQ(listener.calls.size(), 4u);
    EXPECT_EQ(config.GetInt("Net", "Port", 0), 8);
}

TEST_F(ConfigTest, ListenersMayChangeTheListWhileBeingTold) {
    CConfig& config = CConfig::GetInstance();
    Recorder leaving, late, twice;
    // Removes the recorder that is being told and adds another one in the same step, so an
    // announcement must not walk the live list unguarded.
    leaving.onCall = [&] {
        config.RemoveListener(&leaving);
        config.AddListener(&late, "late");
    };
    config.AddListener(&leaving, "leaving");
    config.AddListener(&twice, "twice");
    config.AddListener(&twice, "twice");

    config.SetInt("A", "B", 1);
    EXPECT_EQ(leaving.calls.size(), 1u);
    EXPECT_EQ(late.calls.size(), 0u);  // added during the announcement
    // Added two times and told two times. The removal of the listener in front of it must not make
    // the announcement skip one.
    EXPECT_EQ(twice.calls.size(), 2u);
    config.SetInt("A", "B", 2);
    EXPECT_EQ(leaving.calls.size(), 1u);
    EXPECT_EQ(late.calls.size(), 1u);
    // One removal for each of the two registrations, since the recorder is about to go out of
    // scope.
    config.RemoveListener(&twice);
    config.RemoveListener(&twice);
    config.RemoveListener(&late);
}

TEST_F(ConfigTest, HandWrittenFiles) {
    struct Case {
        const char* what;
        std::string file;
        int expected;
        // The line endings show whether the file was saved: a save writes \r\n, while an untouched
        // file keeps its \n. A save also adds no declaration to a file that had none.
        std::string after;  // the file after GetInt("View", "Distance", 5)
    } cases[] = {
        {"an empty value counts as missing", "<view distance=\"\" />\n", 5, "<view distance=\"5\" />\r\n"},
        {"digits first: atoi", "<view distance=\"12abc\" />\n", 12, "<view distance=\"12abc\" />\n"},
        {"a section nested in the first element is read and written in place",
         "<settings>\n    <view distance=\"\" />\n</settings>\n", 5,
         "<settings>\r\n    <view distance=\"5\" />\r\n</settings>\r\n"},
        {"a later top-level section is found", "<a x=\"1\" />\n<view distance=\"3\" />\n", 3,
         "<a x=\"1\" />\n<view distance=\"3\" />\n"},
    };
    for (const Case& c : cases) {
        // Comes before the new file is written, so that the instance fetched below reads this
        // case's text and not values of the case before.
        Restart();
        WriteConfig(c.file);
        EXPECT_EQ(CConfig::GetInstance().GetInt("View", "Distance", 5), c.expected) << c.what;
        EXPECT_EQ(Text(), c.after) << c.what;
    }
}

// The element x is never closed, so the text cannot be parsed. Getters then fall back to the
// default without saving it, and setters return false and tell no listener, which leaves the
// user's file as it was.
TEST_F(ConfigTest, UnparsableFileStaysAndWritesFail) {
    const std::string broken = "<view distance=\"3\"><x></view>";
    WriteConfig(broken);
    CConfig& config = CConfig::GetInstance();
    Recorder listener;
    config.AddListener(&listener, "l");
    EXPECT_EQ(config.GetInt("View", "Distance", 9), 9);
    EXPECT_FALSE(config.SetInt("View", "Distance", 4));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(Text(), broken);
    config.RemoveListener(&listener);
}

TEST_F(ConfigTest, ReadOnlyFileIsMadeWritable) {
    WriteConfig(kDeclaration + "\n<view distance=\"3\" />\n");
    // Takes away the owner's write permission, so the setter below has to restore it before it can
    // save. Reading the value needs no such change.
    std::filesystem::permissions(ConfigPath(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    CConfig& config = CConfig::GetInstance();
    EXPECT_EQ(config.GetInt("View", "Distance", 5), 3);
    EXPECT_TRUE(config.SetInt("View", "Distance", 4));
    EXPECT_EQ(config.GetInt("View", "Distance", 5), 4);
    EXPECT_NE(std::filesystem::status(ConfigPath()).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

}  // namespace
