/*
 * Implements the camera and cut-scene actions, whose effects happen in the main listener. Execute
 * passes the stored fields to one listener call through ScriptActionSend, so these classes keep no
 * running state of their own. For the classes with their own record, Save writes a version byte
 * and then the fields, and the load constructor must read them back in exactly that order. The
 * checksum feed leaves the version out.
 */
#include "ScriptActionsCamera.h"

#include "BaseStreamTextOutput.h"
#include "FsFileSystem.h"
#include "ScriptMainListener.h"

CScriptActionSetStillCamera::CScriptActionSetStillCamera(float x, float y, float z, float lookAtX,
                                                         float lookAtY, float lookAtZ)
    : CScriptAction(kType), m_Position(x, y, z), m_LookAt(lookAtX, lookAtY, lookAtZ) {}

CScriptActionSetStillCamera::CScriptActionSetStillCamera(CBaseStreamInput& in) : CScriptAction(kType, in) {
    // The version is read to move the stream past its byte but isn't examined, so a record of
    // another version is read as the same two vectors.
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Position, m_LookAt);
}

void CScriptActionSetStillCamera::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(X = ", m_Position.x, ", Y = ", m_Position.y, ", Z = ", m_Position.z,
                          ", LookAtX = ", m_LookAt.x, ", LookAtY = ", m_LookAt.y, ", LookAtZ = ", m_LookAt.z,
                          ")");
}

void CScriptActionSetStillCamera::Execute() {
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.SetStillCamera(m_Position, m_LookAt); });
}

void CScriptActionSetStillCamera::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Position, m_LookAt);
}

void CScriptActionSetStillCamera::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The cast makes the version a single byte, matching the std::uint8_t that the load
    // constructor reads; a plain 0 would be an int.
    ScriptActionPut(out, std::uint8_t(0), m_Position, m_LookAt);
}

void CScriptActionStopStillCamera::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.StopStillCamera(); });
}

// The stored text doesn't appear in the description, although Execute sends it to the listener.
void CScriptActionCutSceneBegin::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "()");
}

void CScriptActionCutSceneBegin::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.CutSceneBegin(m_Text); });
}

void CScriptActionCutSceneEnd::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.CutSceneEnd(); });
}

CScriptActionCutSceneSay::CScriptActionCutSceneSay(std::uint32_t typeId, std::string textTag, std::string tag,
                                                   std::string text, std::uint32_t colour,
                                                   std::int32_t sayMode)
    : CScriptAction(typeId),
      m_TextTag(std::move(textTag)),
      m_Tag(std::move(tag)),
      m_Text(std::move(text)),
      m_Colour(colour),
      m_SayMode(sayMode) {}

// The say mode starts at 1 because a version 0 record doesn't contain it and would otherwise leave
// the member unset.
CScriptActionCutSceneSay::CScriptActionCutSceneSay(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in), m_Colour(kScriptActionWhite), m_SayMode(1) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_TextTag, m_Tag, m_Text, m_Colour);
    // A version 0 record ends after the colour. Reading a mode from it anyway would swallow the
    // first bytes of whatever follows in the stream.
    if (version >= 1) in >> m_SayMode;
}

// Takes the colour as an argument because CScriptActionCutSceneOutCry shares this text but shows
// m_OutCryColour instead of the inherited m_Colour.
void CScriptActionCutSceneSay::WriteSayDescription(CBaseStreamTextOutput& out, std::uint32_t colour) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "', TextTag = '", m_TextTag, "', Text = '", m_Text,
                          ", Color = ", colour, "')");
}

void CScriptActionCutSceneSay::WriteDescription(CBaseStreamTextOutput& out) const {
    WriteSayDescription(out, m_Colour);
}

void CScriptActionCutSceneSay::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) {
        listener.CutSceneSay(m_TextTag, m_Tag, m_Text, m_Colour, m_SayMode);
    });
}

void CScriptActionCutSceneSay::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_TextTag, m_Tag, m_Text, m_Colour, m_SayMode);
}

void CScriptActionCutSceneSay::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Version 1 tells the load constructor that the say mode is present. A further field belongs
    // at the end, with a higher version here and a matching version check on loading.
    ScriptActionPut(out, std::uint8_t(1), m_TextTag, m_Tag, m_Text, m_Colour, m_SayMode);
}

