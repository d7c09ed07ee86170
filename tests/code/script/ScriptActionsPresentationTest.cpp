/*
 * Checks the script actions that show things to the player: tutorial orders, minimap alerts,
 * effects, sounds, animations, map switches and the discovered areas of the fog. Executed actions
 * reach a recording listener through the script host, or an attached tutorial, and the tests
 * compare the recorded lines with the expected ones. Other tests save an action to bytes, load it
 * back by its type id and compare the bytes and the checksum feed, or build the same classes from
 * Lua code. The host has to exist before a listener can be added, and the tutorial has to be
 * attached before its orders arrive anywhere.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStreamTextOutput.h"
#include "FmtBlobWriter.h"
#include "GdEntityRef.h"
#include "GdRandomGenerator.h"
#include "GdWorldTestKit.h"
#include "MatVector2.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsEffects.h"
#include "ScriptActionsTutorial.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"
#include "ScriptMain.h"
#include "ScriptMainListener.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"
#include "ScriptTestTutorial.h"

namespace {

// The events of the tutorial, interface, effect, sound and visual actions, one line each: name and arguments
// in the order received (bytes as numbers).
class CScriptPresentationListener : public CScriptMainListener {
public:
    void MinimapAlert(const CMatVector2& position, uint8_t kind) override {
        // A uint8_t is a character type, so writing it to a text stream would give a raw
        // character; the cast makes kind 2 read as "2".
        Log("MinimapAlert", position.x, position.y, int(kind));
    }
    void PlayBinkVideo(const std::string& video) override { Log("PlayBinkVideo", video); }
    void SwitchMap(const std::string& map, const std::string& a, const std::string& b) override {
        Log("SwitchMap", map, a, b);
    }
    void EndGame() override { Log("EndGame"); }
    void StartEffect(const std::string& tag, const std::string& effect, uint32_t flag) override {
        Log("StartEffect", tag, effect, flag);
    }
    void StopEffect(const std::string& tag) override { Log("StopEffect", tag); }
    // Logged under a name of its own, so a test can tell which of the two StartSound overloads an
    // action called. The seven numbers come before the mode, although scripts also pass the mode
    // last when they give only five.
    void StartSound(const CScriptSoundParameters& s) override {
        Log("StartSoundEx", s.File, s.Param1, s.Param2, s.Param3, s.Param4, s.Param5, s.Param6, s.Param7, s.Mode);
    }
    void StartSound(const std::string& sound, uint32_t mode) override { Log("StartSound", sound, mode); }
    void StopSound(const std::string& sound) override { Log("StopSound", sound); }
    void PlayOneTimeAnim(const CGdEntityRef& entity, const std::string& animation, uint32_t mode) override {
        Log("PlayOneTimeAnim", entity.Category, entity.SubCategory, entity.ID, animation, mode);
    }
    void FigureHideWeapons(const std::string& tag, uint32_t hide) override { Log("FigureHideWeapons", tag, hide); }
    void FigureRenderOnly(const std::vector<std::string>& tags, uint32_t flag) override {
        std::string joined;
        // A separator follows each tag, the last one too: tags a and b give "a|b|", and an empty
        // list gives an empty string.
        for (const std::string& tag : tags) joined += tag + "|";
        Log("FigureRenderOnly", joined, flag);
    }
    void FigureRenderOnlyUnhide() override { Log("FigureRenderOnlyUnhide"); }
    void FOWDiscover(int32_t key, const CMatVector2& position, float radius, float height, int32_t code) override {
        Log("FOWDiscover", key, position.x, position.y, radius, height, code);
    }
    void FOWCover(int32_t key) override { Log("FOWCover", key); }

    // Grows until a test clears it, so a test that checks several steps has to clear it between
    // them or expect the whole sequence.
    std::vector<std::string> events;

private:
    // Takes arguments of mixed types and leaves the formatting to ScriptTestCall, which yields a
    // line such as "SwitchMap(a,b,c)". Expected strings in the tests depend on that exact form,
    // with commas and no spaces.
    template <class... Args>
    void Log(const char* name, const Args&... args) {
        events.push_back(ScriptTestCall(name, args...));
    }
};

// A world with placed entities and the script host, which tells the recording listener.
class ScriptActionsPresentationTest : public testing::Test {
protected:
    // The members are already built when this body runs, so the host gets the address of a
    // finished listener.
    ScriptActionsPresentationTest() {
        CScriptMain::Create();
        CScriptMain::Get()->AddListener(&listener, "test");
    }
    // The body runs before the members are destroyed, so the host is gone before the listener it
    // points to and before the world data.
    ~ScriptActionsPresentationTest() override { CScriptMain::Destroy(); }

    // Places a figure and ties the tag to its id. The reference returned is to the placed object
    // itself, so a test can move it or mark it dead afterwards and the next action that looks up
    // the tag sees the change.
    TestPlaced& Tagged(const std::string& tag, const CMatVector3& position) {
        TestPlaced& placed = data.NewPlaced(CGdEntity::CATEGORY_FIGURE, position);
        data.Admin().AddTag(tag, placed.GetID());
        return placed;
    }

    WorldGameData data;
    CScriptPresentationListener listener;
};

// Loads a record through the loader table of the presentation actions. The type id is passed
// separately because the record bytes do not contain it.
std::unique_ptr<CScriptAction> PresentationReload(std::uint32_t typeId, const std::string& record) {
    return ScriptTestReload(ScriptActionPresentationLoaders(), typeId, record);
}

using MakePresentationAction = std::function<std::unique_ptr<CScriptAction>()>;

}  // namespace

// The same eight orders run twice, first without a tutorial and then with one, so the only
// difference between the runs is the attachment.
TEST_F(ScriptActionsPresentationTest, TutorialOrdersReachTheInterfaceOnlyWhenOneIsAttached) {
    // Factories instead of finished actions, so the second run starts with fresh objects that
    // carry nothing over from the first.
    const MakePresentationAction orders[] = {
        [] { return std::make_unique<CScriptActionTutorialSay>(7, "npc", "txt", 1, 255); },
        [] { return std::make_unique<CScriptActionTutorialSetSolved>(4000000000u); },
        [] { return std::make_unique<CScriptActionTutorialSetUIMarker>(0.25f, 0.5f, 1.75f, -2.0f, "bar"); },
        [] { return std::make_unique<CScriptActionTutorialResetUIMarker>(); },
        [] { return std::make_unique<CScriptActionSetTutorialState>("intro"); },
        [] { return std::make_unique<CScriptActionResetTutorialState>("intro"); },
        [] { return std::make_unique<CScriptActionItemDeleteButtonEnable>(-3); },
        [] { return std::make_unique<CScriptActionMessageBox>("Caption", "Message"); },
    };
    for (const auto& make : orders) make()->Execute();  // no interface: nothing happens
    EXPECT_TRUE(listener.events.empty());

    ScriptTestTutorial tutorial;
    CScriptMain::Get()->SetTutorial(&tutorial);
    for (const auto& make : orders) make()->Execute();
    // Eight orders give seven lines. The id 4000000000 does not fit a signed 32-bit number and
    // arrives as 4000000000 - 4294967296 = -294967296, while the action's own text still shows it
    // unsigned.
    EXPECT_EQ(tutorial.orders, (std::vector<std::string>{
                                   "TutorialSay(7,npc,txt,1,255)",
                                   "TutorialSetSolved(-294967296)",
                                   "TutorialSetUIMarker(0.25,0.5,1.75,-2,bar)",
                                   "TutorialResetUIMarker()",
                                   "SetTutorialState(intro)",
                                   "ResetTutorialState(intro)",
                                   "ItemDeleteButtonEnable(-3)",
                               }));  // the message box does nothing
    EXPECT_TRUE(listener.events.empty());
    // The tutorial is a local that dies at the end of this test, while the host lives until the
    // fixture is destroyed, so the pointer has to be taken back here.
    CScriptMain::Get()->SetTutorial(nullptr);
}

// One table row is one action and the events it should cause; an empty list means the action must
// stay silent.
TEST_F(ScriptActionsPresentationTest, EventsCarryTheFieldsTheListenersGet) {
    const TestPlaced& hero = Tagged("hero", CMatVector3(10.0f, 3.0f, 20.0f));
    TestPlaced& corpse = Tagged("corpse", CMatVector3(1.0f, 0.0f, 1.0f));
    // The corpse keeps its tag and place in the world, so its row shows that being dead is enough
    // to suppress the animation, apart from the case of an unknown tag.
    corpse.alive = false;
    // The entity id is handed out when the figure is placed, so the expected text is built at run
    // time: category, sub-category 0, id.
    const std::string heroRef = std::to_string(CGdEntity::CATEGORY_FIGURE) + ",0," + std::to_string(hero.GetID());
    // Positions on the map use x and z of the figure: the hero at (10, 3, 20) alerts at 10,20 and
    // the height 3 is dropped. An unknown tag silences the alert, but the discovery is still sent,
    // at its initial 0,0. The sound with five numbers and mode 9 is sent with 1 and 4 filled in as
    // the sixth and seventh numbers, which is why its line ends in 5,1,4,9.
    const std::pair<MakePresentationAction, std::vector<std::string>> cases[] = {
        {[] { return std::make_unique<CScriptActionMinimapAlert>(12.5f, 40.0f, 2); }, {"MinimapAlert(12.5,40,2)"}},
        {[] { return std::make_unique<CScriptActionMinimapAlert>("hero", 3); }, {"MinimapAlert(10,20,3)"}},
        {[] { return std::make_unique<CScriptActionMinimapAlert>("nobody", 3); }, {}},
        {[] { return std::make_unique<CScriptActionPlayBinkVideo>("intro.bik"); }, {"PlayBinkVideo(intro.bik)"}},
        {[] { return std::make_unique<CScriptActionSwitchMap>("a", "b", "c"); }, {"SwitchMap(a,b,c)"}},
        {[] { return std::make_unique<CScriptActionEndGame>(); }, {"EndGame()"}},
        {[] { return std::make_unique<CScriptActionStartEffect>("hero", "fx.xml"); },
         {"StartEffect(hero,fx.xml,0)"}},
        {[] { return std::make_unique<CScriptActionStartEffect>("hero", "fx.xml", 1); },
         {"StartEffect(hero,fx.xml,1)"}},
        {[] { return std::make_unique<CScriptActionStopEffect>("hero"); }, {"StopEffect(hero)"}},
        {[] { return std::make_unique<CScriptActionStartSound>("s.wav", 2); }, {"StartSound(s.wav,2)"}},
        {[] { return std::make_unique<CScriptActionStartSound>("s.wav", 1, 2, 3, 4, 5, 9); },
         {"StartSoundEx(s.wav,1,2,3,4,5,1,4,9)"}},
        {[] { return std::make_unique<CScriptActionStartSound>("s.wav", 1, 2, 3, 4, 5, 6, 7, 9); },
         {"StartSoundEx(s.wav,1,2,3,4,5,6,7,9)"}},
        {[] { return std::make_unique<CScriptActionStopSound>("s.wav"); }, {"StopSound(s.wav)"}},
        {[] { return std::make_unique<CScriptActionPlayOneTimeAnim>("hero", "wave", 3); },
         {"PlayOneTimeAnim(" + heroRef + ",wave,3)"}},
        {[] { return std::make_unique<CScriptActionPlayOneTimeAnim>("corpse", "wave"); }, {}},
        {[] { return std::make_unique<CScriptActionPlayOneTimeAnim>("nobody", "wave"); }, {}},
        {[] { return std::make_unique<CScriptActionFigureHideWeapons>("hero"); }, {"FigureHideWeapons(hero,1)"}},
        {[] { return std::make_unique<CScriptActionFigureHideWeapons>("hero", 0); },
         {"FigureHideWeapons(hero,0)"}},
        {[] { return std::make_unique<CScriptActionFigureRenderOnlyUnhide>(); }, {"FigureRenderOnlyUnhide()"}},
        {[] { return std::make_unique<CScriptActionFOWDiscover>(4, 1.5f, 2.5f, 5.0f, 2.0f, 7); },
         {"FOWDiscover(4,1.5,2.5,5,2,7)"}},
        {[] { return std::make_unique<CScriptActionFOWDiscover>(4, "nobody", 5.0f, 2.0f, 7); },
         {"FOWDiscover(4,0,0,5,2,7)"}},
        {[] { return std::make_unique<CScriptActionFOWCover>(4); }, {"FOWCover(4)"}},
    };
    for (const auto& [make, events] : cases) {
        // Without this, the events of earlier rows would be compared again with the current one.
        listener.events.clear();
        make()->Execute();
        // The failure message names the expected event. The check for an empty list is needed
        // because front() on an empty vector is undefined.
        EXPECT_EQ(listener.events, events) << (events.empty() ? "nothing" : events.front());
    }

    // The shadow switch goes to the game data: any value but 0 is on.
    const std::pair<std::int32_t, std::int32_t> shadowCases[] = {{5, 1}, {0, 0}, {1, 1}, {-1, 1}};
    // The value is normalised and not just stored: 5 and -1 both read back as 1. The 0 comes after
    // a 5, so that row shows the switch really being turned off.
    for (const auto& [value, expected] : shadowCases) {
        CScriptActionShadowRenderEnableByScript(value).Execute();
        EXPECT_EQ(CGdRandomGenerator::GetInstance().GetScriptShadowRender(), expected) << value;
    }
}

// The discovery stores the position it found, and that stored position is what it sends, describes
// and saves. Each execution looks the tag up again and overwrites it only when the figure is
// found.
TEST_F(ScriptActionsPresentationTest, TheDiscoveredAreaFollowsItsFigureAndKeepsWhereItWasLastSeen) {
    TestPlaced& scout = Tagged("x", CMatVector3(10.0f, 3.0f, 20.0f));
    CScriptActionFOWDiscover discover(6, "x", 5.0f, 2.0f, 1);
    // Building the action does not look up the tag, so the position is still 0;0 even though the
    // scout already stands at 10;20.
    EXPECT_EQ(ScriptTestText(discover), "FOWDiscover(Tag = 'xPos = '0.00;0.00 Radius = 5.00 Height = 2.00')");
    discover.Execute();
    EXPECT_EQ(ScriptTestText(discover), "FOWDiscover(Tag = 'xPos = '10.00;20.00 Radius = 5.00 Height = 2.00')");
    scout.SetPosition(CMatVector3(-4.0f, 0.0f, 8.0f));
    discover.Execute();
    // With the tag gone the third execution has nothing to follow and repeats -4,8 from the second
    // one, instead of falling back to 0,0 or staying silent.
    data.Admin().RemoveTag("x");
    discover.Execute();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"FOWDiscover(6,10,20,5,2,1)", "FOWDiscover(6,-4,8,5,2,1)",
                                                         "FOWDiscover(6,-4,8,5,2,1)"}));
    // The followed position is what is saved.
    discover.SetStateMachineId(9);
    FmtBlobWriter record;
    // The layout is a zero byte, the state machine id, the class version 2, then tag, radius,
    // height, x, y, the code 1 and at the end the key 6. The key is the first constructor argument
    // but the last field saved, so the two orders must not be mixed up.
    record.U8(0).U32(9).U8(2).Str("x").F32(5.0f).F32(2.0f).F32(-4.0f).F32(8.0f).I32(1).I32(6);
    EXPECT_EQ(ScriptTestSaved(discover), record.Data());

    // The alert reads the tagged position each time and keeps its own.
    Tagged("y", CMatVector3(3.0f, 0.0f, 4.0f));
    // Unlike the discovery, the alert sends the looked-up 3,4 without storing it, so its text
    // still says 0/0 after the execution. The type appears in the text as the raw byte 1, not as a
    // digit.
    CScriptActionMinimapAlert alert("y", 1);
    listener.events.clear();
    alert.Execute();
    EXPECT_EQ(listener.events, std::vector<std::string>{"MinimapAlert(3,4,1)"});
    EXPECT_EQ(ScriptTestText(alert), "MinimapAlert(Pos = '0/0, Type = '\x01')");
}

TEST_F(ScriptActionsPresentationTest, RenderOnlyListsTheTagsItIsGivenUpTo255) {
    CScriptActionFigureRenderOnly only("a", 1);
    only.Add("b");
    only.Execute();
    EXPECT_EQ(listener.events, std::vector<std::string>{"FigureRenderOnly(a|b|,1)"});
    only.SetStateMachineId(3);
    FmtBlobWriter record, feed;
    // The record has two version bytes, 0 before the machine id and 1 after it. The feed has
    // neither and begins with the type id 110 instead; from the tag count on, the two are the
    // same.
    record.U8(0).U32(3).U8(1).U8(2).Str("a").Str("b").I32(1);
    feed.U32(110).U32(3).U8(2).Str("a").Str("b").I32(1);
    EXPECT_EQ(ScriptTestSaved(only), record.Data());
    EXPECT_EQ(ScriptTestCrc(only), ScriptTestCrcOf(feed.Data()));

    // The record counts the tags in one byte: a 256th tag would save as a count of 0.
    for (int i = 2; i < 300; ++i) only.Add("t" + std::to_string(i));
    ASSERT_EQ(only.GetTags().size(), 255u);
    EXPECT_EQ(only.GetTags().back(), "t254");
    const std::string saved = ScriptTestSaved(only);
    // The count sits at offset 6, after one version byte, four bytes of machine id and the second
    // version byte. The cast is needed because char may be signed, and 255 would then read as -1.
    EXPECT_EQ(std::uint8_t(saved[6]), 255u);
    const auto reloaded = PresentationReload(110, saved.substr(0, saved.size()));
    // Comparing the whole list shows that the largest count the byte can hold loads back
    // completely. The cast to a reference throws if the loader made another class.
    EXPECT_EQ(dynamic_cast<const CScriptActionFigureRenderOnly&>(*reloaded).GetTags(), only.GetTags());
}

// The texts are compared exactly, so quotes, spacing and number formats count. They do not show
// every field: the effect's flag 3 is missing, many classes give only their name and the shadow
// switch gives an empty string. Equal texts therefore do not prove equal actions.
TEST(ScriptActionsPresentationTextTest, DescriptionsAsTheScriptsWriteThem) {
    const std::pair<MakePresentationAction, std::string> cases[] = {
        {[] { return std::make_unique<CScriptActionTutorialSay>(7, "npc", "txt", 1, 255); },
         "TutorialSay(Id = '7, Tag = npc, Text = txt, Type = \x01, Color = 255')"},
        {[] { return std::make_unique<CScriptActionTutorialSetSolved>(4000000000u); },
         "TutorialSetSolved(Id = '4000000000')"},
        {[] { return std::make_unique<CScriptActionTutorialSetUIMarker>(1, 2, 3, 4, "m"); }, "TutorialSetUIMarker"},
        {[] { return std::make_unique<CScriptActionTutorialResetUIMarker>(); }, "TutorialResetUIMarker"},
        {[] { return std::make_unique<CScriptActionSetTutorialState>("s"); }, "SetTutorialState"},
        {[] { return std::make_unique<CScriptActionResetTutorialState>("s"); }, "ResetTutorialState"},
        {[] { return std::make_unique<CScriptActionItemDeleteButtonEnable>(1); }, "ItemDeleteButtonEnable"},
        {[] { return std::make_unique<CScriptActionMessageBox>("C", "M"); },
         "MessageBox(Caption = 'C', Message = 'M')"},
        {[] { return std::make_unique<CScriptActionMinimapAlert>(12.5f, 40.0f, 2); },
         "MinimapAlert(Pos = '12.5/40, Type = '\x02')"},
        {[] { return std::make_unique<CScriptActionPlayBinkVideo>("v.bik"); }, "PlayBinkVideo(Filename = 'v.bik')"},
        {[] { return std::make_unique<CScriptActionSwitchMap>("a", "b", "c"); }, "SwitchMap"},
        {[] { return std::make_unique<CScriptActionEndGame>(); }, "EndGame"},
        {[] { return std::make_unique<CScriptActionStartEffect>("hero", "fx.xml", 3); },
         "StartEffect(Tag = 'hero', File = 'fx.xml')"},
        {[] { return std::make_unique<CScriptActionStopEffect>("hero"); }, "StopEffect(Tag = 'hero')"},
        {[] { return std::make_unique<CScriptActionStartSound>("s", 1); }, "StartSound"},
        {[] { return std::make_unique<CScriptActionStartSound>("s", 1, 2, 3, 4, 5, 6); }, "StartSound"},
        {[] { return std::make_unique<CScriptActionStopSound>("s.wav"); }, "StopSound(File = 's.wav')"},
        {[] { return std::make_unique<CScriptActionPlayOneTimeAnim>("hero", "wave"); },
         "PlayOneTimeAnim(Tag = 'hero', Anim = wave)"},
        {[] { return std::make_unique<CScriptActionFigureHideWeapons>("hero"); }, "FigureHideWeapons"},
        {[] { return std::make_unique<CScriptActionFigureRenderOnly>("a"); }, "FigureRenderOnly"},
        {[] { return std::make_unique<CScriptActionFigureRenderOnlyUnhide>(); }, "FigureRenderOnlyUnhide"},
        {[] { return std::make_unique<CScriptActionShadowRenderEnableByScript>(5); }, ""},
        {[] { return std::make_unique<CScriptActionFOWDiscover>(1, 1.5f, 2.0f, 3.0f, 4.0f, 0); },
         "FOWDiscover(Tag = 'Pos = '1.50;2.00 Radius = 3.00 Height = 4.00')"},
        {[] { return std::make_unique<CScriptActionFOWCover>(1); }, "FOWCover"},
    };
    for (const auto& [make, text] : cases) EXPECT_EQ(ScriptTestText(*make()), text);
}

// Every class, each version it reads: the record loads under its own id and saves the same bytes again
// (older versions save as the current one); the feed is the saved fields without the version bytes, but
// for the discovery, which does not feed its id.
TEST(ScriptActionsPresentationRecordTest, RecordsLoadAndSaveTheSameBytes) {
    // Four different bytes, so an id read from the wrong offset or in the wrong byte order cannot
    // match by chance.
    constexpr std::uint32_t kMachine = 0x01020304u;
    // Gives the action the common machine id before saving, because the loop below expects that id
    // from each loaded record.
    const auto saved = [](std::unique_ptr<CScriptAction> action) {
        action->SetStateMachineId(kMachine);
        return ScriptTestSaved(*action);
    };
    // The five bytes that the hand-written records share. The next byte a caller adds is the
    // version of the class itself.
    const auto base = [] {
        FmtBlobWriter w;
        w.U8(0).U32(kMachine);
        return w;
    };
    struct SCase {
        const char* name;
        std::uint32_t typeId;
        std::string record;
        std::string resaved;  // empty: the record itself
    };
    // Records written by hand, mostly in pairs: an old version and what it must become when saved
    // again. They are independent of the saving code, which the rows built with saved() are not.
    FmtBlobWriter alertV0 = base(), alertV1 = base(), soundV0 = base(), soundV1 = base(), effectV0 = base(),
                  effectV1 = base(), animV0 = base(), animV1 = base(), hideV0 = base(), hideV1 = base(),
                  onlyV0 = base(), onlyV1 = base(), fowV0 = base(), fowV1 = base(), fowV2Code = base(),
                  fowV2Id = base(), say = base();
    // The old alert has no tag field, so it is saved again with an empty tag after its position
    // and type.
    alertV0.U8(0).F32(1.0f).F32(2.0f).U8(3);
    alertV1.U8(1).F32(1.0f).F32(2.0f).U8(3).Str("");
    soundV0.U8(0).Str("s").I32(2).F32(1).F32(2).F32(3).F32(4).F32(5);
    soundV1.U8(1).Str("s").I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(1.0f).F32(4.0f);
    effectV0.U8(0).Str("hero").Str("fx");
    // A field missing from an old record gets a fixed value: 0 for the effect's flag, the
    // animation's mode and the render-only flag, but 1 for hiding weapons.
    effectV1.U8(1).Str("hero").Str("fx").I32(0);
    animV0.U8(0).Str("hero").Str("wave");
    animV1.U8(1).Str("hero").Str("wave").I32(0);
    hideV0.U8(0).Str("hero");
    hideV1.U8(1).Str("hero").I32(1);
    onlyV0.U8(0).U8(2).Str("a").Str("b");
    onlyV1.U8(1).U8(2).Str("a").Str("b").I32(0);
    fowV0.U8(0).Str("x").F32(5).F32(2).F32(1).F32(3);
    fowV1.U8(1).Str("x").F32(5).F32(2).F32(1).F32(3).I32(7);
    // Version 0 has neither code nor key, so both are saved as 0. Version 1 below already has the
    // code 7, which must be kept, and only the key is added as 0.
    fowV2Code.U8(2).Str("x").F32(5).F32(2).F32(1).F32(3).I32(0).I32(0);
    fowV2Id.U8(2).Str("x").F32(5).F32(2).F32(1).F32(3).I32(7).I32(0);
    say.U8(0).U32(7).Str("npc").Str("txt").U8(1).U32(255);
    // Rows with an empty last string must save the same bytes they were loaded from. StartSound
    // has two rows with different ids, 39 and 40, for the same class, because its overloads save
    // different records.
    const SCase cases[] = {
        {"PlayOneTimeAnim", 16, saved(std::make_unique<CScriptActionPlayOneTimeAnim>("hero", "wave", -2)), ""},
        {"PlayOneTimeAnim v0", 16, animV0.Data(), animV1.Data()},
        {"StartEffect", 37, saved(std::make_unique<CScriptActionStartEffect>("hero", "fx", 1)), ""},
        {"StartEffect v0", 37, effectV0.Data(), effectV1.Data()},
        {"StopEffect", 38, saved(std::make_unique<CScriptActionStopEffect>("hero")), ""},
        {"StartSound 39", 39, saved(std::make_unique<CScriptActionStartSound>("s", 2)), ""},
        {"StartSound 40", 40, saved(std::make_unique<CScriptActionStartSound>("s", 1, 2, 3, 4, 5, 6, 7, 2)), ""},
        {"StartSound v0", 40, soundV0.Data(), soundV1.Data()},
        {"StopSound", 41, saved(std::make_unique<CScriptActionStopSound>("s")), ""},
        {"TutorialSay", 99, say.Data(), ""},
        {"TutorialSetSolved", 100, saved(std::make_unique<CScriptActionTutorialSetSolved>(9)), ""},
        {"FOWDiscover", 102, saved(std::make_unique<CScriptActionFOWDiscover>(-6, "x", 5, 2, 7)), ""},
        {"FOWDiscover v0", 102, fowV0.Data(), fowV2Code.Data()},
        {"FOWDiscover v1", 102, fowV1.Data(), fowV2Id.Data()},
        {"MinimapAlert", 105, saved(std::make_unique<CScriptActionMinimapAlert>("hero", 3)), ""},
        {"MinimapAlert v0", 105, alertV0.Data(), alertV1.Data()},
        {"FigureHideWeapons", 107, saved(std::make_unique<CScriptActionFigureHideWeapons>("hero", 0)), ""},
        {"FigureHideWeapons v0", 107, hideV0.Data(), hideV1.Data()},
        {"ItemDeleteButtonEnable", 108, saved(std::make_unique<CScriptActionItemDeleteButtonEnable>(-1)), ""},
        {"FigureRenderOnly", 110, saved(std::make_unique<CScriptActionFigureRenderOnly>("a", 2)), ""},
        {"FigureRenderOnly v0", 110, onlyV0.Data(), onlyV1.Data()},
        {"FigureRenderOnlyUnhide", 111, saved(std::make_unique<CScriptActionFigureRenderOnlyUnhide>()), ""},
        {"SetTutorialState", 113, saved(std::make_unique<CScriptActionSetTutorialState>("s")), ""},
        {"ResetTutorialState", 114, saved(std::make_unique<CScriptActionResetTutorialState>("s")), ""},
        {"TutorialSetUIMarker", 116,
         saved(std::make_unique<CScriptActionTutorialSetUIMarker>(0.5f, 1, 2, 3, "m")), ""},
        {"TutorialResetUIMarker", 117, saved(std::make_unique<CScriptActionTutorialResetUIMarker>()), ""},
        {"SwitchMap", 118, saved(std::make_unique<CScriptActionSwitchMap>("a", "b", "c")), ""},
        {"FOWCover", 124, saved(std::make_unique<CScriptActionFOWCover>(-6)), ""},
        {"EndGame", 132, saved(std::make_unique<CScriptActionEndGame>()), ""},
        {"MessageBox", 135, saved(std::make_unique<CScriptActionMessageBox>("c", "m")), ""},
        {"PlayBinkVideo", 142, saved(std::make_unique<CScriptActionPlayBinkVideo>("v")), ""},
        {"ShadowRenderEnableByScript", 153,
         saved(std::make_unique<CScriptActionShadowRenderEnableByScript>(5)), ""},
    };
    for (const SCase& c : cases) {
        const std::unique_ptr<CScriptAction> loaded = PresentationReload(c.typeId, c.record);
        // A fatal check, since the lines after it use the pointer and a missing loader would
        // otherwise end the whole test run.
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(loaded->GetTypeId(), c.typeId) << c.name;
        EXPECT_EQ(loaded->GetStateMachineId(), kMachine) << c.name;
        const std::string resaved = ScriptTestSaved(*loaded);
        // The loaded action is compared through its bytes, so a field lost or swapped while
        // loading shows up here without a getter for each class.
        EXPECT_EQ(resaved, c.resaved.empty() ? c.record : c.resaved) << c.name;
        // The feed: type id, machine id, then the record's fields without its two version bytes.
        std::string feed = resaved.substr(6);
        // The key is the last field of the discovery's record and takes four bytes, so cutting the
        // end removes just that. Two discoveries that differ only in their key thus have the same
        // checksum.
        if (c.typeId == CScriptActionFOWDiscover::kType) feed.resize(feed.size() - 4);
        FmtBlobWriter head;
        head.U32(c.typeId).U32(kMachine);
        const std::string fed = head.Data() + feed;
        EXPECT_EQ(ScriptTestCrc(*loaded), ScriptTestCrcOf(fed))
            << c.name;
    }

    // A sound record keeps the id it was saved under; the old record's sixth and seventh numbers are 1 and 4.
    const auto oldSound = PresentationReload(40, soundV0.Data());
    // The reference points into the loaded action, so oldSound has to stay alive while it is used.
    const CScriptSoundParameters& sound = dynamic_cast<const CScriptActionStartSound&>(*oldSound).GetParameters();
    EXPECT_EQ(sound.Param6, 1.0f);
    EXPECT_EQ(sound.Param7, 4.0f);
    // The same bytes loaded under the other id give an action that reports 39, so the id comes
    // from the loader chosen and not from the layout of the record.
    EXPECT_EQ(PresentationReload(39, soundV0.Data())->GetTypeId(), 39u);
}

// Each row is a Lua expression that builds one action. The type id and text then show which
// constructor the binding chose from the number and types of the arguments.
TEST(ScriptActionsPresentationLuaTest, LuaBuildsEveryOverloadOfTheseClasses) {
    CScriptTestLua host;
    CScriptLuaState& lua = host.Lua();
    // Evaluates the Lua code and gives the action it produced as a reference, so nothing here
    // deletes it.
    const auto made = [&host](const std::string& code) -> CScriptAction& { return host.Made(code); };
    struct SCase {
        const char* code;
        std::uint32_t typeId;
        const char* text;
    };
    // Numbers from Lua are cut to the field's type: 7.9 becomes the id 7, and 258 becomes 258 -
    // 256 = 2 in the one-byte type. A string where a coordinate could stand selects the tag
    // overload, whose position stays 0 until it is executed. StartSound has id 39 with two
    // arguments and id 40 with more.
    const SCase cases[] = {
        {"CScriptActionTutorialSay(7, 'npc', 'txt', CScriptActionTutorialSay.Info, 255)", 99,
         "TutorialSay(Id = '7, Tag = npc, Text = txt, Type = \x01, Color = 255')"},
        {"CScriptActionTutorialSay(7.9, 'n', 't', 258, 1)", 99,
         "TutorialSay(Id = '7, Tag = n, Text = t, Type = \x02, Color = 1')"},
        {"CScriptActionTutorialSetSolved(3)", 100, "TutorialSetSolved(Id = '3')"},
        {"CScriptActionTutorialSetUIMarker(0.5, 1, 2, 3, 'm')", 116, "TutorialSetUIMarker"},
        {"CScriptActionTutorialResetUIMarker()", 117, "TutorialResetUIMarker"},
        {"CScriptActionSetTutorialState('s')", 113, "SetTutorialState"},
        {"CScriptActionResetTutorialState('s')", 114, "ResetTutorialState"},
        {"CScriptActionItemDeleteButtonEnable(1)", 108, "ItemDeleteButtonEnable"},
        {"CScriptActionMessageBox('C', 'M')", 135, "MessageBox(Caption = 'C', Message = 'M')"},
        {"CScriptActionMinimapAlert(12.5, 40, 2)", 105, "MinimapAlert(Pos = '12.5/40, Type = '\x02')"},
        {"CScriptActionMinimapAlert('hero', 2)", 105, "MinimapAlert(Pos = '0/0, Type = '\x02')"},
        {"CScriptActionPlayBinkVideo('v')", 142, "PlayBinkVideo(Filename = 'v')"},
        {"CScriptActionSwitchMap('a', 'b', 'c')", 118, "SwitchMap"},
        {"CScriptActionEndGame()", 132, "EndGame"},
        {"CScriptActionStartEffect('hero', 'fx')", 37, "StartEffect(Tag = 'hero', File = 'fx')"},
        {"CScriptActionStartEffect('hero', 'fx', 1)", 37, "StartEffect(Tag = 'hero', File = 'fx')"},
        {"CScriptActionStopEffect('hero')", 38, "StopEffect(Tag = 'hero')"},
        {"CScriptActionStartSound('s', 1)", 39, "StartSound"},
        {"CScriptActionStartSound('s', 1, 2, 3, 4, 5, 6)", 40, "StartSound"},
        {"CScriptActionStartSound('s', 1, 2, 3, 4, 5, 6, 7, 8)", 40, "StartSound"},
        {"CScriptActionStopSound('s')", 41, "StopSound(File = 's')"},
        {"CScriptActionPlayOneTimeAnim('hero', 'wave')", 16, "PlayOneTimeAnim(Tag = 'hero', Anim = wave)"},
        {"CScriptActionPlayOneTimeAnim('hero', 'wave', 1)", 16, "PlayOneTimeAnim(Tag = 'hero', Anim = wave)"},
        {"CScriptActionFigureHideWeapons('hero')", 107, "FigureHideWeapons"},
        {"CScriptActionFigureHideWeapons('hero', 0)", 107, "FigureHideWeapons"},
        {"CScriptActionFigureRenderOnly('a')", 110, "FigureRenderOnly"},
        {"CScriptActionFigureRenderOnly('a', 1)", 110, "FigureRenderOnly"},
        {"CScriptActionFigureRenderOnlyUnhide()", 111, "FigureRenderOnlyUnhide"},
        {"CScriptActionShadowRenderEnableByScript(5)", 153, ""},
        {"CScriptActionFOWDiscover(1, 1.5, 2, 3, 4, 0)", 102,
         "FOWDiscover(Tag = 'Pos = '1.50;2.00 Radius = 3.00 Height = 4.00')"},
        {"CScriptActionFOWDiscover(1, 'x', 3, 4, 0)", 102,
         "FOWDiscover(Tag = 'xPos = '0.00;0.00 Radius = 3.00 Height = 4.00')"},
        {"CScriptActionFOWCover(1)", 124, "FOWCover"},
    };
    for (const SCase& c : cases) {
        CScriptAction& action = made(c.code);
        EXPECT_EQ(action.GetTypeId(), c.typeId) << c.code;
        EXPECT_EQ(ScriptTestText(action), c.text) << c.code;
    }

    // The nine-argument sound keeps all seven numbers; Add appends to the list the script built.
    const auto& sound = dynamic_cast<CScriptActionStartSound&>(made("CScriptActionStartSound('s', 1, 2, 3, 4, 5, 6, 7, 8)"));
    EXPECT_EQ(sound.GetParameters(), (CScriptSoundParameters{"s", 1, 2, 3, 4, 5, 6, 7, 8}));
    const auto& seven = dynamic_cast<CScriptActionStartSound&>(made("CScriptActionStartSound('s', 1, 2, 3, 4, 5, 6)"));
    EXPECT_EQ(seven.GetParameters(), (CScriptSoundParameters{"s", 1, 2, 3, 4, 5, 1, 4, 6}));
    // The list stays in a Lua global, so Add works on the same object that is fetched again in the
    // next statement.
    lua.RunString("only = CScriptActionFigureRenderOnly('a', 1) only:Add('b') made = only");
    EXPECT_EQ(dynamic_cast<CScriptActionFigureRenderOnly&>(made("only")).GetTags(),
              (std::vector<std::string>{"a", "b"}));
    // One number checks both constants: the first row of the table already shows Info as 1, so a
    // sum of 10 leaves 0 for Action.
    lua.RunString("n = CScriptActionTutorialSay.Action + 10 * CScriptActionTutorialSay.Info");
    lua_State* L = lua.GetLuaState();
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tonumber(L, -1), 10.0);
    // Takes the fetched value off again, so the shared Lua stack is left as it was found.
    lua_pop(L, 1);
}
