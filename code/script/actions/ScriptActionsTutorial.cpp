/*
 * Carries out script actions that keep their parameters, load and save them, feed them to a
 * checksum and pass them on when executed. Tutorial, marker and item-button orders go to the
 * script host through one helper, while minimap, video, map and end-of-game orders go to the
 * host's listeners. An action is built either from arguments or from a stream, and Execute then
 * works from the stored fields. Where a class here has its own Save, its load constructor reads
 * the same fields in the same order behind a version byte, so the two must change together.
 */
#include "ScriptActionsTutorial.h"

#include <sstream>

#include "ScriptMain.h"
#include "ScriptMainListener.h"

namespace {
// The tutorial orders reach the host's interface; without a host there is nobody to give them to.
template <class Order>
void ScriptActionTutorialOrder(Order&& order) {
    // The order runs at once and receives a reference, so the lambdas below can capture `this` and
    // need no null test of their own.
    if (CScriptMain* host = CScriptMain::Get()) order(*host);
}
}  // namespace

CScriptActionTutorialSay::CScriptActionTutorialSay(std::uint32_t id, std::string tag, std::string text,
                                                   std::uint8_t type, std::uint32_t colour)
    : CScriptAction(kType), m_Type(type), m_Colour(colour), m_Id(id), m_Tag(std::move(tag)),
      m_Text(std::move(text)) {}

CScriptActionTutorialSay::CScriptActionTutorialSay(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_Type(0), m_Colour(0), m_Id(0) {
    std::uint8_t version = 0;
    // The base constructor has already taken its part of the record. The version is read but not
    // examined, because Save writes just version 0; the other fields are matched by position alone
    // and must keep Save's order.
    ScriptActionGet(in, version, m_Id, m_Tag, m_Text, m_Type, m_Colour);
}

void CScriptActionTutorialSay::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Id = '", m_Id, ", Tag = ", m_Tag, ", Text = ", m_Text, ", Type = ", m_Type,
                          ", Color = ", m_Colour, "')");
}

void CScriptActionTutorialSay::Execute() {
    ScriptActionTutorialOrder([this](CScriptMain& host) {
        // The casts keep the bits and change only the sign reading: a colour of 0xFF000000 reaches
        // the host as -16777216.
        host.TutorialSay(std::int32_t(m_Id), m_Tag, m_Text, m_Type, std::int32_t(m_Colour));
    });
}

void CScriptActionTutorialSay::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // The version byte stays out of the checksum feed, so a new record version alone does not
    // alter it. Reordering the fields changes the bytes that are fed.
    ScriptActionPut(out, m_Id, m_Tag, m_Text, m_Type, m_Colour);
}

void CScriptActionTutorialSay::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast makes the version a single byte, as the load constructor reads it; a plain 0 would
    // be passed as an int.
    ScriptActionPut(out, std::uint8_t(0), m_Id, m_Tag, m_Text, m_Type, m_Colour);
}

void CScriptActionTutorialSetSolved::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Id = '", m_Value, "')");
}

void CScriptActionTutorialSetSolved::Execute() {
    ScriptActionTutorialOrder([this](CScriptMain& host) { host.TutorialSetSolved(std::int32_t(m_Value)); });
}

CScriptActionTutorialSetUIMarker::CScriptActionTutorialSetUIMarker(float value1, float value2, float value3,
                                                                   float value4, std::string name)
    : CScriptAction(kType), m_Values{value1, value2, value3, value4}, m_Name(std::move(name)) {}

CScriptActionTutorialSetUIMarker::CScriptActionTutorialSetUIMarker(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_Values{} {
    std::uint8_t version = 0;
    // The floats are read singly in index order, with the name last. The array was zeroed in the
    // initialiser list, so no element is ever indeterminate.
    ScriptActionGet(in, version, m_Values[0], m_Values[1], m_Values[2], m_Values[3], m_Name);
}

void CScriptActionTutorialSetUIMarker::Execute() {
    ScriptActionTutorialOrder([this](CScriptMain& host) {
        host.TutorialSetUIMarker(m_Values[0], m_Values[1], m_Values[2], m_Values[3], m_Name);
    });
}

void CScriptActionTutorialSetUIMarker::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Values[0], m_Values[1], m_Values[2], m_Values[3], m_Name);
}

void CScriptActionTutorialSetUIMarker::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Values[0], m_Values[1], m_Values[2], m_Values[3], m_Name);
}

void CScriptActionTutorialResetUIMarker::Execute() {
    ScriptActionTutorialOrder([](CScriptMain& host) { host.TutorialResetUIMarker(); });
}