// The inherited colour and say mode get fixed values, white and 1, since Execute sends the
// out-cry's own colour and no say mode.
CScriptActionCutSceneOutCry::CScriptActionCutSceneOutCry(std::string textTag, std::string tag,
                                                         std::string text, std::uint32_t outCryColour,
                                                         std::uint8_t outCryFlag, std::string outCryText)
    : CScriptActionCutSceneSay(kType, std::move(textTag), std::move(tag), std::move(text), kScriptActionWhite,
                               1),
      m_OutCryColour(outCryColour),
      m_OutCryFlag(outCryFlag),
      m_OutCryText(std::move(outCryText)) {}

// The record has two parts, each with its own version byte. The base constructor consumes the
// first part completely, so the version read here is that of the second part.
CScriptActionCutSceneOutCry::CScriptActionCutSceneOutCry(CBaseStreamInput& in)
    : CScriptActionCutSceneSay(kType, in), m_OutCryColour(kScriptActionWhite), m_OutCryFlag(0) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_OutCryColour);
    // Each version adds one field at the end. A version 1 record supplies the flag and leaves the
    // text empty; a version 0 record leaves the flag at 0 as well.
    if (version >= 1) in >> m_OutCryFlag;
    if (version >= 2) in >> m_OutCryText;
}

void CScriptActionCutSceneOutCry::WriteDescription(CBaseStreamTextOutput& out) const {
    WriteSayDescription(out, m_OutCryColour);
}

void CScriptActionCutSceneOutCry::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) {
        listener.CutSceneOutCry(m_TextTag, m_Tag, m_Text, m_OutCryColour, m_OutCryFlag, m_OutCryText);
    });
}

void CScriptActionCutSceneOutCry::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_OutCryColour, m_OutCryFlag, m_OutCryText);
}

void CScriptActionCutSceneOutCry::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    // Calls the Save of CScriptActionCutSceneSay rather than that of CScriptAction, so that the
    // first part is written where the load constructor expects it.
    CScriptActionCutSceneSay::Save(out, links);
    ScriptActionPut(out, std::uint8_t(2), m_OutCryColour, m_OutCryFlag, m_OutCryText);
}

CScriptActionAddCameraTake::CScriptActionAddCameraTake(std::string file, std::string source,
                                                       std::string target)
    : CScriptAction(kType),
      m_File(std::move(file)),
      m_Source(std::move(source)),
      m_Target(std::move(target)) {}

CScriptActionAddCameraTake::CScriptActionAddCameraTake(CBaseStreamInput& in) : CScriptAction(kType, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_File, m_Source, m_Target);
}

void CScriptActionAddCameraTake::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(File = '", m_File, "', Source = '", m_Source, "', Target = '", m_Target,
                          "')");
}

void CScriptActionAddCameraTake::Execute() {
    // A missing file makes the action do nothing, without telling the listener. The check is made
    // at each run, not on loading, so the action can still be loaded, described and saved while
    // the file is absent.
    if (!CFsFileSystem::GetInstance().FileExists(m_File)) return;
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.AddCameraTake(m_File, m_Source, m_Target); });
}

void CScriptActionAddCameraTake::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_File, m_Source, m_Target);
}

void CScriptActionAddCameraTake::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(0), m_File, m_Source, m_Target);
}

void CScriptActionCameraTrackBegin::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.CameraTrackBegin(); });
}

void CScriptActionCameraTrackEnd::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.CameraTrackEnd(); });
}

void CScriptActionSetCurrentTake::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Take = '", m_Text, "')");
}

void CScriptActionSetCurrentTake::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.SetCurrentTake(m_Text); });
}

// The kind is kept as one byte and handed to the listener as it is, with no range check.
CScriptActionSetCamera::CScriptActionSetCamera(std::string name, std::uint8_t kind)
    : CScriptAction(kType), m_Name(std::move(name)), m_Kind(kind) {}

CScriptActionSetCamera::CScriptActionSetCamera(CBaseStreamInput& in) : CScriptAction(kType, in), m_Kind(0) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Name, m_Kind);
}

void CScriptActionSetCamera::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.SetCamera(m_Name, m_Kind); });
}

void CScriptActionSetCamera::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Name, m_Kind);
}

void CScriptActionSetCamera::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Name before kind is the order in which the load constructor reads them; swapping the two
    // here alone would make saved records unreadable.
    ScriptActionPut(out, std::uint8_t(0), m_Name, m_Kind);
}

void CScriptActionThirdPersonFigureLookAtDirection::Execute() {
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.ThirdPersonFigureLookAtDirection(m_Text); });
}

// Has no fields to pass on, so the lambda captures nothing.
void CScriptActionFadeIn::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.FadeIn(); });
}
