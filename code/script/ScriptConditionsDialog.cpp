/*
 * Turns the dialog events of one player into a value that a script can poll. The shared base class
 * looks after the connection: it is either registered with the player or waiting at the id
 * administration for the player's tag, and it changes sides when the tag appears or the player is
 * destroyed. The three derived classes only decide which event latches the value and which fields
 * they add to the record. A new condition connects itself in its constructor, while a loaded one
 * gets its registrations back through the save-game links and checks them once in its first
 * Update. The registrations hold pointers to the condition, so its destructor has to undo them.
 */
#include "ScriptConditionsDialog.h"

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "BaseStringConversion.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdListenerLoadSaveSave.h"
#include "GdPlayer.h"
#include "ScriptActionFields.h"
#include "ScriptMain.h"

// Listener lists keep their descriptions' pointers: all of them are literals.
struct SScriptDialogNames {
    // Describes the registration with the player as well as the first wait for the tag.
    const char* className;
    const char* onPlayerDestroy;
    // The save and load names differ in text, so the order of the two announcements is what Save
    // and AnnounceLoaded have in common.
    const char* savePlayer;
    const char* saveAdministration;
    const char* loadPlayer;
    const char* loadAdministration;
};

namespace {
// The conditions keep a reference to their table, so it must outlive them; static storage ensures
// that. The initialisers go by position and must follow the order of the members.
const SScriptDialogNames kDialogSelectedNames = {
    "CScriptConditionDialogSelected",
    "CScriptConditionDialogSelected::OnPlayerDestroy",
    "CScriptConditionDialogSelected::Save/CGdPlayerListener",
    "CScriptConditionDialogSelected::Save/CGdIdAdministrationListener",
    "CScriptConditionDialogSelected::CScriptConditionDialogSelected/CGdPlayerListener",
    "CScriptConditionDialogSelected::CScriptConditionDialogSelected/CGdIdAdministrationListener",
};
const SScriptDialogNames kDialogStartedNames = {
    "CScriptConditionDialogStarted",
    "CScriptConditionDialogStarted::OnPlayerDestroy",
    "CScriptConditionDialogStarted::Save/CGdPlayerListener",
    "CScriptConditionDialogStarted::Save/CGdIdAdministrationListener",
    "CScriptConditionDialogStarted::CScriptConditionDialogStarted/CGdPlayerListener",
    "CScriptConditionDialogStarted::CScriptConditionDialogStarted/CGdIdAdministrationListener",
};
const SScriptDialogNames kDialogStoppedNames = {
    "CScriptConditionDialogStopped",
    "CScriptConditionDialogStopped::OnPlayerDestroy",
    "CScriptConditionDialogStopped::Save/CGdPlayerListener",
    "CScriptConditionDialogStopped::Save/CGdIdAdministrationListener",
    "CScriptConditionDialogStopped::CScriptConditionDialogStopped/CGdPlayerListener",
    "CScriptConditionDialogStopped::CScriptConditionDialogStopped/CGdIdAdministrationListener",
};

// The human player carrying the tag; any other entity keeps no player listeners.
CGdPlayer* DialogPlayerByTag(const std::string& tag) {
    if (!CGdIdAdministration::HasInstance()) return nullptr;
    // The cast gives null both for an unknown tag and for an entity that is not a player, so
    // callers need a single test.
    return dynamic_cast<CGdPlayer*>(CGdIdAdministration::GetInstance().GetEntityByTag(tag));
}
}  // namespace

// Only the dialog tag is put in upper case, because IsDialogTag does the same to the tag it
// compares. The player tag stays as given, since OnTagAdded compares it exactly.
CScriptDialogCondition::CScriptDialogCondition(std::uint32_t typeId, const SScriptDialogNames& names,
                                               std::string playerTag, std::string dialogTag)
    : CScriptCondition(typeId),
      m_Names(names),
      m_PlayerTag(std::move(playerTag)),
      m_DialogTag(ToUpper(dialogTag)) {
    // A player that carries the tag already would never announce it again.
    if (CGdPlayer* player = DialogPlayerByTag(m_PlayerTag))
        Listen(*player);
    else
        Wait(m_Names.className);
}

// The tags are not read yet at this point, so no player can be looked up here. The flag leaves
// that to the first Update, when the derived constructor has finished and the links may have
// restored the registrations.
CScriptDialogCondition::CScriptDialogCondition(std::uint32_t typeId, const SScriptDialogNames& names,
                                               CBaseStreamInput& in)
    : CScriptCondition(typeId, in), m_Names(names), m_CheckConnection(true) {
    // Read to move the stream past the byte; nothing depends on its value.
    std::uint8_t version = 0;
    in >> version;
}

