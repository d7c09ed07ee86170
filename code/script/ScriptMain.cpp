#include "ScriptMain.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStringConversion.h"
#include "CnkFileInput.h"
#include "CnkFileOutput.h"
#include "Config.h"
#include "DbgLogger.h"
#include "FsFileSystem.h"
#include "FsPath.h"
#include "GdAspect.h"
#include "GdAspectLoot.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPlayerKit.h"
#include "GdEntity.h"
#include "GdEntityPositioned.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdListenerLoadSaveLoad.h"
#include "GdObject.h"
#include "GdTriggerManager.h"
#include "LuaException.h"
#include "OsMessageBox.h"
#include "ScriptLuaPackage.h"
#include "ScriptLuaState.h"
#include "ScriptStateMachine.h"
#include "ScriptStoredForms.h"

namespace {
CScriptMain* g_ScriptMainHost = nullptr;

constexpr uint32_t kScriptChunkBufferSize = 262144;
constexpr const char* kScriptLogFiles[] = {"ScriptLog.txt", "ScriptLogVars.txt", "ScriptLogQuests.txt"};
constexpr const char* kScriptBaseFile = "base\\script\\GDS\\GdsBase.lua";

// A Lua string literal of `text` as string.format's %q writes it, so no character of a path changes the code.
std::string ScriptMainLuaQuote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\0':
                quoted += "\\0";
                break;
            default:
                quoted += c;
                break;
        }
    }
    return quoted + "\"";
}

std::string ScriptMainForwardSlashes(std::string text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

// A path or tag as the quoted Lua string a DoScript table gets: backslashes reach Lua as forward slashes.
std::string ScriptMainLuaString(const std::string& text) {
    return ScriptMainLuaQuote(ScriptMainForwardSlashes(text));
}

// Slots past the byte's count are left out: written, the record would not read back.
void ScriptMainWriteLoot(CBaseStreamOutput& out, const std::vector<CScriptMain::SUnitLoot>& loot) {
    const size_t count = std::min(loot.size(), CScriptMain::SUnitInformation::kMaxLoot);
    out << uint8_t(count);
    for (size_t i = 0; i < count; ++i)
        out << loot[i].Kind << loot[i].Key1 << loot[i].Key2 << loot[i].Count << loot[i].Last;
}

// Whether the stream's rest is exactly the chunk's tail after the machines: the next machine id and the
// host's trigger record (u8 version 1, u16 count, five bytes per event). Leaves the stream where it was. A
// rest too short for any tail counts as one unless `exact`.
bool ScriptMainRestIsTail(CBaseStreamInput& in, bool exact = false) {
    auto* seekable = dynamic_cast<CBaseStreamInputSeekable*>(&in);
    const std::optional<uint32_t> left = in.BytesLeft();
    if (!seekable || !left) return false;
    if (*left < 7) return !exact;
    const uint32_t start = seekable->Tell();
    uint32_t nextId = 0;
    uint8_t version = 0;
    uint16_t events = 0;
    in >> nextId >> version >> events;
    seekable->Seek(start);
    return version == 1 && *left == 7u + 5u * events;
}
}  // namespace

// --- life cycle ---

CScriptMain* CScriptMain::Get() {
    return g_ScriptMainHost;
}

void CScriptMain::Create() {
    Destroy();
    g_ScriptMainHost = new CScriptMain();
}

void CScriptMain::CreateOrLoad(CCnkFileInput& file, int mapKind, CGdListenerLoadSaveLoad* links) {
    const CCnkFileInput::SEntry* chunk = nullptr;
    if (mapKind == 2) {
        for (const CCnkFileInput::SEntry& entry : file.GetEntries()) {
            if (entry.header.id == kChunk && entry.header.key == 0) {
                chunk = &entry;
                break;
            }
        }
    }
    if (!chunk) {
        Create();
        return;
    }
    Destroy();
    auto host = std::make_unique<CScriptMain>(SLoading{});
    CBaseMemoryStreamInput* in = file.OpenChunk(kChunk, 0, chunk->header.version);
    try {
        if (!in) throw std::runtime_error("CScriptMain::CreateOrLoad: chunk 4000 cannot be opened");
        g_ScriptMainHost = host.get();
        host->Load(*in, links);
    } catch (...) {
        g_ScriptMainHost = nullptr;
        file.CloseChunk();
        throw;
    }
    file.CloseChunk();
    host.release();
}

