/*
 * Decodes one game command at a time from a byte stream and carries it out. DispatchCommand picks
 * a case by command id, and each case reads its whole parameter block before it looks anything up,
 * so an unknown player or building cannot leave the stream in mid-command. The work then goes to
 * the job services, CGdCommands, the player's RPG data, a building aspect or the receiver's own
 * methods. Group commands draw their members from m_Groups, which commands 4002 to 4004 edit, so a
 * group has to be filled before an order can reach its figures. A command with a case returns 0
 * even when its lookups fail.
 */
#include "LogCmdReceiver.h"

#include <bit>

#include "BaseStream.h"
#include "DbgLogger.h"
#include "GdAspect.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdAspectDialog.h"
#include "GdAspectMerchant.h"
#include "GdAspectUnitProductionRTS.h"
#include "GdAspectUnitUpgrade.h"
#include "GdCommands.h"
#include "GdEntity.h"
#include "GdFigure.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdJobServices.h"
#include "GdMain.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "GdRandomGenerator.h"
#include "GdTarget.h"
#include "GdTriggerManager.h"
#include "MatVector2.h"
#include "ResItemMisc.h"
#include "ResItemSlot.h"
#include "ResMain.h"
#include "ResUnitID.h"

namespace {
// The parameters of one command, read in stream order with their exact widths.
class CCmdReader {
public:
    // Keeps a reference, so the stream must outlive the reader. Each read moves the stream on,
    // which makes the order of the calls the wire format. Callers put each value in its own local
    // rather than making two reads in one argument list, because C++ leaves the order of argument
    // evaluation open.
    explicit CCmdReader(CBaseStreamInput& in) : m_In(in) {}
    uint32_t U32() {
        // Starts at zero so that the result is defined even if the extraction stores nothing; U16
        // and U8 do the same.
        uint32_t v = 0;
        m_In >> v;
        return v;
    }
    uint16_t U16() {
        uint16_t v = 0;
        m_In >> v;
        return v;
    }
    uint8_t U8() {
        uint8_t v = 0;
        m_In >> v;
        return v;
    }
    // Takes two components, x first. The vector's y holds the ground z. One position counts as 8
    // bytes in the size check of command 4005.
    CMatVector2 Position() {
        CMatVector2 p;
        m_In >> p.x >> p.y;
        return p;
    }
    // CGdTarget::Load decides how many bytes a target takes, so a change there shifts every
    // parameter read after the target in 4007 and 4013.
    CGdTarget Target() {
        CGdTarget target;
        target.Load(m_In);
        return target;
    }
    // The constructor of CResUnitID reads its own bytes from the stream, so the width of a unit id
    // is set there and not here.
    CResUnitID UnitId() { return CResUnitID(m_In); }
    std::string String() {
        std::string s;
        m_In >> s;
        return s;
    }
    // u16 count, then count × u32 ids.
    std::vector<uint32_t> IdList() {
        // The 16-bit count caps a list at 65535 ids. The byte requirement comes before the
        // allocation: a count of 3 asks for 12 bytes. A count of 0 gives an empty list and reads
        // nothing further.
        const uint16_t count = U16();
        BaseRequireBytes(m_In, count, 4);
        std::vector<uint32_t> ids(count);
        for (uint32_t& id : ids) id = U32();
        return ids;
    }

private:
    CBaseStreamInput& m_In;
};

// The cast is unchecked, so T must be the class that belongs to the given aspect type. A null
// entity gives null, and a null from GetAspect stays null through the cast, so callers need only
// one test.
template <class T>
T* AspectOf(CGdEntity* entity, int32_t type) {
    return entity ? static_cast<T*>(entity->GetAspect(type)) : nullptr;
}

// Script variable that the portal and travel commands, 4044 and 4045, set to 1.
const char* const kMapChangedVariable = "av_P501_MapChanged";
}  // namespace

// The trigger manager serves as the clock. Without one the step is 0, so a log line can still be
// written.
uint32_t CLogCmdReceiver::CurrentStep() {
    CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    return clock ? clock->GetStep() : 0;
}

