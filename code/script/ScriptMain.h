#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GdIdAdministrationListener.h"
#include "GdTriggerBase.h"
#include "MatVector2.h"
#include "RPGScriptData.h"
#include "ResUnitID.h"
#include "ScriptLuaKept.h"

class CBaseStreamInput;
class CBaseStreamOutput;
class CCnkFileInput;
class CCnkFileOutput;
class CGdEntityRef;
class CGdListenerLoadSaveLoad;
class CGdListenerLoadSaveSave;
class CScriptLuaPackage;
class CScriptLuaState;
class CScriptMainListener;
class CScriptStateMachine;
class IScriptTutorial;
struct CMatVector2;
struct CMatVector3;
struct CScriptSoundParameters;

// The script host of the loaded map: the Lua state the level scripts run in, the state machines they build,
// the map-wide script variables, what it remembers of script-tagged figures, one visual countdown and the
// presenters of script events. At most one exists, reached through Get(); the game-data root makes it with
// every world and deletes it with the world. The step clock wakes it every step (key 58) to advance the
// machines. Single-threaded.
class CScriptMain : public CGdTriggerBase, public CGdIdAdministrationListener {
public:
    static constexpr uint16_t kChunk = 4000;
    static constexpr uint16_t kChunkVersion = 1;
    static constexpr uint8_t kVersion = 2;
    static constexpr uint32_t kTriggerKey = 58;
    // The game's own version, handed to the save-game patch script and saved with save games.
    static constexpr uint32_t kAppVersionMajor = 2;
    static constexpr uint32_t kAppVersionMinor = 2;
    static constexpr const char* kPatchScriptName = "_ScriptSaveGamePatch.lua";

    struct SUnitLoot {
        uint8_t Kind = 0;
        uint32_t Key1 = 0;
        uint32_t Key2 = 0;
        uint16_t Count = 0;
        uint32_t Last = 0;
        bool operator==(const SUnitLoot&) const = default;
    };
    // Where and as what a script-tagged figure was placed, so a script can bring it back.
    // Record: u8 version 0 (chunk version byte 1 and above), u32 player, kit name, u32 level, f32 angle, unit
    // id, u8 loot count, per entry u8 kind, u32 key1, u32 key2, u16 count, u32 last. Version 0 chunks stop
    // after the unit id.
    struct SUnitInformation {
        // The record counts the loot in one byte.
        static constexpr size_t kMaxLoot = 255;
        float Angle = 0.0f;
        uint32_t Level = 0;
        uint32_t Player = 0;
        std::string PlayerKit;
        CResUnitID Unit;
        std::vector<SUnitLoot> Loot;

        void Save(CBaseStreamOutput& out) const;
        void Load(CBaseStreamInput& in, uint8_t chunkVersion);
        // Player, kit name, level, angle, loot count and entries, then the unit id; no version byte.
        void Crc(CBaseStreamOutput& out) const;
        bool operator==(const SUnitInformation&) const = default;
    };

    // Life cycle of the one host.
    static CScriptMain* Get();
    static void Create();
    // Map kind 2 (save game) with chunk 4000: a host read from the chunk; otherwise a new one.
    static void CreateOrLoad(CCnkFileInput& file, int mapKind, CGdListenerLoadSaveLoad* links);
    static void Destroy();
    // A fresh host that starts the scripts of the old one's map again.
    static void Reload();
    // Puts `host` in place of the current one and returns that (the world held aside keeps its host).
    static std::unique_ptr<CScriptMain> Exchange(std::unique_ptr<CScriptMain> host);

    // A new map's host: stepped every step, machine ids from 0.
    CScriptMain();
    // A host about to be read by Load (which registers the step).
    struct SLoading {};
    explicit CScriptMain(SLoading);
    // A host a script makes (Lua's CScriptMain()): a new map's host that leaves the script logs alone, so a
    // script cannot erase what they say of it; only the map's own host starts them.
    struct SMadeByScript {};
    explicit CScriptMain(SMadeByScript);
    ~CScriptMain() override;
    CScriptMain(const CScriptMain&) = delete;
    CScriptMain& operator=(const CScriptMain&) = delete;