void CScriptMain::Destroy() {
    delete g_ScriptMainHost;
    g_ScriptMainHost = nullptr;
}

void CScriptMain::Reload() {
    const std::string mapPath = g_ScriptMainHost ? g_ScriptMainHost->m_MapPath : std::string();
    Destroy();
    Create();
    g_ScriptMainHost->PostScriptLoad(mapPath);
}

std::unique_ptr<CScriptMain> CScriptMain::Exchange(std::unique_ptr<CScriptMain> host) {
    std::unique_ptr<CScriptMain> previous(g_ScriptMainHost);
    g_ScriptMainHost = host.release();
    return previous;
}

CScriptMain::CScriptMain() : CGdTriggerBase(TRIGGER_SCRIPT) {
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kTriggerKey);
    m_NextStateMachineId = 0;
    Initialise(true);
}

CScriptMain::CScriptMain(SLoading) : CGdTriggerBase(TRIGGER_SCRIPT) {
    Initialise(true);
}

CScriptMain::CScriptMain(SMadeByScript) : CGdTriggerBase(TRIGGER_SCRIPT) {
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kTriggerKey);
    m_NextStateMachineId = 0;
    Initialise(false);
}

void CScriptMain::Initialise(bool startLogs) {
    try {
        CGdIdAdministration::GetInstance().AddListener(this, "CScriptMain::CScriptMain");
        if (startLogs) {
            CFsFileSystem& files = CFsFileSystem::GetInstance();
            for (const char* name : kScriptLogFiles) files.DeleteFile(files.GetDiagnosticsPath(name));
            ScriptLogStartSession();
        }
        m_LuaState = std::make_unique<CScriptLuaState>();
        m_LuaPackage = std::make_unique<CScriptLuaPackage>(this);
        m_LuaState->RegisterPackage(*m_LuaPackage);
        // Read so that a missing key is written with its default; nothing depends on it.
        CConfig::GetInstance().GetBool("Script", "OptionDump", false);
        const uint32_t step = CGdTriggerManager::GetInstance().GetStep();
        m_VisualTimerStamp = CRPGScriptData::SRPGScriptTimeStamp("", step);
        m_VisualTimerStamp.Disable();
    } catch (...) {
        Unregister();
        throw;
    }
}

void CScriptMain::Unregister() {
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    if (CGdIdAdministration::HasInstance()) CGdIdAdministration::GetInstance().RemoveListener(this);
}

CScriptMain::~CScriptMain() {
    if (g_ScriptMainHost == this) g_ScriptMainHost = nullptr;
    if (CGdTriggerManager::HasInstance()) CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
    m_MachineIds.clear();
    m_StateMachines.clear();
    m_RetiredMachines.clear();
    // The script's last finalisers run now, while the binding and this host are whole; what they call of the
    // host or its machines reads as gone and is a Lua error.
    m_LifeForScripts.End();
    if (m_LuaState) m_LuaState->Close();
    m_LuaPackage.reset();
    Unregister();
}

// --- step ---

int CScriptMain::Trigger(uint32_t /*key*/) {
    struct SLogBatch {
        SLogBatch() { ScriptLogBeginBatch(); }
        ~SLogBatch() { ScriptLogEndBatch(); }
    } batch;
    UpdateVisualTimer();
    // Every entity is whole between steps: tags added while the game runs are not kept for entities gone.
    DropPendingEntitiesGone();
    m_Stepping = true;
    std::string finished;
    try {
        finished = UpdateStateMachines();
    } catch (...) {
        EndStep();
        throw;
    }
    EndStep();
    if (!finished.empty()) DeleteStateMachine(finished);
    if (m_SayDelay != 0) --m_SayDelay;
    // A script host that Lua collected during its own step goes now; nothing may touch it after this.
    if (m_DeleteAfterStep) delete this;
    return 1;
}

std::string CScriptMain::UpdateStateMachines() {
    // The machines there when the step starts, in name order; a machine's update (a condition's Lua function)
    // may add machines, which wait for the next step, or replace one, whose entry then holds the new machine.
    // Nothing leaves the map while the machines step, so the entries stay valid.
    std::vector<MachineMap::iterator> entries;
    entries.reserve(m_StateMachines.size());
    for (auto it = m_StateMachines.begin(); it != m_StateMachines.end(); ++it) entries.push_back(it);
    const std::string* finished = nullptr;
    for (const MachineMap::iterator& entry : entries) {
        if (!entry->second) continue;
        entry->second->Update();
        if (entry->second && entry->second->IsFinished()) finished = &entry->first;
    }
    return finished ? *finished : std::string();
}