void CScriptActionSetTutorialState::Execute() {
    ScriptActionTutorialOrder([this](CScriptMain& host) { host.SetTutorialState(m_Text); });
}

void CScriptActionResetTutorialState::Execute() {
    ScriptActionTutorialOrder([this](CScriptMain& host) { host.ResetTutorialState(m_Text); });
}

void CScriptActionItemDeleteButtonEnable::Execute() {
    // The stored integer is passed on as it is, without being reduced to 0 or 1 here.
    ScriptActionTutorialOrder([this](CScriptMain& host) { host.ItemDeleteButtonEnable(m_Value); });
}

CScriptActionMessageBox::CScriptActionMessageBox(std::string caption, std::string message)
    : CScriptAction(kType), m_Caption(std::move(caption)), m_Message(std::move(message)) {}

CScriptActionMessageBox::CScriptActionMessageBox(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Caption, m_Message);
}

void CScriptActionMessageBox::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Caption = '", m_Caption, "', Message = '", m_Message, "')");
}

void CScriptActionMessageBox::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Caption, m_Message);
}

void CScriptActionMessageBox::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Caption, m_Message);
}

// Leaves m_Tag empty, which is what makes Execute use the coordinates given here.
CScriptActionMinimapAlert::CScriptActionMinimapAlert(float x, float y, std::uint8_t type)
    : CScriptAction(kType), m_Type(type), m_Pos(x, y) {}

// The zero position only fills the field: with a tag, Execute replaces it or gives up. An empty
// tag passed here would put the alert at 0/0.
CScriptActionMinimapAlert::CScriptActionMinimapAlert(std::string tag, std::uint8_t type)
    : CScriptAction(kType), m_Type(type), m_Pos(0.0f, 0.0f), m_Tag(std::move(tag)) {}

CScriptActionMinimapAlert::CScriptActionMinimapAlert(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_Type(0), m_Pos(0.0f, 0.0f) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Pos, m_Type);
    // A version 0 record ends after the type, so reading a tag from it would consume bytes of
    // whatever follows. The tag then stays empty and the stored position is used.
    if (version != 0) in >> m_Tag;
}

void CScriptActionMinimapAlert::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The coordinates in the stream's default notation, not the two decimals of the other descriptions.
    std::ostringstream text;
    text << "(Pos = '" << m_Pos.x << "/" << m_Pos.y << ", Type = '" << m_Type << "')";
    out.Write(text.str());
}

void CScriptActionMinimapAlert::Execute() {
    // Works on a copy, so m_Pos, which is saved and fed to the checksum, does not change when the
    // tagged entity is somewhere else.
    CMatVector2 position = m_Pos;
    // The tag is looked up at every execution, so the alert follows an entity that has moved since
    // the action was made. An empty tag skips the lookup.
    if (!m_Tag.empty() && !ScriptActionGroundPositionOfTag(m_Tag, position)) return;
    // `position` is a local captured by reference, so the listeners have to be called before
    // Execute returns.
    ScriptActionSend([&position, this](CScriptMainListener& listener) { listener.MinimapAlert(position, m_Type); });
}

void CScriptActionMinimapAlert::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Pos, m_Type, m_Tag);
}

void CScriptActionMinimapAlert::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Writes version 1 whatever version was loaded: an old record without a tag is saved again
    // with an empty one, which has the same effect when executed.
    ScriptActionPut(out, std::uint8_t(1), m_Pos, m_Type, m_Tag);
}

void CScriptActionPlayBinkVideo::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Filename = '", m_Text, "')");
}

void CScriptActionPlayBinkVideo::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.PlayBinkVideo(m_Text); });
}

CScriptActionSwitchMap::CScriptActionSwitchMap(std::string text1, std::string text2, std::string text3)
    : CScriptAction(kType), m_Text1(std::move(text1)), m_Text2(std::move(text2)), m_Text3(std::move(text3)) {}

CScriptActionSwitchMap::CScriptActionSwitchMap(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    // The three texts are told apart by their order alone, here as in Save and in the listener
    // call.
    ScriptActionGet(in, version, m_Text1, m_Text2, m_Text3);
}

void CScriptActionSwitchMap::Execute() {
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.SwitchMap(m_Text1, m_Text2, m_Text3); });
}

void CScriptActionSwitchMap::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Text1, m_Text2, m_Text3);
}

void CScriptActionSwitchMap::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_Text1, m_Text2, m_Text3);
}

void CScriptActionEndGame::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.EndGame(); });
}
