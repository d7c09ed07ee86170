/*
 * Implements what script actions have in common: a type id, a state machine id, a description and
 * a stored form. The type id indexes a table of names, which supplies the description text. It is
 * kept apart from the body of the record: the constructor receives it as an argument, and Save
 * leaves it out. SaveStored writes it in front of that body, preceded by a marker when the object
 * is a plain CScriptAction. The checksum feed takes both ids but no version byte.
 */
#include "ScriptAction.h"

#include <iterator>
#include <typeinfo>

#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "ScriptFactory.h"

namespace {

// By type id; ids 39 and 40 are the two forms of one sound action.
const char* const kScriptActionTypeNames[] = {
    "ValueModify",                                // 0
    "CounterModify",                              // 1
    "CommandGoto",                                // 2
    "TimeStampSet",                               // 3
    "TimeStampReset",                             // 4
    "Spawn",                                      // 5
    "HealthManaModify",                           // 6
    "ValueRandom",                                // 7
    "SetStillCamera",                             // 8
    "StopStillCamera",                            // 9
    "CutSceneBegin",                              // 10
    "CutSceneEnd",                                // 11
    "CutSceneSay",                                // 12
    "CutSceneOutCry",                             // 13
    "FigureLookAt",                               // 14
    "SetQuestState",                              // 15
    "PlayOneTimeAnim",                            // 16
    "GiveAvatarXP",                               // 17
    "ActivateClan",                               // 18
    "TransferPlayerKit",                          // 19
    "HoldPosition",                               // 20
    "FigureVanish",                               // 21
    "FigureKill",                                 // 22
    "",                                           // 23
    "",                                           // 24
    "ChangeObject",                               // 25
    "FigureStopJob",                              // 26
    "FigureChangePlayer",                         // 27
    "PlaceObject",                                // 28
    "PlayerAddMoney",                             // 29
    "PlayerSubMoney",                             // 30
    "",                                           // 31
    "PlayerTransferGood",                         // 32
    "FigureTeleport",                             // 33
    "PlayerGiveItem",                             // 34
    "PlayerTakeItem",                             // 35
    "StringVariableSet",                          // 36
    "StartEffect",                                // 37
    "StopEffect",                                 // 38
    "StartSound",                                 // 39
    "StartSound",                                 // 40
    "StopSound",                                  // 41
    "StartVisualTimer",                           // 42
    "StopVisualTimer",                            // 43
    "SetDialog",                                  // 44
    "Say",                                        // 45
    "Choice",                                     // 46
    "DialogRequestEnd",                           // 47
    "DialogRequestBegin",                         // 48
    "ShowChoices",                                // 49
    "",                                           // 50
    "DialogEnable",                               // 51
    "DialogEnd",                                  // 52
    "FigureChangeTeam",                           // 53
    "SpawnNPC",                                   // 54
    "SpawnRTS",                                   // 55
    "RespawnNPC",                                 // 56
    "PlayerChangeTeam",                           // 57
    "LeverEnable",                                // 58
    "LeverSwitchState",                           // 59
    "FigureCastSpell",                            // 60
    "AddCameraTake",                              // 61
    "PlayerAddBuilding",                          // 62
    "PlayerAddBuildingUpgrade",                   // 63
    "AiClearEnemyList",                           // 64
    "AiRemoveEnemy",                              // 65
    "AiAddEnemy",                                 // 66
    "AiClanParameterGeneric",                     // 67
    "AiClanParameterAttackFrequency",             // 68
    "AiClanParameterTroupsize",                   // 69
    "AiClanParameterMilitaryOffensive",           // 70
    "AiClanParameterConstructionOffensive",       // 71
    "AiClanParameterLevel",                       // 72
    "WeatherSet",                                 // 73
    "PlayerGameOver",                             // 74
    "KillBuilding",                               // 75
    "PlayerHeroAdd",                              // 76
    "CameraTrackBegin",                           // 77
    "CameraTrackEnd",                             // 78
    "SetCurrentTake",                             // 79
    "Attack",                                     // 80
    "FigureJobTalk",                              // 81
    "SpawnHero",                                  // 82
    "EntityAbilityAdd",                           // 83
    "EntityAbilityRemove",                        // 84
    "PortalEnable",                               // 85
    "PortalDisable",                              // 86
    "Teleport2StoredPosition",                    // 87
    "SpawnAvatar",                                // 88
    "KillAllRTSUnits",                            // 89
    "FigureChangeUnit",                           // 90
    "PlayerHeroRemove",                           // 91
    "",                                           // 92
    "TutorialRevealUnexplored",                   // 93
    "TutorialText",                               // 94
    "FigureFollow",                               // 95
    "",                                           // 96
    "",                                           // 97
    "",                                           // 98
    "TutorialSay",                                // 99
    "TutorialSetSolved",                          // 100
    "FigureFreeze",                               // 101
    "FOWDiscover",                                // 102
    "AddTravelStone",                             // 103
    "PlatformTravelEnable",                       // 104
    "MinimapAlert",                               // 105
    "SetCamera",                                  // 106
    "FigureHideWeapons",                          // 107
    "ItemDeleteButtonEnable",                     // 108
    "PlayerKillCountInc",                         // 109
    "FigureRenderOnly",                           // 110
    "FigureRenderOnlyUnhide",                     // 111
    "ThirdPersonFigureLookAtDirection",           // 112
    "SetTutorialState",                           // 113
    "ResetTutorialState",                         // 114
    "",                                           // 115
    "TutorialSetUIMarker",                        // 116
    "TutorialResetUIMarker",                      // 117
    "SwitchMap",                                  // 118
    "TeamSetCommonSight",                         // 119
    "AddLoot",                                    // 120
    "RemoveLoot",                                 // 121
    "FigureSetUnswappable",                       // 122
    "PlayerGiveItemGeneric",                      // 123
    "FOWCover",                                   // 124
    "AtmoZoneChangeTypenFOWCover",                // 125: two names run together, as descriptions have it
    "EntityLootAdd",                              // 126
    "PlayerVanishRTSUnitsAndBuildingChangeTeam",  // 127
    "FigureWeaponsHide",                          // 128
    "PlayerSwitchPlatform",                       // 129
    "ClearAllHate",                               // 130
    "",                                           // 131
    "EndGame",                                    // 132
    "BuildingChangeTeam",                         // 133
    "FigureSetCorpseRot",                         // 134
    "MessageBox",                                 // 135
    "PlayerGiveVariableItemGeneric",              // 136
    "PlayerKitCreate",                            // 137
    "SpawnRTSToPlayer",                           // 138
    "EntityLootRemove",                           // 139
    "FigureRoamingEnable",                        // 140
    "",                                           // 141
    "PlayBinkVideo",                              // 142
    "",                                           // 143
    "",                                           // 144
    "",                                           // 145
    "VisualDisplayText",                          // 146
    "SetDominationPointControl",                  // 147
    "SetDominationTeamPoints",                    // 148
    "",                                           // 149
    "FigureLootableDirectly",                     // 150
    "AddSpellAvatar",                             // 151
    "CopyEquipment",                              // 152
};
// The position in the table is the type id, so ids without a name hold their place with an empty
// string; dropping one would shift every later name down by one. This check ties the table's
// length to the constant that bounds the lookup in ScriptActionTypeName. It catches an entry added
// or lost, but not two entries swapped, so a new name has to go exactly at its id, and the
// constant must grow when the table does.
static_assert(std::size(kScriptActionTypeNames) == kScriptActionNamedTypes);

}  // namespace