    int Trigger(uint32_t key) override;
    // Chunk 4000 in mode 2 (save game); nothing for maps.
    void Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links);
    // Chunk 4000's payload. Runs the save-game patch script, when the platform script's folder has one,
    // before anything but the versions is read. Throws the stream's and the records' errors.
    void Load(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links);
    // Starts the map's scripts (the map file's path without its extension): GdsBase.lua, the platform
    // script, each pending tagged entity's dialog and entity script, then the Lua PostScriptLoad(). A Lua
    // error is shown in a "Lua Script Error" box that offers to run the failed part again. The game's map
    // loader calls it; the editor never does.
    void PostScriptLoad(const std::string& mapPath);
    // The per-entity stage of PostScriptLoad, for the scripts below `scriptFolder` (with its separator).
    void RunEntityScripts(const std::string& scriptFolder);
    // Runs a Lua file; Lua and run-time errors are dropped.
    void RunFile(const std::string& path);
    // The script cheats' call: the global Lua function `function` with `text` and `tag` as its two string
    // arguments. A Lua error (also a global that is no function) goes to "ScriptLog.txt" and ends the call.
    void RunFunction(const std::string& function, const std::string& text, const std::string& tag);

    // --- state machines ---
    // Replaces a machine of the same name; the new one gets the next machine id.
    CScriptStateMachine* CreateStateMachine(const std::string& name, int32_t logFlag);
    // While the machines step (a condition's Lua function replaces a machine), the machine leaves the host at
    // once but is deleted at the end of the step: it may be the one running.
    void DeleteStateMachine(const std::string& name);
    // The first machine in name order with that id, or null.
    CScriptStateMachine* FindStateMachine(uint32_t id) const;
    const std::map<std::string, std::unique_ptr<CScriptStateMachine>>& GetStateMachines() const {
        return m_StateMachines;
    }
    uint32_t GetNextStateMachineId() const { return m_NextStateMachineId; }

    // --- script variables ---
    // Add: an existing variable of the name stays as it is.
    void AddVariable(const std::string& name, uint8_t type, int32_t value, const std::string& text);
    void AddIntVariable(const std::string& name, int32_t value);
    void AddStringVariable(const std::string& name, const std::string& text);
    // In the global script data (empty owner tag) or in that of the player tagged `ownerTag`; a tag naming no
    // player does nothing.
    void SetVariable(const std::string& name, const std::string& text, const std::string& ownerTag);
    // Returns the bytes of names read and copied.
    std::size_t AddVariableMask(const std::string& mask);
    // The script data a mask goes to: the global one and every player's.
    std::size_t CountScriptData() const;
    void ClearVariableMask();
    void SetPlayerQuestState(const std::string& ownerTag, const std::string& quest, uint8_t state);
    CRPGScriptData& GetScriptData() { return m_ScriptData; }
    // The (owner tag, variable) pairs that the variable actions name, each once; not saved.
    void RecordVariable(const std::string& ownerTag, const std::string& name);
    const std::set<std::pair<std::string, std::string>>& GetRecordedVariables() const {
        return m_RecordedVariables;
    }

    // --- unit information ---
    // The information under the upper-case tag; null after reporting a missing one.
    SUnitInformation* GetUnitInformation(const std::string& tag);
    // Keyed by the upper-case tag; an existing entry keeps its information.
    void AddUnitInformation(const std::string& tag, const SUnitInformation& information);
    void AddUnitLoot(const std::string& tag, uint8_t kind, uint32_t key1, uint32_t key2, uint32_t count);
    void RemoveUnitLoot(const std::string& tag, uint32_t key1, uint32_t key2, uint32_t count);
    const std::map<std::string, SUnitInformation>& GetUnitInformationMap() const { return m_UnitInformation; }
    // --- stored positions (the teleport actions'; not saved) ---
    // Under the exact tag, replacing an earlier position. A new entry counts against the scripts' memory cap
    // while it is stored: without room it is not stored (false), with a line in "ScriptLog.txt".
    bool StorePosition(const std::string& tag, const CMatVector2& position);
    // Takes the tag's entry out into `position`; false when there is none.
    bool TakeStoredPosition(const std::string& tag, CMatVector2& position);

    // Ids of entities tagged since the scripts last started. Only a start reads them: while the game runs,
    // the ids of entities gone are dropped at a step once the list has doubled.
    const std::vector<uint32_t>& GetPendingTaggedEntities() const { return m_PendingTaggedEntities; }

    void OnTeamChange(CGdEntity* entity, uint32_t previousTeam) override;
    void OnTagAdded(const char* tag, uint32_t entityId) override;

    // --- queries of the scripts (Lua only) ---
    // A "Lua Message" box with an OK button.
    void ShowMessage(const std::string& text);
    // The avatar's Female value of the player (or computer clan) with the tag; 0 for a tag naming no player.
    int32_t AvatarIsFemale(const std::string& playerTag);
    // The diagnostics folder, a backslash and the name.
    std::string BuildDiagFilename(const std::string& name);
    // minimum + a draw of the game's generator up to maximum - minimum; minimum, drawing nothing, when the
    // maximum is below it.
    uint32_t GdRandom(uint32_t minimum, uint32_t maximum);
    // Ground coordinates (x, z), heading and level of the entity with the tag; 0 when none has it.
    float GetEntityX(const std::string& tag);
    float GetEntityY(const std::string& tag);
    float GetEntityDirection(const std::string& tag);
    uint16_t GetEntityLevel(const std::string& tag);
    // The Surian-with-avatar flag of the player tagged "pl_Human"; 0 without one.
    int32_t IsSurianWithAvatar();

    // --- visual timer ---
    // Ignored while the timer runs.
    void StartVisualTimer(uint32_t seconds);
    void DisplayVisualText(const std::string& text);
    void StopVisualTimer();
    void UpdateVisualTimer();
    bool IsVisualTimerActive() const { return m_VisualTimerStamp.Enabled != 0; }
    uint32_t GetVisualTimerEnd() const { return m_VisualTimerEnd; }
    uint32_t GetVisualTimerSeconds() const { return m_VisualTimerSeconds; }

    // --- presenters (not owned) ---
    void AddListener(CScriptMainListener* listener, const char* description);
    // The first entry of the listener; nothing when it has none.
    void RemoveListener(CScriptMainListener* listener);
    size_t GetListenerCount() const { return m_Listeners.size(); }

    void SetQuestState();
    void SetStillCamera(const CMatVector3& position, const CMatVector3& target);
    void StopStillCamera();
    void CutSceneBegin(const std::string& name);
    void CutSceneEnd();
    void CutSceneSay(const std::string& textTag, const std::string& tag, const std::string& text,
                     uint32_t colour, uint32_t duration);
    void CutSceneOutCry(const std::string& textTag, const std::string& tag, const std::string& text,
                        uint32_t colour, uint8_t flag, const std::string& sound);
    void PlayOneTimeAnim(const CGdEntityRef& entity, const std::string& animation, uint32_t value);
    void StartEffect(const std::string& tag, const std::string& effect, uint32_t flag);
    void StopEffect(const std::string& tag);
    void StartSound(const CScriptSoundParameters& sound);
    void StartSound(const std::string& sound, uint32_t value);
    void StopSound(const std::string& sound);
    void Say(const std::string& textTag, const std::string& tag, const std::string& text, uint32_t colour,
             uint32_t duration);
    void Choice(const std::string& textTag, const std::string& text, uint32_t answerId, uint32_t colour);
    void DialogStarted(const std::string& speakerTag, const std::string& npcTag);
    void DialogRequestEnd(const std::string& speakerTag, const std::string& npcTag);
    void ShowChoices();
    void AddCameraTake(const std::string& file, const std::string& source, const std::string& target);
    void CameraTrackBegin();
    void CameraTrackEnd();
    void SetCurrentTake(const std::string& take);
    void FigureFreeze(const std::string& tag);
    void FOWDiscover(int32_t key, const CMatVector2& position, float radius, float eyeHeight, int32_t value);
    void FOWCover(int32_t key);
    void MinimapAlert(const CMatVector2& position, uint8_t kind);
    void SetCamera(const std::string& camera, uint8_t flag);
    void FigureHideWeapons(const std::string& tag, uint32_t hide);
    void FigureRenderOnly(const std::vector<std::string>& tags, uint32_t flag);
    void FigureRenderOnlyUnhide();
    void ThirdPersonFigureLookAtDirection(const std::string& tag);
    void SwitchMap(const std::string& map, const std::string& a, const std::string& b);
    void EndGame();
    void PlayBinkVideo(const std::string& video);
    void FigureCopyEquipment(const std::string& sourceTag, const std::string& targetTag);
    void FadeIn();

    // --- tutorial (not owned; none is attached in this system: queries answer 0, orders are dropped) ---
    void SetTutorial(IScriptTutorial* tutorial) { m_Tutorial = tutorial; }
    int32_t TutorialFigureSelected(const std::string& tag);
    int32_t TutorialGroupContainsUnits(uint8_t group, int32_t unit, int32_t amount);
    int32_t TutorialUnitAmountSelected(int32_t amount);
    int32_t TutorialEquipmentDialogVisible(uint8_t dialog);
    int32_t TutorialQuestbookDialogVisible(uint8_t dialog);
    int32_t TutorialAvatarHasMinLevel(const std::string& playerTag, uint16_t level);
    int32_t TutorialAvatarHasSkill(const std::string& playerTag, int32_t skill);
    int32_t TutorialAvatarHasItemEquipped(const std::string& playerTag, int32_t item);
    int32_t TutorialAvatarIsCastingSpell(const std::string& playerTag, int32_t spell);
    int32_t TutorialFigureIsFollowing(const std::string& followerTag, const std::string& targetTag);
    int32_t TutorialRallyPointInRange(const std::string& playerTag, uint8_t buildingType,
                                      const CMatVector3& position, float range);
    int32_t TutorialIsTextOnScreen(int32_t textId);
    int32_t TutorialIsTextFinished(int32_t textId);
    int32_t TutorialIsLootDialogVisible();
    int32_t TutorialIsCameraActive(int32_t cameraId);
    int32_t TutorialInventoryPageSelected(uint8_t page);
    int32_t TutorialSpellMemorized(const std::string& playerTag, uint8_t first, uint8_t second);
    // 1 when the interface's points are at least `minimum` (unsigned), else 0.
    int32_t TutorialGetSkillPointsLeft(const std::string& playerTag, uint8_t selector, uint32_t minimum);
    int32_t TutorialGetBuildingTypeSelected(uint16_t buildingType);
    int32_t TutorialGetBuildHouseMouseToolActive(uint16_t toolValue);
    int32_t TutorialStateSet(const std::string& stateName);
    void TutorialSay(int32_t textId, const std::string& first, const std::string& second, uint8_t flag,
                     int32_t value);
    void TutorialSetSolved(int32_t value);
    void ItemDeleteButtonEnable(int32_t enable);
    void SetTutorialState(const std::string& state);
    void ResetTutorialState(const std::string& state);
    void TutorialSetUIMarker(float a, float b, float c, float d, const std::string& text);
    void TutorialResetUIMarker();

    // --- cut-scene lines (set by the presenting layer) ---
    uint32_t GetSayDelay() const { return m_SayDelay; }
    void SetSayDelay(uint32_t steps) { m_SayDelay = steps; }
    uint32_t GetSayEnded() const { return m_SayEnded; }
    void SetSayEnded(uint32_t ended) { m_SayEnded = ended; }

    const std::string& GetMapPath() const { return m_MapPath; }
    const std::string& GetPlatformScriptPath() const { return m_PlatformScriptPath; }
    void SetPlatformScriptPath(const std::string& path) { m_PlatformScriptPath = path; }
    uint32_t GetPatchFlag() const { return m_PatchFlag; }
    CScriptLuaState& GetLuaState() { return *m_LuaState; }

    // Any event, told as the named senders tell theirs (the script actions send theirs this way).
    void BroadcastEvent(const std::function<void(CScriptMainListener&)>& event);

    // The Lua text that runs the save-game patch script `patchPath` for a save of the given version.
    static std::string BuildPatchCall(const std::string& patchPath, uint32_t saveMajor, uint32_t saveMinor);

    // A host a script made (Lua's CScriptMain()) counts against that script's memory cap while it lives, and
    // so do the variables a script adds to a host.
    CScriptLuaKept& KeptForScripts() { return m_KeptForScripts; }
    // The copies of the last variable mask a script set (one in each script data), until the next replaces
    // them.
    CScriptLuaKept& KeptForMasks() { return m_KeptForMasks; }
    // A host a script made, which Lua collects: deleted now, or at the end of its step when a condition's
    // Lua function dropped it while the host steps its machines.
    static void DeleteCollected(CScriptMain* host);
    // What Lua's handles to this object read to know that it still exists.
    CScriptLuaLife& LifeForScripts() { return m_LifeForScripts; }