void CScriptMain::EndStep() {
    m_Stepping = false;
    std::erase_if(m_StateMachines, [](const auto& entry) { return !entry.second; });
    m_RetiredMachines.clear();
}

void CScriptMain::DeleteCollected(CScriptMain* host) {
    if (host->m_Stepping)
        host->m_DeleteAfterStep = true;
    else
        delete host;
}

// --- chunk 4000 ---

void CScriptMain::SUnitInformation::Save(CBaseStreamOutput& out) const {
    out << uint8_t(0) << Player << PlayerKit << Level << Angle;
    Unit.Save(out);
    ScriptMainWriteLoot(out, Loot);
}

void CScriptMain::SUnitInformation::Load(CBaseStreamInput& in, uint8_t chunkVersion) {
    if (chunkVersion >= 1) {
        uint8_t version = 0;
        in >> version;
    }
    in >> Player >> PlayerKit >> Level >> Angle;
    Unit.Load(in);
    Loot.clear();
    if (chunkVersion < 1) return;
    uint8_t count = 0;
    in >> count;
    Loot.resize(count);
    for (SUnitLoot& loot : Loot) in >> loot.Kind >> loot.Key1 >> loot.Key2 >> loot.Count >> loot.Last;
}

void CScriptMain::SUnitInformation::Crc(CBaseStreamOutput& out) const {
    out << Player << PlayerKit << Level << Angle;
    ScriptMainWriteLoot(out, Loot);
    Unit.Save(out);
}

void CScriptMain::Save(CCnkFileOutput& writer, int mode, CGdListenerLoadSaveSave* links) {
    if (mode != 2) return;
    CBaseMemoryStreamOutput* out = writer.BeginChunk(kChunk, 0, kChunkVersion, kScriptChunkBufferSize);
    if (!out) return;
    *out << kVersion << m_PlatformScriptPath << kAppVersionMajor << kAppVersionMinor;
    m_ScriptData.Save(*out);
    m_VisualTimerStamp.Save(*out);
    *out << m_VisualTimerEnd << m_VisualTimerSeconds;
    *out << uint16_t(m_UnitInformation.size());
    for (const auto& [tag, information] : m_UnitInformation) {
        *out << tag;
        information.Save(*out);
    }
    *out << m_PatchFlag;
    // The patch script's machines are made again by the patch script; the count holds one place for them
    // while the flag is set, which the reader takes off again.
    std::vector<const CScriptStateMachine*> kept;
    for (const auto& [name, machine] : m_StateMachines) {
        if (ToUpper(name).find("_SCRIPTSAVEGAMEPATCH") == std::string::npos) kept.push_back(machine.get());
    }
    *out << uint16_t(kept.size() + (m_PatchFlag ? 1 : 0));
    for (const CScriptStateMachine* machine : kept) machine->Save(*out, links);
    *out << m_NextStateMachineId;
    CGdTriggerManager::GetInstance().TriggerSave(this, *out);
    writer.EndChunk();
}

