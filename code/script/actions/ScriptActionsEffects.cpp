/*
 * Turns stored script parameters into calls on the script host's listeners for effects, sounds,
 * figure rendering and fog of war, and keeps those parameters in versioned records. A load
 * constructor reads a version byte first and then the fields in the exact order in which Save put
 * them, so the two must change together. Save writes the newest layout, which means that an old
 * record is upgraded the next time it is saved. Crc feeds fields without the version byte. Fog
 * discovery also updates its own position when it runs, so its saved state can differ before and
 * after Execute.
 */
#include "ScriptActionsEffects.h"

#include "GdCommandsScript.h"
#include "GdEntity.h"
#include "GdIdAdministration.h"
#include "ScriptMainListener.h"

CScriptActionTwoTextsValue::CScriptActionTwoTextsValue(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in), m_Value(0) {
    std::uint8_t version = 0;
    // Fills the three in the order given: the version has to come first, because it decides
    // whether a number follows the texts.
    ScriptActionGet(in, version, m_First, m_Second);
    // A version 0 record ends after the second text. Reading a number regardless would swallow the
    // first bytes of whatever comes next in the stream.
    if (version != 0) in >> m_Value;
}

void CScriptActionTwoTextsValue::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    // With the version left out, an action loaded from a version 0 record puts the same fields as
    // one built with the value 0.
    ScriptActionPut(out, m_First, m_Second, m_Value);
}

void CScriptActionTwoTextsValue::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // Writes 1 even for an action that came from a version 0 record, since the number is put in
    // either case and the loader must know to read it.
    ScriptActionPut(out, std::uint8_t(1), m_First, m_Second, m_Value);
}

void CScriptActionStartEffect::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_First, "', File = '", m_Second, "')");
}

void CScriptActionStartEffect::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) {
        // The flag is stored signed but sent unsigned: -1 reaches the listener as 4294967295.
        listener.StartEffect(m_First, m_Second, std::uint32_t(m_Value));
    });
}

void CScriptActionStopEffect::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Text, "')");
}

void CScriptActionStopEffect::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.StopEffect(m_Text); });
}

// The plain form sets file and mode and leaves the numbered parameters at the defaults of
// CScriptSoundParameters. They are still saved and fed to the checksum.
CScriptActionStartSound::CScriptActionStartSound(std::string file, std::int32_t mode) : CScriptAction(kType) {
    m_Sound.File = std::move(file);
    m_Sound.Mode = mode;
}

CScriptActionStartSound::CScriptActionStartSound(std::string file, float param1, float param2, float param3,
                                                 float param4, float param5, std::int32_t mode)
    : CScriptAction(kTypeExtended) {
    m_Sound.File = std::move(file);
    m_Sound.Param1 = param1;
    m_Sound.Param2 = param2;
    m_Sound.Param3 = param3;
    m_Sound.Param4 = param4;
    m_Sound.Param5 = param5;
    m_Sound.Mode = mode;
}

// Delegates to the constructor above, so this form also gets type id 40. It differs in replacing
// the defaults of the last two numbers.
CScriptActionStartSound::CScriptActionStartSound(std::string file, float param1, float param2, float param3,
                                                 float param4, float param5, float param6, float param7,
                                                 std::int32_t mode)
    : CScriptActionStartSound(std::move(file), param1, param2, param3, param4, param5, mode) {
    m_Sound.Param6 = param6;
    m_Sound.Param7 = param7;
}

// The caller passes the type id because one class serves both 39 and 40. The record body has the
// same layout for either, so the id plays no part in reading it.
CScriptActionStartSound::CScriptActionStartSound(std::uint32_t typeId, CBaseStreamInput& in)
    : CScriptAction(typeId, in) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Sound.File, m_Sound.Mode, m_Sound.Param1, m_Sound.Param2, m_Sound.Param3,
                    m_Sound.Param4, m_Sound.Param5);
    if (version != 0) ScriptActionGet(in, m_Sound.Param6, m_Sound.Param7);
}