CScriptDialogCondition::~CScriptDialogCondition() {
    // Needs the administration to find the player, and does nothing once that is gone.
    StopListening();
    // Also when a loaded condition does not know that a restored registration still waits.
    if (CGdIdAdministration::HasInstance()) CGdIdAdministration::GetInstance().RemoveListener(this);
}

void CScriptDialogCondition::ReadTags(CBaseStreamInput& in) {
    in >> m_PlayerTag >> m_DialogTag;
}

// The player part goes first, as in Save. Each cast selects one listener base of the object; with
// several bases these have different addresses, and the registrations hold the address of the
// base.
void CScriptDialogCondition::AnnounceLoaded(CGdListenerLoadSaveLoad* links) {
    if (!links) return;
    links->LoadSinkInfo(static_cast<CGdPlayerListener*>(this), m_Names.loadPlayer);
    links->LoadSinkInfo(static_cast<CGdIdAdministrationListener*>(this), m_Names.loadAdministration);
}

// Takes the same fields in the same order as Save, but without the version byte.
void CScriptDialogCondition::Crc(CBaseStreamOutput& out) const {
    CScriptCondition::Crc(out);
    PutOwnFields(out);
    out << m_PlayerTag << m_DialogTag;
}

void CScriptDialogCondition::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    CScriptCondition::Save(out, links);
    out << std::uint8_t(0);
    // Own fields come before the tags, so a derived load constructor must read them before it
    // calls ReadTags.
    PutOwnFields(out);
    out << m_PlayerTag << m_DialogTag;
    if (!links) return;
    links->SaveSinkInfo(static_cast<const CGdPlayerListener*>(this), m_Names.savePlayer);
    links->SaveSinkInfo(static_cast<const CGdIdAdministrationListener*>(this), m_Names.saveAdministration);
}

// Reads the latch before it is cleared. Two events before one call give a single report: Latch
// stores 1 twice, the first IsTrue returns 1 and the next returns 0.
int CScriptDialogCondition::IsTrue() {
    const int latched = GetValue();
    BeginUpdate();
    if (latched != 0) SetValue(0);
    return latched;
}

void CScriptDialogCondition::Update() {
    if (!m_CheckConnection) return;
    // Cleared before the lookup, so this is tried once only; if no player is found, a later
    // connection comes through OnTagAdded.
    m_CheckConnection = false;
    CGdPlayer* player = DialogPlayerByTag(m_PlayerTag);
    // With a restored registration m_ListenedPlayer stays 0, and StopListening then finds the
    // player by its tag.
    if (!player || player->GetPlayerListeners().Has(this)) return;
    Listen(*player);
    // The administration exists here, since DialogPlayerByTag finds no player without it.
    CGdIdAdministration::GetInstance().RemoveListener(this);
}

void CScriptDialogCondition::OnTagAdded(const char* tag, std::uint32_t entityId) {
    if (m_PlayerTag != tag) return;
    // The entity just tagged: the tag's older entry, of an entity gone meanwhile, may still stand.
    auto* player = dynamic_cast<CGdPlayer*>(CGdIdAdministration::GetInstance().GetEntity(entityId));
    if (!player) return;  // not a player: keep waiting
    Listen(*player);
    // The wait ends only after a player was found, so a tag given to another kind of entity leaves
    // the registration in place.
    CGdIdAdministration::GetInstance().RemoveListener(this);
}

void CScriptDialogCondition::OnPlayerDestroy(CGdPlayer* player) {
    // The dying player itself, whether or not it still carries the tag.
    if (player) player->RemoveListener(static_cast<CGdPlayerListener*>(this));
    // Also covers another player that carries the tag by now, and forgets the stored id.
    StopListening();
    // Wait only registers and looks nobody up: the condition connects again at the next OnTagAdded
    // for its tag.
    Wait(m_Names.onPlayerDestroy);
}

// A condition made with "smith" stores "SMITH", so an NPC tagged "Smith" matches.
bool CScriptDialogCondition::IsDialogTag(const std::string& npcTag) const {
    return ToUpper(npcTag) == m_DialogTag;
}

// Does not end the wait at the administration; callers that were registered there remove
// themselves afterwards.
void CScriptDialogCondition::Listen(CGdPlayer& player) {
    if (!player.GetPlayerListeners().Has(this))
        player.AddListener(static_cast<CGdPlayerListener*>(this), m_Names.className);
    // The id is kept instead of a pointer, so StopListening looks the player up again and never
    // follows a pointer to a destroyed one.
    m_ListenedPlayer = player.GetID();
    m_Waiting = 0;
}

