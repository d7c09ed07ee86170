#pragma once

#include <cstdint>
#include <string>

#include "GdIdAdministrationListener.h"
#include "GdPlayerListener.h"
#include "ScriptCondition.h"

class CGdPlayer;
// The listener descriptions of one dialog condition class.
struct SScriptDialogNames;

// Conditions latched by one player's dialog events: they wait (as id-administration listeners) until the
// player's tag is registered, then listen to that player. A matching event latches the value to 1; the next
// IsTrue returns the latch and clears it, so each event is reported once. Update does nothing. When the
// player goes away, they wait for the tag again.
class CScriptDialogCondition : public CScriptCondition,
                               public CGdPlayerListener,
                               public CGdIdAdministrationListener {
public:
    ~CScriptDialogCondition() override;
    CScriptDialogCondition(const CScriptDialogCondition&) = delete;
    CScriptDialogCondition& operator=(const CScriptDialogCondition&) = delete;

    // The base feed, then the fields of the record.
    void Crc(CBaseStreamOutput& out) const override;
    // The base record, version 0 and the fields; then both listener parts are announced to `links` (player
    // part first). Whether the condition waits is not saved.
    void Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const override;
    int IsTrue() override;
    // A condition read from a save game relies on the restored registrations; its first update connects it
    // to a player that already carries the tag when none was restored.
    void Update() override;

    void OnTagAdded(const char* tag, std::uint32_t entityId) override;
    void OnPlayerDestroy(CGdPlayer* player) override;

    const std::string& GetPlayerTag() const { return m_PlayerTag; }
    const std::string& GetDialogTag() const { return m_DialogTag; }
    bool IsWaiting() const { return m_Waiting != 0; }

protected:
    // Stores the dialog tag in upper case; listens at once when a player carries the tag, else waits for it.
    CScriptDialogCondition(std::uint32_t typeId, const SScriptDialogNames& names, std::string playerTag,
                           std::string dialogTag);
    // Reads the base record and the version byte; the derived class reads its fields and then calls
    // AnnounceLoaded.
    CScriptDialogCondition(std::uint32_t typeId, const SScriptDialogNames& names, CBaseStreamInput& in);
    void ReadTags(CBaseStreamInput& in);
    void AnnounceLoaded(CGdListenerLoadSaveLoad* links);
    // The fields between the version byte and the tags.
    virtual void PutOwnFields(CBaseStreamOutput& /*out*/) const {}
    // The upper-case NPC tag equals the dialog tag.
    bool IsDialogTag(const std::string& npcTag) const;
    void Latch() { SetValue(1); }

private:
    void Listen(CGdPlayer& player);
    void Wait(const char* description);
    // Stops listening to the player: the one connected to and the one carrying the tag.
    void StopListening();

    const SScriptDialogNames& m_Names;
    // The player listened to since the condition connected itself (0: none, or one a save game restored).
    std::uint32_t m_ListenedPlayer = 0;
    std::string m_PlayerTag;
    std::string m_DialogTag;
    std::int32_t m_Waiting = 0;
    bool m_CheckConnection = false;
};

// The player chose the answer, in any dialog. An answer id above 9999 never matches.
class CScriptConditionDialogSelected : public CScriptDialogCondition {
public:
    static constexpr std::uint32_t kTypeId = 30;
    static constexpr std::uint32_t kLargestAnswerId = 9999;
    CScriptConditionDialogSelected(std::string playerTag, std::string dialogTag, std::uint32_t answerId);
    CScriptConditionDialogSelected(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void OnDialogSelected(CGdPlayer* player, const std::string& dialogTag, std::uint32_t answerId) override;
    std::uint32_t GetAnswerId() const { return m_AnswerId; }

private:
    void PutOwnFields(CBaseStreamOutput& out) const override;

    std::uint32_t m_AnswerId = 0;
};

// A talk with an NPC of the dialog tag began; the host's DialogStarted event goes out with it.
class CScriptConditionDialogStarted : public CScriptDialogCondition {
public:
    static constexpr std::uint32_t kTypeId = 31;
    CScriptConditionDialogStarted(std::string playerTag, std::string dialogTag);
    CScriptConditionDialogStarted(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void OnDialogStarted(CGdPlayer* player, const std::string& ownTag, const std::string& npcTag) override;
};

// A talk with an NPC of the dialog tag ended.
class CScriptConditionDialogStopped : public CScriptDialogCondition {
public:
    static constexpr std::uint32_t kTypeId = 32;
    CScriptConditionDialogStopped(std::string playerTag, std::string dialogTag);
    CScriptConditionDialogStopped(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    void WriteDescription(CBaseStreamTextOutput& out) const override;
    void OnDialogStopped(CGdPlayer* player, const std::string& ownTag, const std::string& npcTag) override;
};