void CScriptActionStartSound::Execute() {
    // The type id picks the listener overload: 39 sends file and mode, 40 sends the whole block.
    // With another id nothing is sent.
    if (GetTypeId() == kType) {
        ScriptActionSend([this](CScriptMainListener& listener) {
            listener.StartSound(m_Sound.File, std::uint32_t(m_Sound.Mode));
        });
    } else if (GetTypeId() == kTypeExtended) {
        ScriptActionSend([this](CScriptMainListener& listener) { listener.StartSound(m_Sound); });
    }
}

void CScriptActionStartSound::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Sound.File, m_Sound.Mode, m_Sound.Param1, m_Sound.Param2, m_Sound.Param3,
                    m_Sound.Param4, m_Sound.Param5, m_Sound.Param6, m_Sound.Param7);
}

void CScriptActionStartSound::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The mode stands directly after the file here, although the constructors take it last. The
    // sixth and seventh numbers close the record, so version 0 can simply stop before them.
    ScriptActionPut(out, std::uint8_t(1), m_Sound.File, m_Sound.Mode, m_Sound.Param1, m_Sound.Param2,
                    m_Sound.Param3, m_Sound.Param4, m_Sound.Param5, m_Sound.Param6, m_Sound.Param7);
}

void CScriptActionStopSound::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(File = '", m_Text, "')");
}

void CScriptActionStopSound::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.StopSound(m_Text); });
}

void CScriptActionPlayOneTimeAnim::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    // The mode is not shown in the description.
    ScriptActionWriteArgs(out, "(Tag = '", m_First, "', Anim = ", m_Second, ")");
}

void CScriptActionPlayOneTimeAnim::Execute() {
    // Without the id administration no tag can be resolved, so the action ends quietly.
    if (!CGdIdAdministration::HasInstance()) return;
    const CGdEntity* entity = CGdIdAdministration::GetInstance().GetEntityByTag(m_First);
    // An unknown tag and a dead entity are treated alike: no listener hears of the animation.
    if (!entity || !entity->IsAlive()) return;
    const CGdEntityRef& ref = entity->GetRef();
    // The lambda borrows both this and ref, so it relies on being run before Execute returns.
    // Keeping it for later would leave it with dangling references.
    ScriptActionSend([this, &ref](CScriptMainListener& listener) {
        listener.PlayOneTimeAnim(ref, m_Second, std::uint32_t(m_Value));
    });
}

CScriptActionFigureHideWeapons::CScriptActionFigureHideWeapons(std::string tag, std::int32_t hide)
    : CScriptAction(kType), m_Hide(hide), m_Tag(std::move(tag)) {}

CScriptActionFigureHideWeapons::CScriptActionFigureHideWeapons(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_Hide(1) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag);
    // The switch keeps the 1 set in the initialiser when the record has none, so that value must
    // be in place before this test.
    if (version != 0) in >> m_Hide;
}

void CScriptActionFigureHideWeapons::Execute() {
    // The switch travels as a number and is not reduced to 0 or 1 here; the listener gets the
    // stored value.
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.FigureHideWeapons(m_Tag, std::uint32_t(m_Hide)); });
}

void CScriptActionFigureHideWeapons::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Hide);
}

void CScriptActionFigureHideWeapons::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    ScriptActionPut(out, std::uint8_t(1), m_Tag, m_Hide);
}

// The list starts with one tag; Add appends further ones before the action runs.
CScriptActionFigureRenderOnly::CScriptActionFigureRenderOnly(std::string tag, std::int32_t flag)
    : CScriptAction(kType), m_Tags{std::move(tag)}, m_Flag(flag) {}

CScriptActionFigureRenderOnly::CScriptActionFigureRenderOnly(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_Flag(0) {
    std::uint8_t version = 0;
    std::uint8_t count = 0;
    ScriptActionGet(in, version, count);
    // Sizes the list first and then reads each tag into its slot. A record of version 1 with count
    // 2 is read as two tags and then the flag; with count 0 the flag follows at once.
    m_Tags.resize(count);
    for (std::string& tag : m_Tags) in >> tag;
    if (version != 0) in >> m_Flag;
}

void CScriptActionFigureRenderOnly::Add(const std::string& tag) {
    // With 254 tags the new one still fits and makes 255; with 255 it is dropped without notice to
    // the caller.
    if (m_Tags.size() < kMaxTags) m_Tags.push_back(tag);
}

void CScriptActionFigureRenderOnly::Execute() {
    ScriptActionSend(
        [this](CScriptMainListener& listener) { listener.FigureRenderOnly(m_Tags, std::uint32_t(m_Flag)); });
}

void CScriptActionFigureRenderOnly::PutFields(CBaseStreamOutput& out) const {
    // The cast loses nothing because Add stops at 255 and a loaded count came from one byte. A
    // list of 256 would be written as count 0, and a loader would then take the first tag's bytes
    // for the flag.
    out << std::uint8_t(m_Tags.size());
    for (const std::string& tag : m_Tags) out << tag;
    out << m_Flag;
}

void CScriptActionFigureRenderOnly::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    PutFields(out);
}