private:
    using MachineMap = std::map<std::string, std::unique_ptr<CScriptStateMachine>>;
    // Machines by (id, name), for FindStateMachine; the names are the map's keys, null before every name.
    using MachineKey = std::pair<uint32_t, const std::string*>;
    struct SMachineKeyOrder {
        bool operator()(const MachineKey& a, const MachineKey& b) const {
            if (a.first != b.first) return a.first < b.first;
            if (!a.second || !b.second) return !a.second && b.second;
            return *a.second < *b.second;
        }
    };

    // `startLogs`: deletes the script logs and starts the session of "ScriptLog.txt".
    void Initialise(bool startLogs);
    void Unregister();
    // The machine under `name` (replacing one there, which goes as DeleteStateMachine says).
    CScriptStateMachine* StoreStateMachine(const std::string& name,
                                           std::unique_ptr<CScriptStateMachine> machine);
    // Updates the machines there when the step starts; returns the name of the last one found finished.
    std::string UpdateStateMachines();
    // Deletes what the step's updates deleted.
    void EndStep();
    void RunSaveGamePatch(uint32_t saveMajor, uint32_t saveMinor);
    void DropPendingEntitiesGone();
    void RaiseIdCountersAboveLoadedIds() const;
    CRPGScriptData* FindScriptData(const std::string& ownerTag);
    // Calls `event` on every listener of a copy of the list, in list order.
    template <class Event>
    void Broadcast(Event&& event);

    std::string m_MapPath;
    // While the machines step, an entry whose machine was deleted holds null until the step ends.
    MachineMap m_StateMachines;
    std::map<MachineKey, CScriptStateMachine*, SMachineKeyOrder> m_MachineIds;
    // Deleted while the machines stepped, deleted when the step ends.
    std::vector<std::unique_ptr<CScriptStateMachine>> m_RetiredMachines;
    bool m_Stepping = false;
    bool m_DeleteAfterStep = false;
    CRPGScriptData m_ScriptData;
    std::set<std::pair<std::string, std::string>> m_RecordedVariables;
    std::map<std::string, SUnitInformation> m_UnitInformation;
    std::vector<uint32_t> m_PendingTaggedEntities;
    // The pending list's length at which a step drops the ids of entities gone.
    size_t m_PendingCheckedAt = 256;
    std::map<std::string, CMatVector2> m_StoredPositions;
    std::unique_ptr<CScriptLuaState> m_LuaState;
    std::unique_ptr<CScriptLuaPackage> m_LuaPackage;
    std::vector<std::pair<CScriptMainListener*, const char*>> m_Listeners;
    IScriptTutorial* m_Tutorial = nullptr;
    uint32_t m_SayDelay = 0;
    uint32_t m_VisualTimerEnd = 0;
    uint32_t m_VisualTimerSeconds = 0;
    CRPGScriptData::SRPGScriptTimeStamp m_VisualTimerStamp;
    uint32_t m_NextStateMachineId = 0;
    uint32_t m_SayEnded = 0;
    std::string m_PlatformScriptPath;
    uint32_t m_PatchFlag = 0;
    // Both give back to the budget of their first charge: the host's own state's goes after them.
    CScriptLuaKept m_KeptForScripts;
    CScriptLuaKept m_KeptForMasks;
    CScriptLuaLife m_LifeForScripts;
};

// What running actions make in a script data (the global one or a player's): a new variable or time stamp, a
// variable's text longer than it held. What the data comes to hold counts against the memory cap of the
// host's scripts for the host's life (a shorter text keeps its bytes, so it gives none back); past the save
// game's count or the cap nothing changes.
enum class EScriptKeep { Kept, CountFull, MemoryFull };
// Adds `variable` under `name` unless the name exists.
EScriptKeep ScriptKeepNewVariable(CRPGScriptData& data, const std::string& name, const CRPGScriptVariable& variable);
// As CRPGScriptData::SetVariable.
EScriptKeep ScriptKeepVariableText(CRPGScriptData& data, const std::string& name, const std::string& text);
// Restarts the stamp, or makes it at `step`.
EScriptKeep ScriptKeepTimeStamp(CRPGScriptData& data, const std::string& name, uint32_t step);
// What a variable of a name and a text of these lengths holds: the node, its key and its own copy of the
// name, a selection's copy of it (AddVariableMask), its text.
size_t ScriptVariableBytes(size_t nameBytes, size_t textBytes);
