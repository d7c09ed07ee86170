#include "LogTypeEditor.h"

#include "BaseStreamException.h"
#include "CnkFileInput.h"
#include "GdIdAdministration.h"
#include "GdMain.h"
#include "GdWorld.h"
#include "LogCmdServices.h"
#include "LogMapInfo.h"
#include "LogTeamSetupList.h"

namespace {
constexpr uint16_t kWorldChunk = 1000;
const char* const kNoWorld =
    "CLogTypeEditorLoadMap: the map holds no world (chunk 1000 missing, empty or holding another entity)";

void AddDefaultPlayer(CLogTeamSetup& setup, const char* team, const char* name, uint8_t colour, const char* kit) {
    CLogTeamPlayer player;
    player.name = name;
    player.fraction = 1;
    player.playerType = 3;
    player.colour = colour;
    player.playerKit = kit;
    setup.TeamGet(std::string(team)).players.push_back(player);
}

// The world chunk (1000, current version 2 or the older 1) with a record in it. Every other entity of a map
// stands in the world and asks for its parts as it is read.
bool HoldsWorldChunk(const CCnkFileInput& reader) {
    for (const uint16_t version : {2, 1}) {
        uint32_t index = 0;
        if (reader.HasChunk(kWorldChunk, 0, version, &index))
            return reader.GetEntries()[index].header.unpackedSize != 0;
    }
    return false;
}

void WorldSize(uint32_t& width, uint32_t& height) {
    width = height = 0;
    if (!CGdIdAdministration::HasInstance()) return;
    if (const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld()) {
        width = world->GetWorldSizeX();
        height = world->GetWorldSizeY();
    }
}
}  // namespace

CLogTypeEditorEmptyMap::CLogTypeEditorEmptyMap(CLogTriggerBase* trigger, int width, int height, int /*extra*/)
    : CLogTypeBase(trigger) {
    m_GameData = std::make_unique<CGdMain>(uint16_t(width), uint16_t(height));
    CreateCommandPath();
    CLogTeamSetup setup("setup");
    setup.AddTeam("left", 1);
    setup.AddTeam("right", 2);
    AddDefaultPlayer(setup, "left", "player one", 1, "pk_kit1");
    AddDefaultPlayer(setup, "right", "player two", 2, "pk_kit2");
    m_TeamSetups = std::make_unique<CLogTeamSetupList>();
    m_TeamSetups->AddSetup(setup);
    m_MapInfo = std::make_unique<CLogMapInfo>(uint32_t(width), uint32_t(height));
}

CLogTypeEditorEmptyMap::~CLogTypeEditorEmptyMap() = default;

CLogTypeEditorLoadMap::CLogTypeEditorLoadMap(CLogTriggerBase* trigger, CCnkFileInput* reader,
                                             CGdLoadProgress* progress)
    : CLogTypeBase(trigger) {
    // Without its world a map leaves the editor nothing to show or edit. A file without one is refused before
    // any of it is read; one whose world record gives none, after: throwing then deletes the game data again,
    // which tears down what was built.
    if (!HoldsWorldChunk(*reader)) throw CBaseFileError(reader->GetFileName(), kNoWorld);
    try {
        m_GameData = std::make_unique<CGdMain>(*reader, 1, 1, progress, kSeed);
    } catch (const CGdNoWorldError&) {
        throw CBaseFileError(reader->GetFileName(), kNoWorld);
    }
    if (!CGdIdAdministration::GetInstance().GetWorld()) throw CBaseFileError(reader->GetFileName(), kNoWorld);
    CreateCommandPath();
    m_TeamSetups = std::make_unique<CLogTeamSetupList>(*reader);
    uint32_t width = 0, height = 0;
    WorldSize(width, height);
    m_MapInfo = std::make_unique<CLogMapInfo>(*reader, width, height);
}

CLogTypeEditorLoadMap::~CLogTypeEditorLoadMap() = default;