void CScriptMain::Load(CBaseStreamInput& in, CGdListenerLoadSaveLoad* links) {
    m_MachineIds.clear();
    m_StateMachines.clear();
    uint8_t version = 0;
    in >> version;
    if (version > kVersion) throw std::runtime_error("CScriptMain::Load: wrong version!");
    uint32_t saveMajor = 1;
    uint32_t saveMinor = 0;
    if (version > 1) in >> m_PlatformScriptPath >> saveMajor >> saveMinor;

    RunSaveGamePatch(saveMajor, saveMinor);

    m_ScriptData.Load(in);
    m_VisualTimerStamp = CRPGScriptData::SRPGScriptTimeStamp(in);
    in >> m_VisualTimerEnd >> m_VisualTimerSeconds;

    m_UnitInformation.clear();
    uint16_t units = 0;
    in >> units;
    for (uint16_t i = 0; i < units; ++i) {
        std::string tag;
        in >> tag;
        SUnitInformation information;
        information.Load(in, version);
        m_UnitInformation.try_emplace(ToUpper(tag), std::move(information));
    }

    uint32_t savedPatchFlag = 0;
    if (version > 1) in >> savedPatchFlag;
    uint16_t machines = 0;
    in >> machines;
    if (savedPatchFlag != 0) machines = uint16_t(machines - 1);
    std::vector<std::unique_ptr<CScriptStateMachine>> read;
    const std::function<bool()> readMachines = [&] {
        for (uint16_t i = 0; i < machines && !ScriptMainRestIsTail(in); ++i)
            read.push_back(std::make_unique<CScriptStateMachine>(in, links));
        return ScriptMainRestIsTail(in, true);
    };
    if (auto* seekable = dynamic_cast<CBaseStreamInputSeekable*>(&in)) {
        // Older save games hold bare conditions and actions under their own type id: the reading that ends
        // exactly at the chunk's tail tells their form.
        const CGdListenerLoadSaveLoad::SMark mark = links ? links->Mark() : CGdListenerLoadSaveLoad::SMark{};
        ScriptReadStoredForms(*seekable, readMachines, [&] {
            read.clear();
            if (links) links->Rollback(mark);
        });
    } else {
        readMachines();
    }
    if (read.size() < machines) {
        CDbgLogger::GetInstance().LogFormat(CDbgLogger::LEVEL_WARN, "SCRIPT",
                                            "CScriptMain::Load: %u of %u state machines present",
                                            unsigned(read.size()), unsigned(machines));
    }
    for (std::unique_ptr<CScriptStateMachine>& machine : read) {
        const std::string name = machine->GetName();
        if (!m_StateMachines.count(name)) StoreStateMachine(name, std::move(machine));
    }
    in >> m_NextStateMachineId;
    CGdTriggerManager::GetInstance().TriggerLoad(this, in);
    RaiseIdCountersAboveLoadedIds();
}

void CScriptMain::RaiseIdCountersAboveLoadedIds() const {
    // The counters are process-wide and not saved: a state made after the load must not take a loaded id
    // (its machine would not store it), nor a transition share one.
    uint32_t& nextState = CScriptState::NextId();
    uint32_t& nextTransition = CScriptTransition::NextId();
    for (const auto& [name, machine] : m_StateMachines) {
        for (const auto& [id, state] : machine->GetStates()) {
            if (id >= nextState) nextState = id + 1;
            for (const auto& transition : state->GetTransitions()) {
                if (transition->GetId() >= nextTransition) nextTransition = transition->GetId() + 1;
            }
        }
    }
}

std::string CScriptMain::BuildPatchCall(const std::string& patchPath, uint32_t saveMajor,
                                        uint32_t saveMinor) {
    return "DoScript{iAppVersionMajor = " + std::to_string(kAppVersionMajor) +
           ", iAppVersionMinor = " + std::to_string(kAppVersionMinor) +
           ", iSavegameVersionMajor = " + std::to_string(saveMajor) +
           ", iSavegameVersionMinor = " + std::to_string(saveMinor) +
           ", sScriptFile = " + ScriptMainLuaString(patchPath) +
           ", sScriptTag = " + ScriptMainLuaString(kPatchScriptName) +
           ", bPlatformScript = true, iEntityType = 0}";
}

void CScriptMain::RunSaveGamePatch(uint32_t saveMajor, uint32_t saveMinor) {
    const std::string patchFolder = CFsPath(m_PlatformScriptPath).GetDirectory();
    const std::string patchPath = patchFolder + kPatchScriptName;
    if (!CFsFileSystem::GetInstance().FileExists(patchPath)) return;
    // The patch script reads the files beside it, wherever the map lay.
    m_LuaState->SetScriptFolders({patchFolder});
    try {
        RunFile(kScriptBaseFile);
        m_LuaState->RunString(BuildPatchCall(patchPath, saveMajor, saveMinor));
        m_PatchFlag = 1;
    } catch (const CLuaException& e) {
        DeleteStateMachine(kPatchScriptName);
        os::MessageBoxRequest box;
        box.title = std::string("Error in ") + kPatchScriptName;
        box.text = "Filename: '" + patchPath + "'\nMessage: " + e.GetMessageData();
        box.buttons = os::MessageBoxButtons::Ok;
        box.icon = os::MessageBoxIcon::Error;
        os::ShowMessageBox(box);
    } catch (const std::runtime_error&) {
        // A failed patch leaves the save as it was.
    }
}