// Returns an empty string, not null, for an id past the table as well as for one the table leaves
// unnamed, so a caller can print the result without a test but cannot tell these two cases apart.
// The last entry is 152, "CopyEquipment"; 153 already gives the empty string. The id is unsigned,
// so a single comparison covers both ends of the range. The strings are literals and must not be
// freed.
const char* ScriptActionTypeName(std::uint32_t typeId) {
    return typeId < kScriptActionNamedTypes ? kScriptActionTypeNames[typeId] : "";
}

// The stream must stand just behind the type id, at the version byte that Save writes first. The
// id itself is not read here: SaveStored puts it ahead of the body, so it has to be taken from the
// stream beforehand and handed in as typeId.
CScriptAction::CScriptAction(std::uint32_t typeId, CBaseStreamInput& in) : m_TypeId(typeId) {
    // Read to step over the byte that Save puts in front of m_StateMachineId. Without it the state
    // machine id would start one byte too early and all that follows in the stream would be out of
    // step. The value is not used afterwards.
    std::uint8_t version = 0;
    in >> version >> m_StateMachineId;
}

CScriptAction::~CScriptAction() = default;

// Writes the bare type name, with no line break and no parameters. For an id without a name the
// text is empty, so nothing in the output shows which type it was.
void CScriptAction::WriteDescription(CBaseStreamTextOutput& out) const {
    out << ScriptActionTypeName(m_TypeId);
}

// Feeds the type id, which Save leaves to SaveStored, and omits the version byte, which Save
// writes. Two actions of different types in the same state machine therefore give different feeds,
// although the bodies that this class saves for them are identical.
void CScriptAction::Crc(CBaseStreamOutput& out) const {
    out << m_TypeId << m_StateMachineId;
}

// Writes exactly what the stream constructor reads: the version byte 0, then the state machine id.
// A field added here must be read there at the same place. The links argument is accepted but not
// needed for these two values, hence the commented-out name.
void CScriptAction::Save(CBaseStreamOutput& out, CGdListenerLoadSaveSave* /*links*/) const {
    out << std::uint8_t(0) << m_StateMachineId;
}

// The comparison asks for the exact class, so an object of a derived class gets no marker even
// though it is also a CScriptAction. A plain action of type 23 is stored as marker, 23, version 0,
// state machine id; an object of a derived class starts directly with its type id. The marker
// comes first so that a reader meets it where the type id would otherwise stand, before it has to
// decide what to build.
void CScriptAction::SaveStored(CBaseStreamOutput& out, CGdListenerLoadSaveSave* links) const {
    // Under its own id a bare action would read back as the class that owns the id.
    if (typeid(*this) == typeid(CScriptAction)) out << kScriptStoredBare;
    // Has to precede the body, since Save does not include the id and the constructor expects to
    // be given it before it reads on.
    out << m_TypeId;
    // The links are passed through untouched; this method makes no use of them itself.
    Save(out, links);
}
