/*
 * Checks the table that maps a kind, type, category and id to weighted sound files, as read from
 * XML. The fixture makes a temporary folder the home folder, so a test writes a file there and the
 * table finds it by its relative name. Results are compared as printed lines, and failures as the
 * texts of recorded message boxes. Reports pile up in the recorder until TakeReports empties it,
 * so each look covers just what happened since the last one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseSingleton.h"
#include "TestMessageBox.h"
#include "TestTempDir.h"
#include "VisSoundAcknowledgementInformation.h"

namespace {

// The table as lines "kind/type/category/id: file=weight ...".
std::vector<std::string> AckTableLines(const CVisSoundAcknowledgementInformation& table) {
    // Lines follow the table's own order, by kind, type, category and id, not the order in the
    // file: g.wav is written last below but listed before d.wav.
    std::vector<std::string> lines;
    for (const auto& [key, variants] : table.GetEntries()) {
        // to_string prints each part as a number even where the field is a byte, which a stream
        // would show as a character.
        std::string line = std::to_string(key.kind) + "/" + std::to_string(key.type) + "/" +
                           std::to_string(key.category) + "/" + std::to_string(key.id) + ":";
        for (const SVisSoundVariant& v : variants) line += " " + v.file + "=" + std::to_string(v.weight);
        lines.push_back(line);
    }
    return lines;
}

class VisSoundAcknowledgementTest : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the singletons go while the folder, the
    // home setting and the box recorder still exist.
    ~VisSoundAcknowledgementTest() override { CBaseSingleton::DestroyAll(); }
    // The report texts of the boxes since the last look.
    std::vector<std::string> TakeReports() {
        std::vector<std::string> texts;
        for (const auto& request : boxes.Requests()) texts.push_back(request.text);
        boxes.Clear();
        return texts;
    }
    // The bracketed number is part of the compared text, so an expected report has to match in
    // both number and message.
    static std::string Report(int line, const std::string& message) {
        return "VisSoundAcknowledgement\n[" + std::to_string(line) + "]\n: error: Assertment failed!\nMessage: " + message;
    }

    // Declared before the home setting, which takes its path, and so destroyed after it.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    TestMessageBoxRecorder boxes{os::MessageBoxAnswer::Ignore};
};

}  // namespace

TEST_F(VisSoundAcknowledgementTest, SetsGroupsAndIdListsMakeTheKeys) {
    // The id list "12,13" files the same variants under two keys. b.wav has no weight and takes
    // the 20 before it, while c.wav, first in a new group, gets 100. An empty f element adds no
    // variant. The empty attackRealistic group makes no entry but still moves the type to 2, which
    // the unknown name then keeps. Category 258 is held in 8 bits and becomes 2. A second group
    // for a key already filled is dropped, so ignored.wav is absent.
    dir.WriteFile("ack.xml", R"(<acknowledgements version="0" volume="0.5">
  <attackSet category="2" id="12,13">
    <group type="attackOptimistic"><f weight="20">a.wav</f><f>b.wav</f><f></f></group>
    <group type="attackRealistic"></group>
    <group type="nonsense"><f>c.wav</f></group>
  </attackSet>
  <attackedSet category="258" id="5"><group type="attackedPanic"><f>d.wav</f></group></attackedSet>
  <acknowledgementSet category="1" id="7"><group type="attackedPanic"><f>e.wav</f></group></acknowledgementSet>
  <strangeSet category="1" id="8"><group><f>f.wav</f></group></strangeSet>
  <gotoWarSet category="1" id="7"><group type="attackSafeVictory"><f>g.wav</f></group>
    <group type="attackSafeVictory"><f>ignored.wav</f></group></gotoWarSet>
</acknowledgements>)");
    CVisSoundAcknowledgementInformation table;
    table.Init("ack.xml");
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(table.GetVolume(), 0.5f);
    // Type names outside the table keep the type before; a set name outside it keeps the kind before.
    EXPECT_EQ(AckTableLines(table), (std::vector<std::string>{
                                        "0/1/2/12: a.wav=20 b.wav=20",
                                        "0/1/2/13: a.wav=20 b.wav=20",
                                        "0/2/2/12: c.wav=100",
                                        "0/2/2/13: c.wav=100",
                                        "1/0/1/7: g.wav=100",
                                        "2/1/2/5: d.wav=100",
                                        "3/0/1/7: e.wav=100",
                                        "3/0/1/8: f.wav=100",
                                    }));
    const TVisSoundVariants* list = table.Find({0, 1, 2, 13});
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 2u);
    // Type 0 has no entry for this category and id; the look-up is exact and gives null instead of
    // a neighbouring type.
    EXPECT_EQ(table.Find({0, 0, 2, 12}), nullptr);
}

TEST_F(VisSoundAcknowledgementTest, BadFilesAreReportedAndKeepWhatWasRead) {
    const struct {
        const char* what;
        const char* xml;
        int line;
        const char* message;
    } cases[] = {
        {"no element", "<other/>", 99, "CVisSoundAcknowledgementInformation::Init ack.xml is not a valid xml document."},
        {"not xml", "<<<", 99, "CVisSoundAcknowledgementInformation::Init ack.xml is not a valid xml document."},
        {"version 1", R"(<acknowledgements version="1" volume="0.5"><attackSet id="1"><g><f>a.wav</f></g></attackSet></acknowledgements>)",
         108, "CVisSoundAcknowledgementInformation::Init wrong version file:ack.xml."},
        {"no version", R"(<acknowledgements volume="0.5"/>)", 108,
         "CVisSoundAcknowledgementInformation::Init wrong version file:ack.xml."},
        {"no sets", R"(<acknowledgements version="0" volume="0.5"/>)", 215,
         "CVisSoundAcknowledgementInformation::Init inavalid file format ack.xml."},
    };
    // Every case overwrites the same file and starts a fresh table, so nothing carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile("ack.xml", c.xml);
        CVisSoundAcknowledgementInformation table;
        table.Init("ack.xml");
        EXPECT_EQ(TakeReports(), std::vector<std::string>{Report(c.line, c.message)});
        // The "version 1" case contains a set with a sound, so an empty table shows that the
        // version is checked before sets are read. A missing version is treated like a wrong one.
        EXPECT_TRUE(table.GetEntries().empty());
    }
}

TEST_F(VisSoundAcknowledgementTest, TheSecondAddOnsFileNeedsALocalPlayerAndGameModeOne) {
    // Both conditions must hold for the add-on file; each of the other rows breaks one of them.
    const struct {
        bool localPlayer;
        int gameMode;
        const char* file;
    } cases[] = {{true, 1, "addon2/sound/acknowledgement.xml"},
                 {false, 1, "base/sound/acknowledgement.xml"},
                 {true, 2, "base/sound/acknowledgement.xml"},
                 {true, 0, "base/sound/acknowledgement.xml"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CVisSoundAcknowledgementInformation::ChooseFile(c.localPlayer, c.gameMode), c.file)
            << c.localPlayer << " " << c.gameMode;

    // The editor's data without replies: no report, an empty table.
    const CVisSoundAcknowledgementInformation missing(false, 0);
    // The folder holds no acknowledgement file yet, so this check has to come before the file is
    // written. Unlike an explicit Init with a bad file, the constructor stays silent here.
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_TRUE(missing.GetEntries().empty());
    dir.WriteFile("base/sound/acknowledgement.xml",
                  R"(<acknowledgements version="0"><acknowledgementSet id="3"><g><f>x.wav</f></g></acknowledgementSet></acknowledgements>)");
    // A player in mode 2 leads to the base file. Its set names no category and its group no known
    // type, so both parts of the key are 0, and the weight is 100.
    const CVisSoundAcknowledgementInformation base(true, 2);
    EXPECT_EQ(AckTableLines(base), std::vector<std::string>{"3/0/0/3: x.wav=100"});
}