void CScriptActionFigureRenderOnly::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The version goes out here and not in PutFields, which Crc shares and which must stay free of
    // it.
    out << std::uint8_t(1);
    PutFields(out);
}

void CScriptActionFigureRenderOnlyUnhide::Execute() {
    ScriptActionSend([](CScriptMainListener& listener) { listener.FigureRenderOnlyUnhide(); });
}

void CScriptActionShadowRenderEnableByScript::Execute() {
    // This one goes through a script command instead of the listeners. The comparison makes 1, 2
    // and -1 all mean on.
    CGdCommandsScript::DoCmdScriptShadowRenderEnable(m_Value != 0);
}

// Leaves the tag empty, which Execute takes as the sign that the position is fixed.
CScriptActionFOWDiscover::CScriptActionFOWDiscover(std::int32_t id, float x, float y, float radius, float height,
                                                   std::int32_t code)
    : CScriptAction(kType), m_Id(id), m_Code(code), m_Height(height), m_Radius(radius), m_Pos(x, y) {}

// The position is a placeholder at the origin until Execute looks up the tagged entity.
CScriptActionFOWDiscover::CScriptActionFOWDiscover(std::int32_t id, std::string tag, float radius, float height,
                                                   std::int32_t code)
    : CScriptAction(kType), m_Id(id), m_Tag(std::move(tag)), m_Code(code), m_Height(height), m_Radius(radius),
      m_Pos(0.0f, 0.0f) {}

CScriptActionFOWDiscover::CScriptActionFOWDiscover(CBaseStreamInput& in)
    : CScriptAction(kType, in), m_Id(0), m_Code(0), m_Height(0.0f), m_Radius(0.0f), m_Pos(0.0f, 0.0f) {
    std::uint8_t version = 0;
    ScriptActionGet(in, version, m_Tag, m_Radius, m_Height, m_Pos);
    // Each version appended one field at the end: version 0 stops after the position, 1 adds the
    // code, 2 adds the id. A further field would have to follow the id in the same way.
    if (version >= 1) in >> m_Code;
    if (version >= 2) in >> m_Id;
}

void CScriptActionFOWDiscover::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptAction::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Tag = '", m_Tag, "Pos = '", m_Pos.x, ";", m_Pos.y, " Radius = ", m_Radius,
                          " Height = ", m_Height, "')");
}

void CScriptActionFOWDiscover::Execute() {
    // The position follows the tagged entity and keeps where it was last seen.
    if (!m_Tag.empty()) ScriptActionGroundPositionOfTag(m_Tag, m_Pos);
    // The position is sent after the lookup, so listeners get the refreshed one. As it is stored
    // in the action, a later Save writes it too.
    ScriptActionSend([this](CScriptMainListener& listener) {
        listener.FOWDiscover(m_Id, m_Pos, m_Radius, m_Height, m_Code);
    });
}

void CScriptActionFOWDiscover::Crc(CBaseStreamOutput& out) const {
    CScriptAction::Crc(out);
    ScriptActionPut(out, m_Tag, m_Radius, m_Height, m_Pos, m_Code);
}

void CScriptActionFOWDiscover::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptAction::Save(out, links);
    // The code must come before the id, matching the two version steps of the load constructor.
    ScriptActionPut(out, std::uint8_t(2), m_Tag, m_Radius, m_Height, m_Pos, m_Code, m_Id);
}

void CScriptActionFOWCover::Execute() {
    ScriptActionSend([this](CScriptMainListener& listener) { listener.FOWCover(m_Value); });
}