// The body looks nothing up. The id administration and the trigger manager are fetched anew at
// each use, so they need not exist yet when the receiver is built.
CLogCmdReceiver::CLogCmdReceiver(CGdMain* gameData) : m_GameData(gameData) {}

CLogCmdReceiver::~CLogCmdReceiver() = default;

// Null covers a missing id administration as well as a null from GetEntity, so callers have to
// test the result before using it.
CGdEntity* CLogCmdReceiver::FindEntity(uint32_t id) {
    CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer();
    return administration ? administration->GetEntity(id) : nullptr;
}

// Accepts the ids of players and clans. The id of any other entity, such as a figure or a
// building, gives null just as an unknown id does.
CGdPlayerBase* CLogCmdReceiver::FindPlayer(uint32_t id) {
    CGdEntity* entity = FindEntity(id);
    if (!entity) return nullptr;
    // static_cast does no check at run time, so this category test is what makes the cast below
    // valid. A further category may be let through only if its class derives from CGdPlayerBase.
    const uint32_t category = entity->GetCategory();
    if (category != CGdEntity::CATEGORY_PLAYER && category != CGdEntity::CATEGORY_CLAN) return nullptr;
    return static_cast<CGdPlayerBase*>(entity);
}

// Folds two lookups into one pointer: null if the id is no player or clan, otherwise whatever
// GetRPGData returns. The commands that use it test the pointer and drop the order on null.
IGdRPGData* CLogCmdReceiver::RPGDataOf(uint32_t playerId) {
    CGdPlayerBase* player = FindPlayer(playerId);
    return player ? player->GetRPGData() : nullptr;
}

// Groups are keyed by the global player number, not by the player's entity id. Commands that carry
// an entity id come through here for the translation, while those that carry an owner number (4002
// to 4004, 4010, 4012, 4013) ask m_Groups directly. Mixing the two numbers would pick another
// player's group or none. The result is a reference, to be used before the groups are edited
// again.
const CLogCmdReceiver::IdList& CLogCmdReceiver::PlayerGroup(const CGdPlayerBase& player, uint16_t group) const {
    return m_Groups.GetGroup(player.GetGlobalPlayer(), group);
}

