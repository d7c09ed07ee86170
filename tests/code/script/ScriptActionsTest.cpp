/*
 * Tests script actions for camera, cut scenes and dialog: their saved bytes, checksum feed,
 * description text, broadcast events and construction from Lua. Expected bytes are spelled out by
 * hand with a blob writer or text literals and compared with what the actions produce. For events,
 * a test host installs itself as the global script main, an executed action reaches it, and
 * recording listeners turn each call into a line of text. The host must therefore be alive and
 * have its listeners added before an action is executed. Saved records also go back through the
 * loader table and are saved again, which covers the older record versions too.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
#include "FsFileSystem.h"
#include "GdGameDataServices.h"
#include "MatVector2.h"
#include "MatVector3.h"
#include "ScriptActionFields.h"
#include "ScriptActionLoaders.h"
#include "ScriptActionsCamera.h"
#include "ScriptActionsDialog.h"
#include "ScriptLuaBinder.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"
#include "ScriptMainListener.h"
#include "ScriptTestKit.h"
#include "ScriptTestLua.h"
#include "TestTempDir.h"

namespace {

// Every event these actions send, one line each: name and arguments in the order received.
class CScriptActionsRecordingListener : public CScriptMainListener {
public:
    void SetStillCamera(const CMatVector3& position, const CMatVector3& target) override {
        // The six floats are logged flat, position before target, so a swap of the two vectors
        // changes the recorded line.
        Log("SetStillCamera", position.x, position.y, position.z, target.x, target.y, target.z);
    }
    void StopStillCamera() override { Log("StopStillCamera"); }
    void CutSceneBegin(const std::string& name) override { Log("CutSceneBegin", name); }
    void CutSceneEnd() override { Log("CutSceneEnd"); }
    // The text tag comes before the tag here, whereas Say below receives the tag first. The log
    // keeps the received order, so a sender that mixes up the two strings is caught.
    void CutSceneSay(const std::string& textTag, const std::string& tag, const std::string& text,
                     uint32_t colour, int32_t sayMode) override {
        Log("CutSceneSay", textTag, tag, text, colour, sayMode);
    }
    void CutSceneOutCry(const std::string& textTag, const std::string& tag, const std::string& text,
                        uint32_t colour, uint8_t flag, const std::string& outCryText) override {
        // The flag is widened to int because C++ streams print an 8-bit unsigned value as a
        // character; the expected lines hold it as a number, such as 2.
        Log("CutSceneOutCry", textTag, tag, text, colour, int(flag), outCryText);
    }
    void Say(const std::string& tag, const std::string& textTag, const std::string& text, uint32_t answerId,
             uint32_t colour) override {
        Log("Say", tag, textTag, text, answerId, colour);
    }
    void Choice(const std::string& textTag, const std::string& text, uint32_t answerId,
                uint32_t colour) override {
        Log("Choice", textTag, text, answerId, colour);
    }
    void DialogRequestEnd(const std::string& player, const std::string& tag) override {
        Log("DialogRequestEnd", player, tag);
    }
    void ShowChoices() override { Log("ShowChoices"); }
    void AddCameraTake(const std::string& file, const std::string& source,
                       const std::string& target) override {
        Log("AddCameraTake", file, source, target);
    }
    void CameraTrackBegin() override { Log("CameraTrackBegin"); }
    void CameraTrackEnd() override { Log("CameraTrackEnd"); }
    void SetCurrentTake(const std::string& take) override { Log("SetCurrentTake", take); }
    void SetCamera(const std::string& name, uint8_t kind) override { Log("SetCamera", name, int(kind)); }
    void ThirdPersonFigureLookAtDirection(const std::string& name) override {
        Log("ThirdPersonFigureLookAtDirection", name);
    }
    void FadeIn() override { Log("FadeIn"); }

    // Grows with each call and is never emptied by the listener itself, so a test that reuses a
    // listener has to clear it between cases.
    std::vector<std::string> events;

private:
    // Takes arguments of differing types, so each override above can pass on its parameters
    // unchanged. ScriptTestCall joins them into one line such as SetCamera(cam,7), and that exact
    // form is what the tests compare with.
    template <class... Args>
    void Log(const char* name, const Args&... args) {
        events.push_back(ScriptTestCall(name, args...));
    }
};

// The host as the actions reach it: a listener list told over a copy, in registration order.
class CScriptActionsTestHost : public IGdScriptMain {
public:
    // Construction makes this object the global script main and destruction resets that to null.
    // Only one host should live at a time: a second one would replace the first, and its
    // destruction would leave the first unregistered although still alive.
    CScriptActionsTestHost() { IGdScriptMain::Set(this); }
    ~CScriptActionsTestHost() override { IGdScriptMain::Set(nullptr); }
    // Copying is ruled out because the destructor of a copy would clear the global pointer while
    // the original is still in use.
    CScriptActionsTestHost(const CScriptActionsTestHost&) = delete;
    CScriptActionsTestHost& operator=(const CScriptActionsTestHost&) = delete;

    // The load, save and lifetime calls do nothing, since these tests use the host only to reach
    // listeners.
    void CreateNew() override {}
    void CreateFromFile(CCnkFileInput&, CGdListenerLoadSaveLoad*) override {}
    void Save(CCnkFileOutput&, int, CGdListenerLoadSaveSave*) override {}
    void PostScriptLoad(const std::string&) override {}
    void Destroy() override {}
    // The name is ignored and the pointer is stored without taking ownership. Nothing filters
    // duplicates, so a listener added twice would hear each event twice.
    void AddListener(CScriptMainListener* listener, const char*) override { m_Listeners.push_back(listener); }
    void RemoveListener(CScriptMainListener* listener) override {
        // Only the first match is removed, and a listener that isn't in the list is ignored. The
        // order of the remaining ones stays as registered.
        const auto found = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
        if (found != m_Listeners.end()) m_Listeners.erase(found);
    }
    void Broadcast(const std::function<void(CScriptMainListener&)>& event) override {
        // Iterating over a copy lets a listener add or remove listeners during the event without
        // invalidating the loop. The change counts from the next broadcast on: one removed midway
        // is still called in this round and so must stay alive until it ends.
        const std::vector<CScriptMainListener*> copy = m_Listeners;
        for (CScriptMainListener* listener : copy) event(*listener);
    }

private:
    // Raw pointers in registration order. The destructor doesn't follow them, so a test may
    // declare its listeners after the host and have them destroyed first.
    std::vector<CScriptMainListener*> m_Listeners;
};

// The action the loader table reads from `record` (what follows the type id); the record must be read whole.
std::unique_ptr<CScriptAction> ScriptActionsReload(std::uint32_t typeId, const std::string& record) {
    // The table is fixed here so that the tests pass only an id and a record. An id the table
    // lacks gives null, as the record test checks with 50, so callers have to check before
    // dereferencing.
    return ScriptTestReload(ScriptActionCameraDialogLoaders(), typeId, record);
}

// A class of an id without a name, to show the description without the type name.
class CScriptActionsUnnamedProbe : public CScriptActionPlayerTag {
public:
    // Only the id differs from the base class; the argument list in the expected description comes
    // from CScriptActionPlayerTag with these two strings.
    CScriptActionsUnnamedProbe() : CScriptActionPlayerTag(23, "pl", "smith") {}
};


}  // namespace

TEST(ScriptActionsTest, FieldsEncodeAlikeInRecordAndFeed) {
    CBaseMemoryStreamOutput out;
    // The casts matter because the argument type decides how many bytes a value takes: 0x1234 has
    // to go out as two bytes and 0xFE as one, while a bare literal would be an int.
    ScriptActionPut(out, std::string("ab"), std::string(), std::int32_t(-2), std::uint32_t(0xA1B2C3D4u), 1.5f,
                    std::uint16_t(0x1234), std::uint8_t(0xFE), CMatVector2(1.0f, -2.0f),
                    CMatVector3(0.25f, 3.0f, -4.0f));
    // The expected bytes come from a separate writer, so a mistake shared by ScriptActionPut and
    // ScriptActionGet can't cancel itself out. The vectors appear as their plain floats, x first,
    // with no count or padding around them.
    FmtBlobWriter expected;
    expected.Str("ab").Str("").I32(-2).U32(0xA1B2C3D4u).F32(1.5f).U16(0x1234).U8(0xFE).F32(1.0f).F32(-2.0f);
    expected.F32(0.25f).F32(3.0f).F32(-4.0f);
    const std::string written(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
    EXPECT_EQ(written, expected.Data());

    std::string text;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    float f32 = 0;
    std::uint16_t u16 = 0;
    std::uint8_t u8 = 0;
    CMatVector2 position;
    CMatVector3 vector;
    // Starts out non-empty so that reading the empty string must really overwrite it; a read that
    // left the target alone would otherwise go unnoticed.
    std::string empty = "x";
    CBaseMemoryStreamInput in(written.data(), std::uint32_t(written.size()), false);
    // Nothing in the bytes names the fields, so the targets have to be listed in the order of the
    // writing and with the same types. A wrong width would shift everything after it.
    ScriptActionGet(in, text, empty, i32, u32, f32, u16, u8, position, vector);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_EQ(f32, 1.5f);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u8, 0xFE);
    EXPECT_EQ(position, CMatVector2(1.0f, -2.0f));
    EXPECT_EQ(vector, CMatVector3(0.25f, 3.0f, -4.0f));
    // Checks that the reader consumed exactly what was written. Equal values alone wouldn't reveal
    // bytes left over at the end.
    EXPECT_EQ(*in.BytesLeft(), 0u);

    // A feed is the same bytes behind the type id and the machine id; version bytes are not fed.
    CScriptActionSetStillCamera camera(1.0f, 2.0f, 3.5f, -1.0f, 0.0f, 8.0f);
    camera.SetStateMachineId(0x0A0B0C0Du);
    FmtBlobWriter record, feed;
    // The first zero byte is the version in front of the machine id, the second the version in
    // front of the class's own six floats. That makes 1 + 4 + 1 + 24 = 30 bytes, against 4 + 4 +
    // 24 = 32 in the feed.
    record.U8(0).U32(0x0A0B0C0Du).U8(0).F32(1.0f).F32(2.0f).F32(3.5f).F32(-1.0f).F32(0.0f).F32(8.0f);
    feed.U32(8).U32(0x0A0B0C0Du).F32(1.0f).F32(2.0f).F32(3.5f).F32(-1.0f).F32(0.0f).F32(8.0f);
    EXPECT_EQ(ScriptTestSaved(camera), record.Data());
    EXPECT_EQ(ScriptTestCrc(camera), ScriptTestCrcOf(feed.Data()));
}

TEST(ScriptActionsTest, ArgumentListsUseTwoDecimalsSignedUnsignedAndRawBytes) {
    CBaseStringTextOutput out;
    // One call covers a rule per type: 3.333 is rounded to 3.33, the largest 32-bit value stays
    // positive because it is unsigned, and the 8-bit value 65 comes out as the raw character A,
    // not as digits.
    ScriptActionWriteArgs(out, "(", 1.5f, "|", 3.333f, "|", std::int32_t(-7), "|", std::uint32_t(4294967295u),
                          "|", std::uint8_t('A'), "|", std::string("x y"), ")");
    EXPECT_EQ(out.GetText(), "(1.50|3.33|-7|4294967295|A|x y)");

    // Thirty characters is the longest text left alone. At 31 the first thirty are kept and the
    // marker is appended, so the result has 36 characters and is longer than the input; the limit
    // is on the text kept, not on the output.
    const std::string thirty(30, 'a');
    EXPECT_EQ(ScriptActionShortText(thirty), thirty);
    EXPECT_EQ(ScriptActionShortText(thirty + "b"), thirty + " (...)");
    EXPECT_EQ(ScriptActionShortText(""), "");
}

TEST(ScriptActionsTest, ClassesWithoutFieldsFeedTheTwoBaseWordsOnly) {
    // Filled inside a lambda that is called at once, because unique_ptr can't be copied out of an
    // initializer list while the finished vector should still be const.
    const std::vector<std::pair<std::unique_ptr<CScriptAction>, std::uint32_t>> cases = [] {
        std::vector<std::pair<std::unique_ptr<CScriptAction>, std::uint32_t>> made;
        made.emplace_back(std::make_unique<CScriptActionStopStillCamera>(), 9);
        made.emplace_back(std::make_unique<CScriptActionCutSceneEnd>(), 11);
        made.emplace_back(std::make_unique<CScriptActionShowChoices>(), 49);
        made.emplace_back(std::make_unique<CScriptActionCameraTrackBegin>(), 77);
        made.emplace_back(std::make_unique<CScriptActionCameraTrackEnd>(), 78);
        made.emplace_back(std::make_unique<CScriptActionFadeIn>(), 156);
        return made;
    }();
    for (const auto& [action, typeId] : cases) {
        // A machine id other than zero makes sure that the id really reaches both outputs. The
        // feed is then two 32-bit words, and the record is the id between two zero version bytes.
        action->SetStateMachineId(42);
        FmtBlobWriter feed, record;
        feed.U32(typeId).U32(42);
        record.U8(0).U32(42).U8(0);
        EXPECT_EQ(action->GetTypeId(), typeId);
        EXPECT_EQ(ScriptTestCrc(*action), ScriptTestCrcOf(feed.Data())) << typeId;
        EXPECT_EQ(ScriptTestSaved(*action), record.Data()) << typeId;
    }
}

TEST(ScriptActionsTest, DescriptionsAsTheScriptsWriteThem) {
    const std::string thirty(30, 'x');
    // Each case holds a factory, since an array built from braces can't take unique_ptr by copy.
    // The argument types choose the constructor: in CutSceneSay a plain 0 is signed and goes to
    // the say mode, so the colour stays at its default 16777215, which is 0xFFFFFF.
    const std::pair<std::function<std::unique_ptr<CScriptAction>()>, std::string> cases[] = {
        {[] { return std::make_unique<CScriptActionSetStillCamera>(1.0f, 2.0f, 3.333f, 0.0f, 0.0f, 0.0f); },
         "SetStillCamera(X = 1.00, Y = 2.00, Z = 3.33, LookAtX = 0.00, LookAtY = 0.00, LookAtZ = 0.00)"},
        {[] { return std::make_unique<CScriptActionCutSceneSay>("txt", "hero", "Hello", 0); },
         "CutSceneSay(Tag = 'hero', TextTag = 'txt', Text = 'Hello, Color = 16777215')"},
        {[] {
             // 0xFF0000 is 16711680 in the expected text. The flag and the last string have no
             // place in the description; they are checked through the events and the records
             // instead.
             return std::make_unique<CScriptActionCutSceneOutCry>("txt", "hero", "Hey", 0xFF0000u, 1, "ugh");
         },
         "CutSceneOutCry(Tag = 'hero', TextTag = 'txt', Text = 'Hey, Color = 16711680')"},
        {[] { return std::make_unique<CScriptActionCutSceneBegin>("intro"); }, "CutSceneBegin()"},
        {[] { return std::make_unique<CScriptActionStopStillCamera>(); }, "StopStillCamera()"},
        {[] { return std::make_unique<CScriptActionAddCameraTake>("a.tak", "src", "dst"); },
         "AddCameraTake(File = 'a.tak', Source = 'src', Target = 'dst')"},
        {[] { return std::make_unique<CScriptActionSetCurrentTake>("t1"); }, "SetCurrentTake(Take = 't1')"},
        {[] { return std::make_unique<CScriptActionSetCamera>("cam", 3); }, "SetCamera"},
        {[] { return std::make_unique<CScriptActionThirdPersonFigureLookAtDirection>("hero"); },
         "ThirdPersonFigureLookAtDirection"},
        {[] { return std::make_unique<CScriptActionFadeIn>(); }, ""},
        {[] { return std::make_unique<CScriptActionSay>("hero", "t", std::string(31, 'x'), 4); },
         "Say(Tag = 'hero', TextTag = 't', Text = '" + thirty + " (...)', AnswerID = 4, Color = 16777215)"},
        {[] { return std::make_unique<CScriptActionSay>("hero", "t", std::string(30, 'x'), 4, 7); },
         "Say(Tag = 'hero', TextTag = 't', Text = '" + thirty + "', AnswerID = 4, Color = 7)"},
        {[] { return std::make_unique<CScriptActionChoice>("t", "Yes", 3); },
         "Choice(TextTag = 't', Text = 'Yes', AnswerID = 3 Color = 16777215)"},
        {[] { return std::make_unique<CScriptActionChoice>("t", std::string(31, 'x'), 3, 1); },
         "Choice(TextTag = 't', Text = '" + thirty + " (...)', AnswerID = 3 Color = 1)"},
        {[] { return std::make_unique<CScriptActionSetDialog>("smith", 4294967295u); },
         "SetDialog(Tag = 'smith', Type = 4294967295)"},
        {[] { return std::make_unique<CScriptActionDialogEnable>("smith", -1); },
         "DialogEnable(Tag = 'smith', Enable = -1)"},
        {[] { return std::make_unique<CScriptActionDialogRequestEnd>("pl", "smith"); },
         "DialogRequestEnd(Player = 'pl', Tag = 'smith')"},
        {[] { return std::make_unique<CScriptActionRequestDialogBegin>("pl", "smith"); },
         "DialogRequestBegin(Player = 'pl', Tag = 'smith')"},
        {[] { return std::make_unique<CScriptActionShowChoices>(); }, "ShowChoices()"},
        // An id without a name: the argument list alone.
        {[] { return std::make_unique<CScriptActionsUnnamedProbe>(); }, "(Player = 'pl', Tag = 'smith')"},
    };
    // The action is a temporary that lives until the end of the full expression, long enough for
    // its text to be compared.
    for (const auto& [make, text] : cases) EXPECT_EQ(ScriptTestText(*make()), text);

    // Only the description shortens: the event carries the whole text.
    CScriptActionsTestHost host;
    CScriptActionsRecordingListener listener;
    host.AddListener(&listener, "test");
    CScriptActionSay(std::string(), std::string(), std::string(31, 'x'), 0).Execute();
    EXPECT_EQ(listener.events, std::vector<std::string>{"Say(,," + std::string(31, 'x') + ",0,16777215)"});
}

TEST(ScriptActionsTest, EventsCarryTheFieldsInTheOrderOfTheirSlots) {
    // Written with the listener's arguments, not the constructor's: values left out show up as
    // their defaults, such as 16777215,0 and an empty text for the short outcry. A cut scene begun
    // without a name logs one empty argument, which looks the same as none.
    const std::pair<std::function<std::unique_ptr<CScriptAction>()>, std::string> cases[] = {
        {[] { return std::make_unique<CScriptActionSetStillCamera>(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f); },
         "SetStillCamera(1,2,3,4,5,6)"},
        {[] { return std::make_unique<CScriptActionStopStillCamera>(); }, "StopStillCamera()"},
        {[] { return std::make_unique<CScriptActionCutSceneBegin>(); }, "CutSceneBegin()"},
        {[] { return std::make_unique<CScriptActionCutSceneBegin>("intro"); }, "CutSceneBegin(intro)"},
        {[] { return std::make_unique<CScriptActionCutSceneEnd>(); }, "CutSceneEnd()"},
        {[] { return std::make_unique<CScriptActionCutSceneSay>("txt", "hero", "Hello", -3); },
         "CutSceneSay(txt,hero,Hello,16777215,-3)"},
        {[] { return std::make_unique<CScriptActionCutSceneSay>("txt", "hero", "Hello", 5u, 2); },
         "CutSceneSay(txt,hero,Hello,5,2)"},
        {[] { return std::make_unique<CScriptActionCutSceneOutCry>("txt", "hero", "Hey"); },
         "CutSceneOutCry(txt,hero,Hey,16777215,0,)"},
        {[] { return std::make_unique<CScriptActionCutSceneOutCry>("txt", "hero", "Hey", 9u, 2, "ugh"); },
         "CutSceneOutCry(txt,hero,Hey,9,2,ugh)"},
        {[] { return std::make_unique<CScriptActionCameraTrackBegin>(); }, "CameraTrackBegin()"},
        {[] { return std::make_unique<CScriptActionCameraTrackEnd>(); }, "CameraTrackEnd()"},
        {[] { return std::make_unique<CScriptActionSetCurrentTake>("t1"); }, "SetCurrentTake(t1)"},
        {[] { return std::make_unique<CScriptActionSetCamera>("cam", 7); }, "SetCamera(cam,7)"},
        {[] { return std::make_unique<CScriptActionThirdPersonFigureLookAtDirection>("hero"); },
         "ThirdPersonFigureLookAtDirection(hero)"},
        {[] { return std::make_unique<CScriptActionFadeIn>(); }, "FadeIn()"},
        {[] { return std::make_unique<CScriptActionSay>("hero", "txt", "Hi", 3); },
         "Say(hero,txt,Hi,3,16777215)"},
        {[] { return std::make_unique<CScriptActionChoice>("t", "Yes", 3, 8); }, "Choice(t,Yes,3,8)"},
        {[] { return std::make_unique<CScriptActionDialogRequestEnd>("pl", "smith"); },
         "DialogRequestEnd(pl,smith)"},
        {[] { return std::make_unique<CScriptActionShowChoices>(); }, "ShowChoices()"},
    };
    CScriptActionsTestHost host;
    // Two listeners show that an action is broadcast to the whole list and not just to the first
    // entry.
    CScriptActionsRecordingListener first, second;
    host.AddListener(&first, "first");
    host.AddListener(&second, "second");
    for (const auto& [make, event] : cases) {
        // The listeners outlive the cases, so what the previous action logged has to go before the
        // next one runs.
        first.events.clear();
        second.events.clear();
        const std::unique_ptr<CScriptAction> action = make();
        action->Execute();
        action->Execute();  // once per firing
        // Firing twice must give the same event twice, so an action neither uses itself up nor
        // changes its fields when executed. The extra parentheses keep the preprocessor from
        // splitting the macro argument at the comma inside the braces.
        EXPECT_EQ(first.events, (std::vector<std::string>{event, event}));
        EXPECT_EQ(second.events, first.events);
    }
}

TEST(ScriptActionsTest, CameraTakesAreAddedOnlyWhileTheirFileExists) {
    TestTempDir dir;
    const std::string file = (dir / "intro.tak").string();
    CScriptActionsTestHost host;
    CScriptActionsRecordingListener listener;
    host.AddListener(&listener, "test");
    // Built while the file is still missing, and the same object is used throughout. The later
    // success therefore proves that the file is looked up on each execution and not remembered
    // from construction.
    CScriptActionAddCameraTake take(file, "src", "dst");
    take.Execute();
    EXPECT_TRUE(listener.events.empty());
    // The content is arbitrary text, so what counts for the action is that the file is there, not
    // that it can be read as a take.
    dir.WriteFile("intro.tak", "take");
    take.Execute();
    take.Execute();
    const std::string event = "AddCameraTake(" + file + ",src,dst)";
    // Two events for the two executions after the file appeared: a take that was already added is
    // sent again.
    EXPECT_EQ(listener.events, (std::vector<std::string>{event, event}));
}

// Every class, each version it reads: the record loads through the loader table under its own id and saves
// the same bytes again (records of an older version save as the current one).
TEST(ScriptActionsTest, RecordsLoadAndSaveTheSameBytes) {
    // Four different bytes, so that a wrong byte order or a shifted read would change the id.
    constexpr std::uint32_t kMachine = 0x11223344u;
    // Gives the action the common machine id before saving, as the loop below expects that id from
    // each loaded record.
    const auto saved = [](std::unique_ptr<CScriptAction> action) {
        action->SetStateMachineId(kMachine);
        return ScriptTestSaved(*action);
    };
    // Starts a record with the version byte and the machine id. It returns a fresh writer each
    // time, so the records built from it don't share their bytes.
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
    FmtBlobWriter sayV0 = base(), sayV1 = base(), outCryV1 = base(), outCryV0 = base(), outCryV2 = base(),
                  beginV0 = base(), beginV1 = base();
    sayV0.U8(0).Str("txt").Str("hero").Str("Hello").U32(5);
    // What sayV0 becomes when saved again: version 1, the same fields, and the say mode 1 added at
    // the end.
    sayV1.U8(1).Str("txt").Str("hero").Str("Hello").U32(5).I32(1);
    // An outcry written with the cut-scene line's version 0 and its own versions 0 and 1.
    outCryV0.U8(0).Str("a").Str("b").Str("c").U32(0xFFFFFF).U8(0).U32(9);
    // An outcry nests two versioned parts: the cut-scene line first, then its own version byte and
    // fields. In this record the line is at version 1 and ends with say mode 1, while the own part
    // is at version 1 with colour 9 and flag 3 but no second text.
    outCryV1.U8(1).Str("a").Str("b").Str("c").U32(0xFFFFFF).I32(1).U8(1).U32(9).U8(3);
    // The current form of outCryV0. Its line part gains say mode 1, and its own part moves to
    // version 2 with the colour 9 kept, and flag 0 and an empty text filled in for what version 0
    // lacks.
    outCryV2.U8(1).Str("a").Str("b").Str("c").U32(0xFFFFFF).I32(1).U8(2).U32(9).U8(0).Str("");
    FmtBlobWriter outCryV2Flag = base();
    // The current form of outCryV1. It differs from the one above only in the flag, because
    // version 1 already stores it and the 3 must survive the upgrade.
    outCryV2Flag.U8(1).Str("a").Str("b").Str("c").U32(0xFFFFFF).I32(1).U8(2).U32(9).U8(3).Str("");
    // Version 0 has no name at all; it loads as an empty one and is written back as version 1 with
    // an empty string.
    beginV0.U8(0);
    beginV1.U8(1).Str("");
    // Current versions are saved from a live action and must come back unchanged, so their last
    // string is empty. The hand-written older records name the upgraded bytes they should turn
    // into.
    const SCase cases[] = {
        {"SetStillCamera", 8, saved(std::make_unique<CScriptActionSetStillCamera>(1, 2, 3, 4, 5, 6.5f)), ""},
        {"StopStillCamera", 9, saved(std::make_unique<CScriptActionStopStillCamera>()), ""},
        {"CutSceneBegin v1", 10, saved(std::make_unique<CScriptActionCutSceneBegin>("intro")), ""},
        {"CutSceneBegin v0", 10, beginV0.Data(), beginV1.Data()},
        {"CutSceneEnd", 11, saved(std::make_unique<CScriptActionCutSceneEnd>()), ""},
        {"CutSceneSay v1", 12, saved(std::make_unique<CScriptActionCutSceneSay>("t", "h", "x", 3u, -4)), ""},
        {"CutSceneSay v0", 12, sayV0.Data(), sayV1.Data()},
        {"CutSceneOutCry v2", 13,
         saved(std::make_unique<CScriptActionCutSceneOutCry>("t", "h", "x", 7u, 2, "o")), ""},
        {"CutSceneOutCry v0", 13, outCryV0.Data(), outCryV2.Data()},
        {"CutSceneOutCry v1", 13, outCryV1.Data(), outCryV2Flag.Data()},
        {"SetDialog", 44, saved(std::make_unique<CScriptActionSetDialog>("smith", 4294967295u)), ""},
        {"Say", 45, saved(std::make_unique<CScriptActionSay>("h", "t", "x", 3, 4)), ""},
        {"Choice", 46, saved(std::make_unique<CScriptActionChoice>("t", "x", 3, 4)), ""},
        {"DialogRequestEnd", 47, saved(std::make_unique<CScriptActionDialogRequestEnd>("pl", "smith")), ""},
        {"RequestDialogBegin", 48, saved(std::make_unique<CScriptActionRequestDialogBegin>("pl", "smith")),
         ""},
        {"ShowChoices", 49, saved(std::make_unique<CScriptActionShowChoices>()), ""},
        {"DialogEnable", 51, saved(std::make_unique<CScriptActionDialogEnable>("smith", -2)), ""},
        {"AddCameraTake", 61, saved(std::make_unique<CScriptActionAddCameraTake>("f", "s", "t")), ""},
        {"CameraTrackBegin", 77, saved(std::make_unique<CScriptActionCameraTrackBegin>()), ""},
        {"CameraTrackEnd", 78, saved(std::make_unique<CScriptActionCameraTrackEnd>()), ""},
        {"SetCurrentTake", 79, saved(std::make_unique<CScriptActionSetCurrentTake>("t1")), ""},
        {"SetCamera", 106, saved(std::make_unique<CScriptActionSetCamera>("cam", 200)), ""},
        {"ThirdPersonFigureLookAtDirection", 112,
         saved(std::make_unique<CScriptActionThirdPersonFigureLookAtDirection>("hero")), ""},
        {"FadeIn", 156, saved(std::make_unique<CScriptActionFadeIn>()), ""},
    };
    for (const SCase& c : cases) {
        const std::unique_ptr<CScriptAction> loaded = ScriptActionsReload(c.typeId, c.record);
        // Asserts rather than expects, because the checks below dereference the pointer and would
        // crash on null.
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(loaded->GetTypeId(), c.typeId) << c.name;
        EXPECT_EQ(loaded->GetStateMachineId(), kMachine) << c.name;
        // Comparing the saved bytes covers all stored fields at once, without a getter for each of
        // them.
        EXPECT_EQ(ScriptTestSaved(*loaded), c.resaved.empty() ? c.record : c.resaved) << c.name;
    }
    EXPECT_EQ(ScriptActionsReload(50, ""), nullptr);  // no class of these Parts

    // The cut-scene line of version 0 has no say mode and reads as mode 1.
    const auto oldSay = ScriptActionsReload(12, sayV0.Data());
    // Casting to a reference throws std::bad_cast if the table built another class, so the test
    // fails instead of reading a wrong object.
    EXPECT_EQ(dynamic_cast<const CScriptActionCutSceneSay&>(*oldSay).GetSayMode(), 1);
    EXPECT_EQ(dynamic_cast<const CScriptActionCutSceneSay&>(*oldSay).GetColour(), 5u);
}

TEST(ScriptActionsTest, AnOutCryHoldsBothVersionsAndFeedsOnlyItsOwnFields) {
    // The colour, flag and last string belong to the outcry's own part. The line part inside it
    // keeps its defaults, so the record below holds 0xFFFFFF and say mode 1 first and 0x123456
    // only after the second version byte.
    CScriptActionCutSceneOutCry outCry("txt", "hero", "Hey", 0x123456u, 1, "ugh");
    outCry.SetStateMachineId(3);
    FmtBlobWriter record, feed;
    record.U8(0).U32(3).U8(1).Str("txt").Str("hero").Str("Hey").U32(0xFFFFFF).I32(1);
    record.U8(2).U32(0x123456u).U8(1).Str("ugh");
    // The three strings of the line part are saved but not fed, which leaves type id, machine id,
    // colour, flag and the outcry text.
    feed.U32(13).U32(3).U32(0x123456u).U8(1).Str("ugh");
    EXPECT_EQ(ScriptTestSaved(outCry), record.Data());
    EXPECT_EQ(ScriptTestCrc(outCry), ScriptTestCrcOf(feed.Data()));

    // Differs from the first outcry only in the three strings that aren't fed, so both checksums
    // must agree.
    CScriptActionCutSceneOutCry other("", "villain", "Boo", 0x123456u, 1, "ugh");
    other.SetStateMachineId(3);
    EXPECT_EQ(ScriptTestCrc(other), ScriptTestCrc(outCry));
    // The counterpart: a change in a string that is fed, even if only in its case, has to change
    // the checksum. The machine id is set to the same 3, as it is fed too and would otherwise
    // cause a difference by itself.
    CScriptActionCutSceneOutCry louder("txt", "hero", "Hey", 0x123456u, 1, "UGH");
    louder.SetStateMachineId(3);
    EXPECT_NE(ScriptTestCrc(louder), ScriptTestCrc(outCry));

    // The cut-scene line feeds all five of its fields.
    CScriptActionCutSceneSay say("txt", "hero", "Hey", 0x123456u, 2);
    FmtBlobWriter sayFeed;
    // The machine id is 0 here because the test never sets one.
    sayFeed.U32(12).U32(0).Str("txt").Str("hero").Str("Hey").U32(0x123456u).I32(2);
    EXPECT_EQ(ScriptTestCrc(say), ScriptTestCrcOf(sayFeed.Data()));

    // Every dialog class feeds what it saves, behind the type id instead of the version bytes.
    CScriptActionSay line("hero", "t", "x", 3, 4);
    FmtBlobWriter lineFeed;
    lineFeed.U32(45).U32(0).Str("hero").Str("t").Str("x").U32(3).U32(4);
    EXPECT_EQ(ScriptTestCrc(line), ScriptTestCrcOf(lineFeed.Data()));
}

TEST(ScriptActionsTest, LuaBuildsEveryOverloadOfTheseClasses) {
    CScriptTestLua host;
    CScriptLuaState& lua = host.Lua();
    const auto made = [&host](const std::string& code) -> CScriptAction& { return host.Made(code); };
    // Each entry is Lua code and the description of what it builds. Lua has a single number type
    // in these calls, so the argument count picks the overload: with four arguments CutSceneSay
    // takes the 0 as say mode and keeps the default colour, with five it takes 255 as the colour.
    // Numbers are converted to the field's type: -1 wraps to 4294967295 when unsigned, and 2.9 and
    // -2.9 are cut towards zero to 2 and -2.
    const std::pair<const char*, const char*> cases[] = {
        {"CScriptActionSetStillCamera(1, 2, 3.333, 0, 0, 0)",
         "SetStillCamera(X = 1.00, Y = 2.00, Z = 3.33, LookAtX = 0.00, LookAtY = 0.00, LookAtZ = 0.00)"},
        {"CScriptActionStopStillCamera()", "StopStillCamera()"},
        {"CScriptActionCutSceneBegin()", "CutSceneBegin()"},
        {"CScriptActionCutSceneBegin('intro')", "CutSceneBegin()"},
        {"CScriptActionCutSceneEnd()", "CutSceneEnd()"},
        {"CScriptActionCutSceneSay('txt', 'hero', 'Hello', 0)",
         "CutSceneSay(Tag = 'hero', TextTag = 'txt', Text = 'Hello, Color = 16777215')"},
        {"CScriptActionCutSceneSay('txt', 'hero', 'Hello', 255, 0)",
         "CutSceneSay(Tag = 'hero', TextTag = 'txt', Text = 'Hello, Color = 255')"},
        {"CScriptActionCutSceneOutCry('t', 'h', 'x')",
         "CutSceneOutCry(Tag = 'h', TextTag = 't', Text = 'x, Color = 16777215')"},
        {"CScriptActionCutSceneOutCry('t', 'h', 'x', 2)",
         "CutSceneOutCry(Tag = 'h', TextTag = 't', Text = 'x, Color = 2')"},
        {"CScriptActionCutSceneOutCry('t', 'h', 'x', 2, 1)",
         "CutSceneOutCry(Tag = 'h', TextTag = 't', Text = 'x, Color = 2')"},
        {"CScriptActionCutSceneOutCry('t', 'h', 'x', 2, 1, 'o')",
         "CutSceneOutCry(Tag = 'h', TextTag = 't', Text = 'x, Color = 2')"},
        {"CScriptActionAddCameraTake('f', 's', 't')",
         "AddCameraTake(File = 'f', Source = 's', Target = 't')"},
        {"CScriptActionCameraTrackBegin()", "CameraTrackBegin()"},
        {"CScriptActionCameraTrackEnd()", "CameraTrackEnd()"},
        {"CScriptActionSetCurrentTake('t1')", "SetCurrentTake(Take = 't1')"},
        {"CScriptActionSetCamera('cam', 258)", "SetCamera"},
        {"CScriptActionThirdPersonFigureLookAtDirection('hero')", "ThirdPersonFigureLookAtDirection"},
        {"CScriptActionFadeIn()", ""},
        {"CScriptActionSetDialog('smith', -1)", "SetDialog(Tag = 'smith', Type = 4294967295)"},
        {"CScriptActionSetDialog('smith', CScriptActionSetDialog.Important)",
         "SetDialog(Tag = 'smith', Type = 2)"},
        {"CScriptActionSay('h', 't', 'x', 3)",
         "Say(Tag = 'h', TextTag = 't', Text = 'x', AnswerID = 3, Color = 16777215)"},
        {"CScriptActionSay('h', 't', 'x', 3, 4)",
         "Say(Tag = 'h', TextTag = 't', Text = 'x', AnswerID = 3, Color = 4)"},
        {"CScriptActionChoice('t', 'Yes', 3)",
         "Choice(TextTag = 't', Text = 'Yes', AnswerID = 3 Color = 16777215)"},
        {"CScriptActionChoice('t', 'Yes', 3, 4)",
         "Choice(TextTag = 't', Text = 'Yes', AnswerID = 3 Color = 4)"},
        {"CScriptActionDialogRequestEnd('pl', 'smith')", "DialogRequestEnd(Player = 'pl', Tag = 'smith')"},
        {"CScriptActionRequestDialogBegin('pl', 'smith')",
         "DialogRequestBegin(Player = 'pl', Tag = 'smith')"},
        {"CScriptActionShowChoices()", "ShowChoices()"},
        {"CScriptActionDialogEnable('smith', 2.9)", "DialogEnable(Tag = 'smith', Enable = 2)"},
        {"CScriptActionDialogEnable('smith', -2.9)", "DialogEnable(Tag = 'smith', Enable = -2)"},
    };
    // The code is streamed with the check, so a failure names the call that caused it.
    for (const auto& [code, text] : cases) EXPECT_EQ(ScriptTestText(made(code)), text) << code;

    // The description of SetCamera doesn't show the kind, so it is read from the object. It is
    // kept in eight bits: 258 - 256 = 2.
    EXPECT_EQ(dynamic_cast<CScriptActionSetCamera&>(made("CScriptActionSetCamera('cam', 258)")).GetKind(), 2);
    EXPECT_EQ(dynamic_cast<CScriptActionSetDialog&>(made("CScriptActionSetDialog('s', -1)")).GetValue(),
              4294967295u);
    // One number checks both constants: None as 0 and Normal as 1 give 0 + 10 * 1 = 10, while
    // swapped values would give 1.
    lua.RunString("n = CScriptActionSetDialog.None + 10 * CScriptActionSetDialog.Normal");
    lua_getglobal(lua.GetLuaState(), "n");
    EXPECT_EQ(lua_tointeger(lua.GetLuaState(), -1), 10);
    // Takes off the value that lua_getglobal pushed, so the stack is as high as before when the
    // next code runs.
    lua_pop(lua.GetLuaState(), 1);
    // The outcry's flag and second text arrive through the longest overload.
    CScriptAction& outCry = made("CScriptActionCutSceneOutCry('t', 'h', 'x', 2, 257, 'o')");
    FmtBlobWriter record;
    // The flag 257 wraps to 1 in eight bits. The colour 2 lands in the outcry's own part, behind
    // the line part with its default colour and say mode, and the machine id is 0 because none was
    // set.
    record.U8(0).U32(0).U8(1).Str("t").Str("h").Str("x").U32(0xFFFFFF).I32(1).U8(2).U32(2).U8(1).Str("o");
    EXPECT_EQ(ScriptTestSaved(outCry), record.Data());
}