// --- script start ---

namespace {

// "DoScript{sScriptFile = <path>, sScriptTag = <tag>" with both as quoted Lua strings: a quote in a file or tag
// name stays text. Backslashes reach Lua as forward slashes.
std::string ScriptMainDoScriptHead(const std::string& file, const std::string& tag) {
    return "DoScript{sScriptFile = " + ScriptMainLuaString(file) + ", sScriptTag = " + ScriptMainLuaString(tag);
}

// A float as the standard stream writes it (six significant digits).
std::string ScriptMainStreamFloat(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Shows the error and asks whether to run the script again.
bool ScriptMainAskReload(const CLuaException& error) {
    os::MessageBoxRequest box;
    box.title = "Lua Script Error";
    box.text = error.GetMessageData() + "\n\nReload this Script?";
    box.buttons = os::MessageBoxButtons::YesNo;
    box.icon = os::MessageBoxIcon::Error;
    return os::ShowMessageBox(box) == os::MessageBoxAnswer::Yes;
}

CScriptMain::SUnitInformation ScriptMainUnitInformationOf(const CGdFigure& figure) {
    CScriptMain::SUnitInformation information;
    information.Player = figure.GetTeam();
    information.Unit = figure.GetUnitID();
    if (const auto* kit = static_cast<const CGdAspectPlayerKit*>(figure.GetAspect(CGdAspect::TYPE_PLAYER_KIT)))
        information.PlayerKit = kit->GetPlayerKit();
    information.Level = figure.GetLevel();
    information.Angle = figure.GetAngle().y;
    if (const auto* loot = static_cast<const CGdAspectLoot*>(figure.GetAspect(CGdAspect::TYPE_LOOT))) {
        for (const CGdLootEntry& entry : loot->GetLootList()) {
            information.Loot.push_back(CScriptMain::SUnitLoot{entry.DropChance, uint32_t(entry.ItemType), entry.ItemID,
                                                              entry.Level, entry.Skill});
        }
    }
    return information;
}

}  // namespace

void CScriptMain::PostScriptLoad(const std::string& mapPath) {
    m_MapPath = mapPath;
    const CFsPath path(mapPath);
    const std::string mapName = path.GetFileTitle();
    // Taken once: a retry looks for the scripts where the first pass did.
    const std::string scriptFolder = path.GetDirectory() + mapName + "\\";
    m_PlatformScriptPath = scriptFolder + "script\\_" + mapName + ".lua";
    const std::string platformTag = "_" + mapName;
    // The map's scripts may be read by any name that leads into its folder (an absolute map path gives
    // rooted names).
    m_LuaState->SetScriptFolders({scriptFolder});
    bool retry = true;
    while (retry) {
        retry = false;
        try {
            RunFile(kScriptBaseFile);
            if (CFsFileSystem::GetInstance().FileExists(m_PlatformScriptPath)) {
                m_LuaState->RunString(ScriptMainDoScriptHead(m_PlatformScriptPath, platformTag) +
                                      ", bPlatformScript = true, iEntityType = 0}");
            }
            RunEntityScripts(scriptFolder);
            m_LuaState->RunString("PostScriptLoad()");
        } catch (const CLuaException& e) {
            DeleteStateMachine(platformTag);
            retry = ScriptMainAskReload(e);
        } catch (const std::runtime_error&) {
            // Not a script's fault (a file that cannot be read): the start ends here.
        }
    }
    m_PendingTaggedEntities.clear();
}

void CScriptMain::RunEntityScripts(const std::string& scriptFolder) {
    CFsFileSystem& files = CFsFileSystem::GetInstance();
    // By index: the scripts may tag further entities, which are started too.
    for (size_t index = 0; index < m_PendingTaggedEntities.size(); ++index) {
        CGdEntity* entity = CGdIdAdministration::HasInstance()
                                ? CGdIdAdministration::GetInstance().GetEntity(m_PendingTaggedEntities[index])
                                : nullptr;
        if (!entity) continue;
        const auto* npcTag = static_cast<const CGdAspectNPCTag*>(entity->GetAspect(CGdAspect::TYPE_NPC_TAG));
        if (!npcTag) continue;
        const std::string tag = ToUpper(npcTag->GetNPCTag());
        bool dialogRan = false;
        bool retry = true;
        while (retry) {
            retry = false;
            try {
                if (entity->GetCategory() == CGdEntity::CATEGORY_FIGURE) {
                    if (const auto* figure = dynamic_cast<const CGdFigure*>(entity))
                        AddUnitInformation(tag, ScriptMainUnitInformationOf(*figure));
                }
                const std::string dialogPath = scriptFolder + "dialog\\" + tag + ".lua";
                if (!dialogRan && files.FileExists(dialogPath)) {
                    m_LuaState->RunString(ScriptMainDoScriptHead(dialogPath, tag + "_Dialog") +
                                          ", iX = 0, iY = 0, fAngle = 0, bPlatformScript = false, "
                                          "iEntityType = 0, bHasDialog = false}");
                    dialogRan = true;
                }
                const std::string scriptPath = scriptFolder + "script\\" + tag + ".lua";
                if (files.FileExists(scriptPath)) {
                    float x = 0.0f, y = 0.0f, angle = 0.0f;
                    if (const auto* placed = dynamic_cast<const CGdEntityPositioned*>(entity);
                        placed && entity->GetCategory() != CGdEntity::CATEGORY_SCRIPT_GROUP) {
                        x = placed->GetWorldPosition().x;
                        y = placed->GetWorldPosition().z;
                        angle = placed->GetAngle().y;
                    }
                    uint32_t id = 0;
                    if (const auto* object = dynamic_cast<const CGdObject*>(entity);
                        object && entity->GetCategory() == CGdEntity::CATEGORY_OBJECT)
                        id = object->GetObjectType();
                    m_LuaState->RunString(ScriptMainDoScriptHead(scriptPath, tag) + ", iX = " +
                                          ScriptMainStreamFloat(x) + ", iY = " + ScriptMainStreamFloat(y) +
                                          ", fAngle = " + ScriptMainStreamFloat(angle) +
                                          ", bPlatformScript = false, iEntityType = " +
                                          std::to_string(entity->GetCategory()) +
                                          ", bHasDialog = " + (dialogRan ? "true" : "false") +
                                          ", iID = " + std::to_string(id) + "}");
                }
            } catch (const CLuaException& e) {
                DeleteStateMachine(tag);
                retry = ScriptMainAskReload(e);
            }
        }
    }
    m_PendingTaggedEntities.clear();
}

void CScriptMain::RunFile(const std::string& path) {
    try {
        m_LuaState->RunFile(path);
    } catch (const std::runtime_error&) {
        // Whoever needs to know runs the file through the Lua state itself.
    }
}

void CScriptMain::RunFunction(const std::string& function, const std::string& text, const std::string& tag) {
    try {
        m_LuaState->CallGlobal(function, {text, tag});
    } catch (const CLuaException& e) {
        ScriptLogWriteLine("RunFunction '" + function + "': " + e.GetMessageData());
    }
}

// --- state machines ---

CScriptStateMachine* CScriptMain::CreateStateMachine(const std::string& name, int32_t logFlag) {
    return StoreStateMachine(name,
                             std::make_unique<CScriptStateMachine>(name, m_NextStateMachineId++, logFlag));
}

CScriptStateMachine* CScriptMain::StoreStateMachine(const std::string& name,
                                                    std::unique_ptr<CScriptStateMachine> machine) {
    DeleteStateMachine(name);
    CScriptStateMachine* made = machine.get();
    auto it = m_StateMachines.try_emplace(name).first;
    it->second = std::move(machine);
    m_MachineIds.emplace(MachineKey(made->GetId(), &it->first), made);
    return made;
}

void CScriptMain::DeleteStateMachine(const std::string& name) {
    auto it = m_StateMachines.find(name);
    if (it == m_StateMachines.end() || !it->second) return;
    m_MachineIds.erase(MachineKey(it->second->GetId(), &it->first));
    if (m_Stepping) {
        m_RetiredMachines.push_back(std::move(it->second));
        return;
    }
    m_StateMachines.erase(it);
}

CScriptStateMachine* CScriptMain::FindStateMachine(uint32_t id) const {
    // A logged transition looks its machine up at every firing: not a walk over all machines.
    auto it = m_MachineIds.lower_bound(MachineKey(id, nullptr));
    return it == m_MachineIds.end() || it->first.first != id ? nullptr : it->second;
}