// Expects the id to be off the stream already and the stream to stand at the first parameter.
// Words a command has no use for are still read, since the next command starts right behind them.
uint32_t CLogCmdReceiver::DispatchCommand(uint32_t id, CBaseStreamInput& stream) {
    // Set before anything is decoded or run, so that no command calculates under a floating-point
    // state left behind by other code.
    CGdMain::SetFloatingPointState();
    CCmdReader in(stream);
    IGdJobs& jobs = IGdJobs::Get();
    switch (id) {
        // The pattern of most group orders: the player's entity id is resolved to find the group,
        // but the job still receives the entity id itself. If the player is not found, the order
        // is dropped without a message.
        case 4001: {  // DoCmdGroupCollectResource
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint32_t resource = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupCollectResource(player, PlayerGroup(*p, group), resource);
            return 0;
        }
        // The owner is the global player number, used as the group key as it stands. This case
        // does not look up the listed ids; they go to the group store as read.
        case 4002: {  // DoCmdGroupAddEntities
            const uint32_t owner = in.U32();
            const uint16_t group = in.U16();
            m_Groups.AddEntities(owner, group, in.IdList());
            return 0;
        }
        // Same layout as 4002: owner, group, then the counted id list.
        case 4003: {  // DoCmdGroupRemoveEntities
            const uint32_t owner = in.U32();
            const uint16_t group = in.U16();
            m_Groups.RemoveEntities(owner, group, in.IdList());
            return 0;
        }
        case 4004: {  // DoCmdGroupDelete
            const uint32_t owner = in.U32();
            const uint16_t group = in.U16();
            m_Groups.DeleteGroup(owner, group);
            return 0;
        }
        case 4005: {  // DoCmdGroupGoto
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint16_t count = in.U16();
            // Each point takes 8 bytes, so a count of 3 asks for 24 before the vector is
            // allocated. The mode and the two words after it follow the last point directly, so
            // their place in the stream depends on the count.
            BaseRequireBytes(stream, count, 8);
            std::vector<CMatVector2> points(count);
            for (CMatVector2& point : points) point = in.Position();
            const uint8_t mode = in.U8();
            const uint32_t a = in.U32();
            const uint32_t b = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupGoto(player, PlayerGroup(*p, group), points, mode, a, b);
            return 0;
        }
        case 4006: {  // DoCmdDestroyBuilding
            // The leading word is only stepped over; without this read it would be taken for the
            // building id.
            in.U32();
            const uint32_t building = in.U32();
            CGdEntity* entity = FindEntity(building);
            // An order for a building that is already gone or dead ends here and does not reach
            // the job.
            if (entity && entity->IsAlive()) jobs.DoCmdDestroyBuilding(building);
            return 0;
        }
        case 4007: {  // DoCmdCastSpell
            const uint32_t caster = in.U32();
            const uint32_t spell = in.U32();
            const CGdTarget target = in.Target();
            const uint32_t extra = in.U32();
            jobs.DoCmdCastSpell(caster, spell, target, extra);
            return 0;
        }
        case 4008: {  // DoCmdSpawnHero
            in.U32();
            const uint32_t building = in.U32();
            const uint16_t hero = in.U16();
            jobs.DoCmdSpawnHero(building, hero);
            return 0;
        }
        // The order goes straight to the building's production aspect and not through the jobs. An
        // entity that yields no such aspect ignores it.
        case 4009: {  // DoCmdProduceUnit
            const uint32_t building = in.U32();
            const CResUnitID unit = in.UnitId();
            const uint8_t count = in.U8();
            auto* production = AspectOf<CGdAspectUnitProductionRTS>(FindEntity(building), CGdAspect::TYPE_UNIT_PRODUCTION_RTS);
            if (production) production->ProduceUnit(unit, count);
            return 0;
        }
        case 4010: {  // DoCmdGroupBuildHouse
            const uint32_t owner = in.U32();
            const uint16_t group = in.U16();
            // The 12-byte placement is the ground point (x, z like every position of the stream) and the
            // rotation's bits, as 4046's last word carries a heading; the word after it has no reader: the build
            // order takes a position, a rotation and a type and nothing else.
            const CMatVector2 position = in.Position();
            // Reinterprets the bits and does not convert the number: the word 0x3F800000 becomes
            // 1.0, where a plain conversion would give 1065353216.
            const float rotation = std::bit_cast<float>(in.U32());
            in.U32();
            const uint16_t buildingType = in.U16();
            // The reverse of PlayerGroup: the stream carries the global number, which finds the
            // group directly, while the job wants the entity id and so needs the player object.
            CGdPlayerBase* player = CGdPlayerBase::FindPlayerByGlobalPlayer(owner);
            if (player) jobs.DoCmdBuildHouse(player->GetID(), m_Groups.GetGroup(owner, group), position, rotation, buildingType);
            return 0;
        }
        case 4011: {  // DoCmdIdle
            const uint32_t player = in.U32();
            const uint32_t figure = in.U32();
            jobs.DoCmdIdle(player, figure);
            return 0;
        }
        case 4012: {  // DoCmdGroupStartWorkAtBuilding
            const uint32_t owner = in.U32();
            const uint16_t group = in.U16();
            const uint32_t building = in.U32();
            // One reference serves both the check and the order, so the members that were checked
            // are the ones sent to work.
            const IdList& members = m_Groups.GetGroup(owner, group);
            if (jobs.CheckCmdGroupStartWorkAtBuilding(members, building)) {
                jobs.DoCmdGroupStartWorkAtBuilding(members, building);
            } else {
                // A failed check is only logged. The command still counts as handled, with all its
                // bytes read and 0 returned.
                CDbgLogger::GetInstance().LogFormat(
                    CDbgLogger::LEVEL_INFO, "GD",
                    "[%i] CLogCmdReceiver::DoCmdGroupStartWorkAtBuilding: check failed (GdPlayer %u/Group %u/ "
                    "Building %u)",
                    int(CurrentStep()), owner, unsigned(group), building);
            }
            return 0;
        }
        case 4013: {  // DoCmdGroupAttack
            const uint32_t owner = in.U32();
            const uint16_t group = in.U16();
            const CGdTarget target = in.Target();
            const uint8_t flag = in.U8();
            // No player is looked up here, so the attack is passed on even if the owner has no
            // player entity; the job gets just the members, the target and the flag.
            jobs.DoCmdGroupAttack(m_Groups.GetGroup(owner, group), target, flag);
            return 0;
        }
        case 4014: {  // DoCmdGroupFollow
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint32_t leader = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupFollow(player, PlayerGroup(*p, group), leader);
            return 0;
        }
        case 4015: {  // DoCmdCancelProduction
            in.U32();
            const uint32_t building = in.U32();
            const uint8_t slot = in.U8();
            // The leading word of the command is read past, and a constant 0 goes in as the first
            // argument.
            CGdCommands::DoCmdUnitProductionCancel(0, building, slot);
            return 0;
        }
        case 4016: {  // DoCmdSetRallyPoint
            const uint32_t player = in.U32();
            const uint32_t building = in.U32();
            const CMatVector2 position = in.Position();
            const uint32_t all = in.U32();
            // The lookup serves only as a gate: the player must exist, but the job is handed the
            // id and not the object.
            if (FindPlayer(player)) jobs.DoCmdSetRallyPoint(player, building, position, all);
            return 0;
        }
        case 4017: {  // DoCmdTalk
            const uint32_t player = in.U32();
            const uint32_t partner = in.U32();
            jobs.DoCmdTalk(player, partner);
            return 0;
        }
        case 4018: {  // DoCmdActivateCheat
            const uint32_t player = in.U32();
            const uint8_t cheat = in.U8();
            const uint8_t flag = in.U8();
            const CMatVector2 position = in.Position();
            const uint32_t amount = in.U32();
            // The last word is stepped over, as ActivateCheat takes no value for it.
            in.U32();
            ActivateCheat(player, cheat, flag, position.x, position.y, amount);
            return 0;
        }
        case 4019: {  // DoCmdGroupKill
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            // The kill command is carried out as a dismissal of the whole group; 4068 does the
            // same for a single figure.
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupDismiss(player, PlayerGroup(*p, group));
            return 0;
        }
        case 4021: {  // DoCmdGroupIdle
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupIdle(player, PlayerGroup(*p, group));
            return 0;
        }
        case 4022: {  // DoCmdGroupStop
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            // Stopping a group means the hold-position job. Going idle is a separate order, 4021.
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupHoldPosition(player, PlayerGroup(*p, group));
            return 0;
        }
        case 4023: {  // DoCmdBuildingUpgrade
            const uint32_t building = in.U32();
            const uint16_t upgrade = in.U16();
            jobs.DoCmdBuildingUpgrade(building, upgrade);
            return 0;
        }
        case 4024: {  // DoCmdCancelBuildingUpgrade
            CGdCommands::DoCmdBuildingUpgradeCancel(in.U32());
            return 0;
        }
        case 4025: {  // DoCmdMouseExchange
            const uint32_t player = in.U32();
            const uint8_t container = in.U8();
            const uint16_t slot = in.U16();
            const uint16_t amount = in.U16();
            const uint32_t amountFlag = in.U32();
            // The amount and its flag are passed on as two values; this case does not interpret
            // either.
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->MouseExchange(container, slot, amount, amountFlag);
            return 0;
        }
        case 4026: {  // DoCmdDesyncDump
            in.U32();
            DesyncDump(in.U16());
            return 0;
        }
        case 4027: {  // DoCmdLearnSkill
            const uint32_t player = in.U32();
            const uint8_t character = in.U8();
            const uint32_t skill = in.U32();
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->LearnSkill(character, skill);
            return 0;
        }
        case 4028: {  // DoCmdGroupLoot
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint32_t loot = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) {
                const uint32_t owner = p->GetGlobalPlayer();
                // Unlike the other group orders, this one asks first whether the group exists and
                // goes on with an empty list if it does not, so the loot job runs for a known
                // player in either case. The members are a copy here, because one arm of the
                // conditional is a temporary list.
                const IdList members = m_Groups.HasGroup(owner, group) ? m_Groups.GetGroup(owner, group) : IdList();
                jobs.DoCmdGroupLoot(player, members, loot);
            }
            return 0;
        }
        case 4029: {  // DoCmdLootCancel
            const uint32_t player = in.U32();
            const uint32_t loot = in.U32();
            jobs.DoCmdLootCancel(player, loot);
            return 0;
        }
        case 4030: {  // DoCmdTakeLootItem
            const uint32_t player = in.U32();
            const uint32_t loot = in.U32();
            const uint16_t slot = in.U16();
            const uint32_t all = in.U32();
            jobs.DoCmdTakeLootItem(player, loot, slot, all);
            return 0;
        }
        // Both ids carry a single player id and have the same effect.
        case 4031:    // DoCmdReturnMouseItem
        case 4047: {  // DoCmdReturnMouseItem2
            if (IGdRPGData* rpg = RPGDataOf(in.U32())) rpg->ReturnMouseItem();
            return 0;
        }
        case 4032: {  // DoCmdRemoveSpellFromMemory
            const uint32_t player = in.U32();
            const uint8_t memory = in.U8();
            const uint16_t slot = in.U16();
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->RemoveSpellFromMemory(memory, slot);
            return 0;
        }
        case 4033: {  // DoCmdSpawnAvatar
            in.U32();
            jobs.DoCmdSpawnAvatar(in.U32());
            return 0;
        }
        case 4034: {  // DoCmdDialogEnd: the dialog the avatar is in ends
            jobs.DoCmdDialogEnd(in.U32());
            return 0;
        }
        case 4035: {  // DoCmdPlayerMessage
            const uint32_t player = in.U32();
            const std::string text = in.String();
            const uint32_t value = in.U32();
            CGdPlayerBase* p = FindPlayer(player);
            // FindPlayer also lets clans through, and a clan is no CGdPlayer. This narrower test
            // has to come before the cast; for a clan the text and the value are read and then
            // dropped.
            if (p && p->GetCategory() == CGdEntity::CATEGORY_PLAYER) {
                auto* human = static_cast<CGdPlayer*>(p);
                human->GetPlayerListeners().Notify(
                    [&](CGdPlayerListener& listener) { listener.OnDialogSelected(human, text, value); });
            }
            return 0;
        }
        case 4036: {  // DoCmdGroupSwitchLever
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint32_t lever = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupSwitchLever(player, PlayerGroup(*p, group), lever);
            return 0;
        }
        case 4037:    // DoCmdCastSpell38
        case 4041: {  // DoCmdCastSpell76
            const uint32_t caster = in.U32();
            const uint32_t target = in.U32();
            // The spell type is not in the stream but follows from the command id: 4037 gives 38
            // and 4041 gives 76. Another id added to this case would also get 76.
            jobs.DoCmdCastSpellType(caster, target, id == 4037 ? 38 : 76);
            return 0;
        }
        case 4038: {  // DoCmdSpawnUnit
            const CResUnitID unit = in.UnitId();
            const CMatVector2 position = in.Position();
            // The two strings vary in length, so the level and the count have no fixed offset and
            // can be reached only by reading both strings first.
            const std::string ownerTag = in.String();
            const std::string teamName = in.String();
            const uint16_t level = in.U16();
            const uint32_t count = in.U32();
            jobs.DoCmdSpawnUnit(unit, position, ownerTag, teamName, level, count);
            return 0;
        }
        case 4039: {  // DoCmdSetPlayerFlag
            const uint32_t player = in.U32();
            const uint32_t flag = in.U32();
            jobs.DoCmdSetPlayerFlag(player, flag);
            return 0;
        }
        case 4040: {  // DoCmdSetHeroAutoSkill
            const uint32_t player = in.U32();
            const uint8_t hero = in.U8();
            const uint32_t flag = in.U32();
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->SetHeroAutoSkill(hero, flag);
            return 0;
        }
        case 4042: {  // DoCmdGroupWalkToPortal
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint32_t portal = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupWalkToPortal(player, PlayerGroup(*p, group), portal);
            return 0;
        }
        // The block starts with the same fields as 4018 and adds two strings. The second byte, the
        // position and the last word are read just to reach the strings.
        case 4043: {  // DoCmdScriptCheat
            const uint32_t player = in.U32();
            const uint8_t cheat = in.U8();
            in.U8();
            in.Position();
            const uint32_t value = in.U32();
            in.U32();
            const std::string text1 = in.String();
            const std::string text2 = in.String();
            ScriptCheat(player, cheat, value, text1, text2);
            return 0;
        }
        case 4044: {  // DoCmdUsePortal
            const uint32_t player = in.U32();
            const uint32_t portal = in.U32();
            // Set before the job runs, so that scripts touched by the use of the portal already
            // find the variable at 1. It is set without a check that the player or the portal
            // exists.
            IGdScriptMain::Get().ModifyValue("", kMapChangedVariable, 1, kModifySet);
            jobs.DoCmdUsePortal(player, portal);
            return 0;
        }
        case 4045: {  // DoCmdTravel
            const uint32_t player = in.U32();
            const std::string first = in.String();
            const std::string second = in.String();
            // Same order as in 4044: first the variable, then the journey.
            IGdScriptMain::Get().ModifyValue("", kMapChangedVariable, 1, kModifySet);
            jobs.DoCmdTravel(player, first, second);
            return 0;
        }
        case 4046: {  // DoCmdWASDMove
            const uint32_t figure = in.U32();
            const CMatVector2 position = in.Position();
            // The last word carries the heading's bits.
            const float heading = std::bit_cast<float>(in.U32());
            jobs.DoCmdWASDMove(figure, position, heading);
            return 0;
        }
        case 4048: {  // DoCmdWASDMode
            const uint32_t figure = in.U32();
            const uint32_t on = in.U32();
            jobs.DoCmdWASDMode(figure, on);
            return 0;
        }
        case 4049: {  // DoCmdDiscardMouseItem
            CGdCommands::DoCmdDiscardMouseItem(in.U32());
            return 0;
        }
        // Has no parameters, so the stream does not move. Without an id administration nobody is
        // notified.
        case 4050: {  // DoCmdNotifyListeners
            if (CGdIdAdministration* administration = CGdIdAdministration::GetInstancePointer()) {
                administration->NotifyCommandEvent();
            }
            return 0;
        }
        case 4051: {  // DoCmdGroupWalkToMerchant
            const uint32_t player = in.U32();
            const uint16_t group = in.U16();
            const uint32_t merchant = in.U32();
            if (CGdPlayerBase* p = FindPlayer(player)) jobs.DoCmdGroupWalkToMerchant(player, PlayerGroup(*p, group), merchant);
            return 0;
        }
        // Both ids carry one player id and differ only in the call: 4053 makes the player leave,
        // 4052 removes it.
        case 4052:    // DoCmdRemovePlayer
        case 4053: {  // DoCmdDefeatPlayer
            const uint32_t player = in.U32();
            if (id == 4053) {
                CGdCommands::DoCmdPlayerLeave(player);
            } else {
                CGdCommands::DoCmdPlayerRemove(player);
            }
            return 0;
        }
        case 4054: {  // DoCmdMerchantSell
            const uint32_t player = in.U32();
            const uint32_t merchant = in.U32();
            const uint8_t container = in.U8();
            const uint16_t slot = in.U16();
            const uint16_t count = in.U16();
            // Selling is dropped here when the player is unknown. Buying and closing, 4057 and
            // 4058, hand the id to CGdCommands without that test.
            if (FindPlayer(player)) jobs.DoCmdMerchantSell(player, merchant, container, slot, count);
            return 0;
        }
        case 4057: {  // DoCmdMerchantBuy
            const uint32_t player = in.U32();
            const uint32_t merchant = in.U32();
            const uint16_t index = in.U16();
            const uint16_t count = in.U16();
            const uint32_t selector = in.U32();
            CGdCommands::DoCmdMerchantBuy(player, merchant, index, count, selector);
            return 0;
        }
        case 4058: {  // DoCmdMerchantClose
            const uint32_t player = in.U32();
            const uint32_t merchant = in.U32();
            CGdCommands::DoCmdMerchantClose(player, merchant);
            return 0;
        }
        case 4059: {  // DoCmdSetRandomValue
            // The value is a single byte, so just 0 to 255 can be set this way.
            CGdRandomGenerator::GetInstance().SetValue(in.U8());
            return 0;
        }
        case 4060: {  // DoCmdSetCombatMode
            const uint32_t player = in.U32();
            const uint8_t character = in.U8();
            const uint8_t kind = in.U8();
            const uint32_t value = in.U32();
            IGdRPGData* rpg = RPGDataOf(player);
            // Kind 2 sets the defensive mode and kind 1 the offensive one. Any other kind, 0 or 3
            // for instance, is read and changes nothing.
            if (rpg && kind == 2) rpg->SetDefensiveMode(character, value);
            if (rpg && kind == 1) rpg->SetOffensiveMode(character, value);
            return 0;
        }
        case 4061: {  // DoCmdSortInventory
            if (IGdRPGData* rpg = RPGDataOf(in.U32())) rpg->SortInventory();
            return 0;
        }
        case 4062: {  // DoCmdSetPartyFollowMode
            const uint32_t player = in.U32();
            const uint32_t value = in.U32();
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->SetPartyFollowMode(value);
            return 0;
        }
        case 4063: {  // DoCmdSetHeroAutoSpellMemory
            const uint32_t player = in.U32();
            const uint8_t hero = in.U8();
            const uint32_t flag = in.U32();
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->SetHeroAutoSpellMemory(hero, flag);
            return 0;
        }
        case 4064: {  // DoCmdSetRPGDataValue: one byte on the wire, a word for the RPG data
            const uint32_t player = in.U32();
            const uint8_t value = in.U8();
            CGdCommands::DoCmdSetRPGDataValue(player, value);
            return 0;
        }
        // The destination comes first, as character and equipment slot, then the source, as
        // container and slot. Both slots are 16 bits wide, so swapping them would go unnoticed by
        // the compiler.
        case 4065: {  // DoCmdEquipItem
            const uint32_t player = in.U32();
            const uint8_t character = in.U8();
            const uint16_t equipmentSlot = in.U16();
            const uint8_t container = in.U8();
            const uint16_t slot = in.U16();
            if (IGdRPGData* rpg = RPGDataOf(player)) rpg->EquipItem(character, equipmentSlot, container, slot);
            return 0;
        }
        case 4066: {  // DoCmdUnitUpgrade
            const uint32_t building = in.U32();
            const uint32_t upgrade = in.U32();
            jobs.DoCmdUnitUpgrade(building, upgrade);
            return 0;
        }
        case 4067: {  // DoCmdCancelUnitUpgrade
            CGdCommands::DoCmdUnitUpgradeCancel(in.U32());
            return 0;
        }
        case 4068: {  // DoCmdDismiss
            const uint32_t player = in.U32();
            const uint32_t figure = in.U32();
            jobs.DoCmdDismiss(player, figure);
            return 0;
        }
        case 4069: {  // DoCmdPartyFollow
            const uint32_t player = in.U32();
            // This byte has no use here but must be consumed, or the target id would be put
            // together from bytes one place too early.
            in.U8();
            const uint32_t target = in.U32();
            PartyFollow(player, target);
            return 0;
        }
        // Ids inside the range without a case of their own, namely 4020, 4055 and 4056, end up
        // here too. The result is the offset from the first command id in unsigned arithmetic, so
        // an id one below LOG_CMD_FIRST wraps round to 0xFFFFFFFF.
        default:
            // Nothing is read: the pump takes the next four bytes as the next id.
            return id - uint32_t(LOG_CMD_FIRST);
    }
}