void CScriptDialogCondition::Wait(const char* description) {
    // Set even without an administration, in which case no registration is made.
    m_Waiting = 1;
    if (!CGdIdAdministration::HasInstance()) return;
    CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (!administration.HasListener(this)) administration.AddListener(this, description);
}

// Looks in two places because the stored id is 0 for a connection restored from a save game. When
// both lookups find the same player, its RemoveListener is called twice.
void CScriptDialogCondition::StopListening() {
    if (!CGdIdAdministration::HasInstance()) return;
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    if (auto* listened = dynamic_cast<CGdPlayer*>(administration.GetEntity(m_ListenedPlayer)))
        listened->RemoveListener(static_cast<CGdPlayerListener*>(this));
    if (CGdPlayer* tagged = DialogPlayerByTag(m_PlayerTag))
        tagged->RemoveListener(static_cast<CGdPlayerListener*>(this));
    m_ListenedPlayer = 0;
}

// Ids up to 9999 are kept; 10000 and above become 0xFFFFFFFF, a value that OnDialogSelected
// refuses.
CScriptConditionDialogSelected::CScriptConditionDialogSelected(std::string playerTag, std::string dialogTag,
                                                               std::uint32_t answerId)
    : CScriptDialogCondition(kTypeId, kDialogSelectedNames, std::move(playerTag), std::move(dialogTag)),
      m_AnswerId(answerId > kLargestAnswerId ? 0xFFFFFFFFu : answerId) {}

CScriptConditionDialogSelected::CScriptConditionDialogSelected(CBaseStreamInput& in,
                                                               CGdListenerLoadSaveLoad* links)
    : CScriptDialogCondition(kTypeId, kDialogSelectedNames, in) {
    in >> m_AnswerId;
    ReadTags(in);
    AnnounceLoaded(links);
}

void CScriptConditionDialogSelected::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", GetPlayerTag(), "', Tag = '", GetDialogTag(),
                          "', AnswerID = ", m_AnswerId, ")");
}

void CScriptConditionDialogSelected::PutOwnFields(CBaseStreamOutput& out) const { out << m_AnswerId; }

void CScriptConditionDialogSelected::OnDialogSelected(CGdPlayer* /*player*/, const std::string& /*dialogTag*/,
                                                      std::uint32_t answerId) {
    // The second test is needed because an event carrying 0xFFFFFFFF would equal the replaced id,
    // and because a loaded id is not limited by the constructor.
    if (answerId == m_AnswerId && answerId <= kLargestAnswerId) Latch();
}

CScriptConditionDialogStarted::CScriptConditionDialogStarted(std::string playerTag, std::string dialogTag)
    : CScriptDialogCondition(kTypeId, kDialogStartedNames, std::move(playerTag), std::move(dialogTag)) {}

CScriptConditionDialogStarted::CScriptConditionDialogStarted(CBaseStreamInput& in,
                                                             CGdListenerLoadSaveLoad* links)
    : CScriptDialogCondition(kTypeId, kDialogStartedNames, in) {
    ReadTags(in);
    AnnounceLoaded(links);
}

void CScriptConditionDialogStarted::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", GetPlayerTag(), "', Tag = '", GetDialogTag(), "')");
}

void CScriptConditionDialogStarted::OnDialogStarted(CGdPlayer* /*player*/, const std::string& ownTag,
                                                    const std::string& npcTag) {
    if (!IsDialogTag(npcTag)) return;
    // The host hears of the dialog before the value is latched, and also when an earlier event is
    // still latched. Without a host the condition latches all the same.
    if (CScriptMain* host = CScriptMain::Get()) host->DialogStarted(ownTag, npcTag);
    Latch();
}

CScriptConditionDialogStopped::CScriptConditionDialogStopped(std::string playerTag, std::string dialogTag)
    : CScriptDialogCondition(kTypeId, kDialogStoppedNames, std::move(playerTag), std::move(dialogTag)) {}

CScriptConditionDialogStopped::CScriptConditionDialogStopped(CBaseStreamInput& in,
                                                             CGdListenerLoadSaveLoad* links)
    : CScriptDialogCondition(kTypeId, kDialogStoppedNames, in) {
    ReadTags(in);
    AnnounceLoaded(links);
}

void CScriptConditionDialogStopped::WriteDescription(CBaseStreamTextOutput& out) const {
    CScriptCondition::WriteDescription(out);
    ScriptActionWriteArgs(out, "(Player = '", GetPlayerTag(), "', Tag = '", GetDialogTag(), "')");
}

void CScriptConditionDialogStopped::OnDialogStopped(CGdPlayer* /*player*/, const std::string& /*ownTag*/,
                                                    const std::string& npcTag) {
    // Unlike the start of a dialog, the end is not passed on to the host.
    if (IsDialogTag(npcTag)) Latch();
}
