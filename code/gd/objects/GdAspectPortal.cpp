/*
 * Carries the state of the two aspects that send a player to another place: a portal with a nested
 * disable counter, and a travel stone with a claimed flag. The portal changes only when told to.
 * An unclaimed stone keeps a step event at the trigger manager, which calls Trigger; Trigger looks
 * for a human player's avatar nearby and hands the player to Claim, which sets the flag, records
 * the stone with the player and ends the events. Records and checksums start with the base
 * aspect's part, and each Save must write its fields in the order the stream constructor reads
 * them.
 */
#include "GdAspectPortal.h"

#include <cmath>
#include <stdexcept>

#include "BaseChecksum32.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdEntityIterator.h"
#include "GdEntityQuery.h"
#include "GdIdAdministration.h"
#include "GdObject.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "GdTriggerManager.h"
#include "GdWorld.h"

// --- portal ---

CGdAspectPortal::CGdAspectPortal(CGdEntity& owner) : CGdAspect(owner, TYPE_PORTAL) {}

CGdAspectPortal::CGdAspectPortal(CGdEntity& owner, CBaseStreamInput& in, int mode, CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_PORTAL, in, mode, links) {
    uint8_t version = 0;
    in >> version;
    if (version == kVersion) {
        in >> m_DisableCounter;
    } else if (version == 1) {
        // Older records keep an enabled flag instead of the counter.
        uint32_t enabled = 0;
        in >> enabled;
        // The flag turns into a count: 0 becomes one outstanding Disable, so a single Enable opens
        // the portal again.
        m_DisableCounter = enabled == 0 ? 1 : 0;
    } else {
        throw std::runtime_error(mode == 1 ? "CGdAspectPortal: map-file wrong version!"
                                           : "CGdAspectPortal: save-file wrong version!");
    }
    in >> m_TargetMap >> m_TargetPoint >> m_UIString;
}

void CGdAspectPortal::Disable() {
    // Only the step from 0 to 1 is announced. Two Disable calls notify once, and the first Enable
    // after them (2 to 1) notifies nobody.
    if (m_DisableCounter == 0) {
        if (auto* object = dynamic_cast<CGdObject*>(GetOwner())) {
            object->NotifyObject(&CGdObjectListener::OnPortalDisabled);
        }
    }
    // Raised after the notification, so a listener that asks IsEnabled inside OnPortalDisabled
    // still gets true.
    ++m_DisableCounter;
}

void CGdAspectPortal::Enable() {
    // Lowered before the test, so listeners of OnPortalEnabled already find the portal usable.
    --m_DisableCounter;
    if (m_DisableCounter == 0) {
        if (auto* object = dynamic_cast<CGdObject*>(GetOwner())) {
            object->NotifyObject(&CGdObjectListener::OnPortalEnabled);
        }
    }
}

void CGdAspectPortal::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    out << kVersion << m_DisableCounter << m_TargetMap << m_TargetPoint << m_UIString;
}

void CGdAspectPortal::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_DisableCounter << m_TargetMap << m_TargetPoint << m_UIString;
}

void CGdAspectPortal::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# AspectPortal #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdAspect::DebugDump(out);
    out << "DisableCounter: " << m_DisableCounter << "\n";
    out << "TargetMap: " << m_TargetMap << "\n";
    out << "TargetPoint: " << m_TargetPoint << "\n";
    out << "UIString: " << m_UIString << "\n";
    out << "# \\AspectPortal #\n";
}

// --- travel stone ---

CGdAspectTravelStone::CGdAspectTravelStone(CGdEntity& owner) : CGdAspect(owner, TYPE_TRAVEL_STONE) {
    CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kScanKey);
}

CGdAspectTravelStone::CGdAspectTravelStone(CGdEntity& owner, CBaseStreamInput& in, int mode,
                                           CGdListenerLoadSaveLoad* links)
    : CGdAspect(owner, TYPE_TRAVEL_STONE, in, mode, links, true) {
    uint8_t version = 0;
    in >> version;
    if (version != kVersion) {
        throw std::runtime_error(mode == 1 ? "CGdAspectTravelStone: map-file wrong version!"
                                           : "CGdAspectTravelStone: save-file wrong version!");
    }
    if (mode != 1) {
        uint32_t claimed = 0;
        in >> claimed;
        m_Claimed = int32_t(claimed);
    }
    in >> m_TargetMap >> m_UITag >> m_UITagHeader;
    // Registered only after every read succeeded: if the constructor throws, this class's
    // destructor, which removes the event, does not run.
    if (mode == 1) CGdTriggerManager::GetInstance().TriggerAddEveryStep(this, kScanKey);
}

CGdAspectTravelStone::~CGdAspectTravelStone() {
    CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kScanKey);
}

int CGdAspectTravelStone::Trigger(uint32_t /*key*/) {
    const auto* owner = dynamic_cast<const CGdEntityPositioned*>(GetOwner());
    if (!owner) return 1;
    const CMatVector3& stone = owner->GetWorldPosition();
    const CGdIdAdministration& administration = CGdIdAdministration::GetInstance();
    // Not reset per player: once a player is blocked, no later player of this step claims.
    bool blocked = false;
    CGdEntityIterator players(CGdEntity::CATEGORY_PLAYER);
    while (CGdEntity* entity = players.Next()) {
        auto* player = dynamic_cast<CGdPlayerBase*>(entity);
        if (!player || player->IsComputerPlayer()) continue;
        const uint32_t avatarId = player->GetAvatar().Figure;
        if (avatarId == 0) continue;
        const auto* avatar = dynamic_cast<const CGdEntityPositioned*>(administration.GetEntity(avatarId));
        if (!avatar) continue;
        const double dx = double(avatar->GetWorldPosition().x) - stone.x;
        const double dz = double(avatar->GetWorldPosition().z) - stone.z;
        // Height is ignored and exactly 14.0 still counts: offsets 3 and 4 give 5 and pass, 10 and
        // 10 give about 14.14 and do not. The negated test also skips a NaN distance.
        if (!(std::sqrt(dx * dx + dz * dz) <= kClaimDistance)) continue;
        // Centred on the stone, not on the avatar; the shifted bit limits the query to figures.
        CGdEntityQuery query(stone, kFightRadius, uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
        while (CGdEntityPositioned* figure = query.Next()) {
            // Only living figures of this same player count, so a fight between others does not
            // hold up the claim.
            if (figure->IsAlive() && figure->GetOwnerID() == player->GetID() && figure->IsCombatStateSet()) {
                blocked = true;
            }
        }
        // The loop goes on after a claim, so two players at the stone in the same step can both
        // receive it.
        if (!blocked) {
            Claim(player);
            CGdTriggerManager::GetInstance().TriggerRemoveEveryStep(this, kScanKey);
        }
    }
    return 1;
}

void CGdAspectTravelStone::Claim(CGdPlayerBase* player) {
    // Set before anyone is told, so IsClaimed is true inside the listener call. Without a player
    // the stone is just marked and its events end.
    m_Claimed = 1;
    if (player) {
        if (IGdRPGData* rpg = player->GetRPGData()) {
            const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
            rpg->AddTravelStone(world ? world->GetMapFile() : std::string(), m_TargetMap, m_UITag, m_UITagHeader,
                                CGdTriggerManager::GetInstance().GetStep());
        }
        // Only a CGdPlayer has these listeners; another kind of player gets the stone without the
        // event.
        if (auto* human = dynamic_cast<CGdPlayer*>(player)) {
            CGdEntity* owner = GetOwner();
            human->GetPlayerListeners().Notify(
                [human, owner](CGdPlayerListener& listener) { listener.OnTravelStoneClaimed(human, owner); });
        }
    }
    CGdTriggerManager::GetInstance().TriggerRemoveAll(this);
}

void CGdAspectTravelStone::SetTargetMap(const std::string& name) {
    // Built in a copy, so the search still sees the old name. A stone named "Port" that is set to
    // "Port" again finds itself and becomes "PortZ".
    std::string unique = name;
    while (CGdObject::FindTravelStoneByMap(unique)) unique += "Z";
    m_TargetMap = unique;
}

void CGdAspectTravelStone::Save(CBaseStreamOutput& out, int mode, CGdListenerLoadSaveSave* links) const {
    CGdAspect::Save(out, mode, links);
    out << kVersion;
    if (mode != 1) out << uint32_t(m_Claimed);
    // The tag goes before its header, as in the constructor, although the class declares them the
    // other way round.
    out << m_TargetMap << m_UITag << m_UITagHeader;
}

void CGdAspectTravelStone::Crc(CBaseStreamOutput& checksum) const {
    CGdAspect::Crc(checksum);
    checksum << m_Claimed << m_TargetMap << m_UITag << m_UITagHeader;
}

void CGdAspectTravelStone::DebugDump(CBaseStreamTextOutput& out) const {
    CBaseChecksum32 crc;
    Crc(crc);
    out << "# AspectTravelStone #\n";
    out << "Crc: " << crc.GetRegister() << "\n";
    CGdAspect::DebugDump(out);
    out << "Claimed: " << m_Claimed << "\n";
    out << "TargetMap: " << m_TargetMap << "\n";
    out << "UITag: " << m_UITag << "\n";
    out << "UITagHeader: " << m_UITagHeader << "\n";
    out << "# \\AspectTravelStone #\n";
}
