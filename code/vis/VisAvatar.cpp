/*
 * Assembles the visible figure of an avatar or hero from a head record and the worn equipment, and
 * keeps it in step with the owner's RPG data. SVisAvatarParts owns the nodes: body, head and hair
 * share the animation system's first skeleton instance, items and armour hang on points of the
 * body, and a mount with the second instance carries the rider. CVisAvatar reads the equipment
 * into m_Dressed, hands it to the parts and answers change events by redressing, mounting or
 * dismounting. The animation set has to be loaded before parts are linked, because links take bone
 * and offset from it. A node must be unlinked from another before that one is deleted.
 */
#include "VisAvatar.h"

#include <algorithm>

#include "DrwAnimatedMeshFileNode.h"
#include "DrwMeshNode.h"
#include "DrwNodeBoneLink.h"
#include "DrwResource.h"
#include "GdAspect.h"
#include "GdAspectHeroFigure.h"
#include "GdAttachmentTables.h"
#include "GdFigure.h"
#include "GdGameDataServices.h"
#include "GdIdAdministration.h"
#include "GdPlayer.h"
#include "GdPlayerServices.h"
#include "GtAttack.h"
#include "RPGData.h"
#include "ResHead.h"
#include "ResItemEquipment.h"
#include "ResItemGenericBase.h"
#include "ResMain.h"
#include "ResUnitBase.h"
#include "VisManager.h"
#include "VisTime.h"

namespace {

// Not owned. While it is null, GetMountTable falls back to the shared instance.
const CGdAttachmentAnimationSetTable* g_AvatarMountTable = nullptr;

// The armour's parts, in the order they are made.
constexpr std::uint8_t kAvatarArmourKinds[] = {15, 14, 30, 31};
constexpr std::uint8_t kAvatarBodyKind = 5;
constexpr std::uint8_t kAvatarHeadKind = 6;
constexpr std::uint8_t kAvatarHairKind = 12;
// Used twice: as the key of the mount's mesh in the item's model list, and as the point of the
// animation set on which the rider sits.
constexpr std::uint8_t kAvatarMountKind = 55;
// Slots 0 to 8 are read. Of these, 7 decides body and armour, and 1, 5 and 6 map to a side; the
// others change nothing visible.
constexpr std::uint16_t kAvatarEquipmentSlots = 9;
// Set on mounting and cleared on dismounting; the change takes effect on the figure's height
// through RefreshBounds.
constexpr std::uint32_t kAvatarFlying = CGdFigure::FLAG_SECOND_HEIGHT_FIELD;
// Cross-fade time in seconds for when there is no manager to ask.
constexpr float kAvatarDefaultFade = 0.3f;

// Null without a manager. Callers test the result and leave the part out.
CDrwResource* AvatarMesh(const std::string& file) {
    CVisManager* manager = CVisManager::GetInstance();
    return manager ? manager->GetMesh(file) : nullptr;
}

// The head record; none for an id the database lacks (a player without RPG data has head 0).
const CResHead* AvatarHeadRecord(std::uint16_t id) {
    const auto& heads = CResMain::GetInstance().GetHeads();
    const auto it = heads.find(id);
    return it == heads.end() ? nullptr : &it->second;
}

// Null for an empty slot and for item types other than equipment and generic, so callers need no
// type check of their own.
const CResModelList* AvatarItemModels(const CResItemSlot& item) {
    if (item.IsEmpty()) return nullptr;
    const CResMain& db = CResMain::GetInstance();
    if (item.GetType() == CResItemSlot::TYPE_EQUIPMENT)
        return &db.ItemEquipmentGet(item.GetItem()).GetModelList();
    if (item.GetType() == CResItemSlot::TYPE_GENERIC)
        return &db.ItemGenericBaseGet(item.GetGenericItem().GetID()).GetModelList();
    return nullptr;
}

// Whether the item is an equipment record of the type or a generic item of the base kind.
bool AvatarItemIsKind(const CResItemSlot& item, std::uint32_t equipmentType, std::uint32_t genericKind) {
    if (item.IsEmpty()) return false;
    const CResMain& db = CResMain::GetInstance();
    if (item.GetType() == CResItemSlot::TYPE_EQUIPMENT)
        return db.ItemEquipmentGet(item.GetItem()).GetItemType() == equipmentType;
    if (item.GetType() == CResItemSlot::TYPE_GENERIC)
        return db.ItemGenericBaseGet(item.GetGenericItem().GetID()).GetKind() == genericKind;
    return false;
}

// Equipment types and generic base kinds are numbered separately, hence the two values: a shield
// is equipment type 8 or generic kind 9.
bool AvatarIsShield(const CResItemSlot& item) {
    return AvatarItemIsKind(item, 8, 9);
}
// The left-hand item the weapon display treats apart.
bool AvatarIsOffHand(const CResItemSlot& item) {
    return AvatarItemIsKind(item, 7, 2);
}

// Decides whether the hair is taken off under a helmet. An empty slot covers nothing, so a bare
// head keeps its hair.
bool AvatarCoversHead(const CResItemSlot& item) {
    if (item.IsEmpty()) return false;
    const CResMain& db = CResMain::GetInstance();
    if (item.GetType() == CResItemSlot::TYPE_EQUIPMENT)
        return db.ItemEquipmentGet(item.GetItem()).GetWord2() != 0;
    if (item.GetType() == CResItemSlot::TYPE_GENERIC)
        return db.ItemGenericBaseGet(item.GetGenericItem().GetID()).GetWord2() != 0;
    return false;
}

// The side an equipment slot's items hang on; −1 for a slot that shows nothing.
int AvatarSlotSide(std::uint16_t slot) {
    switch (slot) {
        case 1:
            return SVisAvatarParts::SIDE_HELMET;
        case 5:
            return SVisAvatarParts::SIDE_LEFT;
        case 6:
            return SVisAvatarParts::SIDE_RIGHT;
        default:
            return -1;
    }
}

std::unique_ptr<CDrwNodeLink> AvatarDefaultLink(CDrwNode& parent) {
    return std::make_unique<CDrwNodeLinkDefault>(&parent, CMatVector3());
}

// On the kind's point of the set when it names a bone, else on the parent itself.
std::unique_ptr<CDrwNodeLink> AvatarPointLink(CDrwNode& parent, const CSkSkeletonInstance* skeleton,
                                              const CVisAnimationSet* set, int kind) {
    // A null set yields an empty bone name and leaves through the default link, so the set is
    // dereferenced below only when it exists.
    const std::string bone = set ? set->GetPartBone(kind) : std::string();
    if (bone.empty() || !skeleton) return AvatarDefaultLink(parent);
    return std::make_unique<CDrwNodeBoneLink>(&parent, skeleton, bone, set->GetPartOffset(kind));
}

void AvatarDress(CDrwNode& node, CDspMaterialDynamicData* colour) {
    node.SetRenderMask(CVisAvatar::kPartPass);
    node.SetDynamicData(colour);
}

// Changes the visible bit alone and keeps the node's other flags; a null node is ignored.
void AvatarShow(CDrwNode* node, bool shown) {
    if (node)
        node->SetFlags(shown ? node->GetFlags() | CDrwNode::FlagVisible
                             : node->GetFlags() & ~CDrwNode::FlagVisible);
}

// Takes the pointer by reference and nulls it, so a repeated call on the same member does nothing
// and no stale pointer stays behind.
void AvatarDelete(CDrwNode*& node) {
    if (!node) return;
    node->SetLink(nullptr);
    delete node;
    node = nullptr;
}

}  // namespace

// ---- SVisAvatarParts ----

SVisAvatarParts::~SVisAvatarParts() {
    // Each is taken out of its parent first: a node deletes its children with it.
    for (CDrwNode*& slot : slots) AvatarDelete(slot);
    for (CDrwNode*& part : armour) AvatarDelete(part);
    AvatarDelete(hair);
    AvatarDelete(head);
    AvatarDelete(body);
    // The mount goes last because body, head and hair may hang on it; deleted earlier, it would
    // take them along and the calls above would free them a second time.
    AvatarDelete(mount);
}

// The point of the animation set an item hangs on. The item matters for the left side only: a
// shield goes to 10, anything else there to 7.
int SVisAvatarParts::SideKind(int side, const CResItemSlot& item) {
    switch (side) {
        case SIDE_HELMET:
            return 9;
        case SIDE_RIGHT:
            return 8;
        default:
            return AvatarIsShield(item) ? 10 : 7;
    }
}

// The weapon kind used to choose animations, taken from the item's first attack. An empty slot or
// an item without attacks gives 6, and kind 9 is played as 5.
std::uint8_t SVisAvatarParts::ItemWeaponKind(const CResItemSlot& item) {
    if (item.IsEmpty()) return 6;
    const std::vector<CGtAttack> attacks = item.GetAttacks();
    if (attacks.empty()) return 6;
    const std::uint8_t kind = attacks.front().GetWeaponType();
    return kind == 9 ? 5 : kind;
}

// Expects freshly constructed parts. The head's animation set is loaded first since the links made
// below read their points from it; an unknown head loads none, and parts then sit on their parents
// directly.
void SVisAvatarParts::Build(std::uint16_t headRecord, const SVisAvatarEquipment& equipment,
                            CVisAvatar& figure, CVisAnimationSystem& animation,
                            CDspMaterialDynamicData* colour, std::vector<CDrwNode*>& weapons, bool isFemale) {
    owner = &figure;
    female = isFemale;
    headId = headRecord;
    if (const CResHead* record = AvatarHeadRecord(headId))
        animation.LoadAnimationSet(record->GetString() + ".ams");
    MakeBody(equipment, animation, colour, true);
    // Without a mesh or with a rigid body there is no skeleton to hang items on, so the figure
    // stays without them.
    if (!IsSkinned()) return;
    for (const auto& [slot, item] : equipment) {
        const int side = AvatarSlotSide(slot);
        if (side < 0) continue;
        // Kept beside the node: LinkSide, UpdateHair and ShowWeapons later decide by the item.
        items[side] = item;
        MakeSide(side, item, animation, colour, weapons);
    }
    // Comes after the loop because the helmet in items decides whether the hair shows.
    UpdateHair(animation);
}

// Makes the body and everything sharing its skeleton: armour, head and hair. The old nodes must
// already be gone, as the members are overwritten. On a missing mesh, body stays null.
void SVisAvatarParts::MakeBody(const SVisAvatarEquipment& equipment, CVisAnimationSystem& animation,
                               CDspMaterialDynamicData* colour, bool building) {
    // Slot 7 holds the armour whose model list supplies both the body mesh and the extra parts.
    // With the slot empty, models is null, so a default body is chosen and no armour parts are
    // made.
    const auto worn = equipment.find(7);
    const CResModelList* models = worn == equipment.end() ? nullptr : AvatarItemModels(worn->second);
    const CResModelEntry* entry = models ? models->FindEntry(kAvatarBodyKind, female) : nullptr;
    std::string file;
    // The worn armour's body wins. Without one, the special body for kDidezuHead is used on the
    // first build only; a later redress ends at the naked body of the figure's sex.
    if (entry)
        file = entry->name + ".drs";
    else if (building && headId == CVisAvatar::kDidezuHead)
        file = CVisAvatar::kDidezuBody;
    else
        file = female ? CVisAvatar::kFemaleNakedBody : CVisAvatar::kMaleNakedBody;
    CDrwResource* mesh = AvatarMesh(file);
    if (!mesh) return;
    IDrwScene* scene = owner->GetScene();
    // A mesh without a skeleton becomes a rigid node on the figure and nothing further is made.
    // IsSkinned then reports false, which keeps the callers from adding items.
    if (!mesh->GetSkeleton()) {
        body = new CDrwMeshFileNode(*mesh, scene, AvatarDefaultLink(*owner));
        AvatarDress(*body, colour);
        return;
    }
    // This replaces the system's first instance, so the pointer is fetched afterwards; head, hair
    // and item links must all use the new one.
    animation.CreateSkeletonInstance(mesh->GetSkeleton());
    CSkSkeletonInstance* skeleton = animation.GetSkeletonInstance();
    body = new CDrwAnimatedMeshFileNodeBase(*mesh, skeleton, scene, AvatarDefaultLink(*owner));
    // On a redress while mounted this moves the new body from the figure onto the mount; without a
    // mount it stays on the figure.
    LinkRider(body, animation);
    AvatarDress(*body, colour);

    // The armour's parts hang on the body's points, so that they ride with it.
    for (std::uint8_t kind : kAvatarArmourKinds) {
        const CResModelEntry* part = models ? models->FindEntry(kind, female) : nullptr;
        CDrwResource* partMesh = part ? AvatarMesh(part->name + ".drs") : nullptr;
        // A part the armour lacks for this sex, or whose mesh does not load, is simply left out.
        if (!partMesh) continue;
        CDrwNode* node = new CDrwMeshFileNode(
            *partMesh, scene, AvatarPointLink(*body, skeleton, animation.GetAnimationSet(), kind));
        AvatarDress(*node, colour);
        armour.push_back(node);
    }

    const CResHead* record = AvatarHeadRecord(headId);
    for (std::uint8_t kind : {kAvatarHeadKind, kAvatarHairKind}) {
        const std::string name = record ? record->GetModelList().GetModelName(kind) : std::string();
        CDrwResource* partMesh = name.empty() ? nullptr : AvatarMesh(name + ".drs");
        // Head and hair are posed by the body's skeleton instance, so a mesh without a skeleton
        // cannot take part and is skipped.
        if (!partMesh || !partMesh->GetSkeleton()) continue;
        CDrwNode* node =
            new CDrwAnimatedMeshFileNodeBase(*partMesh, skeleton, scene, AvatarDefaultLink(*owner));
        LinkRider(node, animation);
        AvatarDress(*node, colour);
        (kind == kAvatarHeadKind ? head : hair) = node;
    }
}

// Hangs one item on the body. The side must be empty (see RemoveSide), otherwise the new meshes
// would be attached to the old item's node. Items without models, and a missing body, are passed
// over.
void SVisAvatarParts::MakeSide(int side, const CResItemSlot& item, CVisAnimationSystem& animation,
                               CDspMaterialDynamicData* colour, std::vector<CDrwNode*>& weapons) {
    const CResModelList* models = AvatarItemModels(item);
    if (!models || !body) return;
    const int kind = SideKind(side, item);
    for (const CResModelEntry& entry : models->GetEntries()) {
        // Names without an extension are meshes and get ".drs" appended. Names with one are
        // skipped here; those ending in ".xml" are picked up as effects below.
        if (!CResModelList::GetExtension(entry.name).empty()) continue;
        CDrwResource* mesh = AvatarMesh(entry.name + ".drs");
        if (!mesh) continue;
        CDrwNode* node = nullptr;
        if (!slots[side]) {
            // Without a point of the set the item sits on the body: a node without a parent would stand at
            // the world's origin.
            node = new CDrwMeshFileNode(
                *mesh, owner->GetScene(),
                AvatarPointLink(*body, animation.GetSkeletonInstance(), animation.GetAnimationSet(), kind));
            // The first mesh that loads represents the whole side. Hands also enter the weapon
            // list, the helmet does not.
            slots[side] = node;
            if (side != SIDE_HELMET) weapons.push_back(node);
        } else {
            // Further meshes hang on the first and are not recorded anywhere; they move, and are
            // deleted, with it.
            node = new CDrwMeshFileNode(*mesh, owner->GetScene(), AvatarDefaultLink(*slots[side]));
        }
        AvatarDress(*node, colour);
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        // Without a world only the effects are left out; the loop still makes the remaining
        // meshes. With one, the effects are made for every mesh: an item with two meshes and one
        // effect gets it twice.
        if (!ids || !ids->GetWorld()) continue;
        for (const CResModelEntry& effect : models->GetEntries())
            if (CResModelList::GetExtension(effect.name) == ".xml") owner->MakeNodeEffect(effect.name, node);
    }
}

// Also false for a null body, since a dynamic_cast of a null pointer yields null.
bool SVisAvatarParts::IsSkinned() const {
    return dynamic_cast<const CDrwAnimatedMeshFileNodeBase*>(body) != nullptr;
}

// The weapon list holds plain pointers, so the node is taken out of it before it is deleted. The
// remembered item is emptied too, so that later decisions see a bare side.
void SVisAvatarParts::RemoveSide(int side, std::vector<CDrwNode*>& weapons) {
    if (CDrwNode* node = slots[side])
        weapons.erase(std::remove(weapons.begin(), weapons.end(), node), weapons.end());
    AvatarDelete(slots[side]);
    items[side] = CResItemSlot();
}

// Places a rider part (body, head or hair) according to the mount member: on the figure when it is
// null, else on the mount's rider point, posed by the second skeleton instance. Callers therefore
// set or clear mount first.
void SVisAvatarParts::LinkRider(CDrwNode* node, CVisAnimationSystem& animation) const {
    if (!node) return;
    if (!mount) {
        node->SetLink(AvatarDefaultLink(*owner));
        return;
    }
    node->SetLink(AvatarPointLink(*mount, animation.GetSecondSkeletonInstance(), animation.GetAnimationSet(),
                                  kAvatarMountKind));
}

// Hangs an existing item on its point again. Needed after another animation set was loaded, as
// bone and offset may differ there.
void SVisAvatarParts::LinkSide(int side, CVisAnimationSystem& animation) const {
    if (!slots[side] || !body) return;
    slots[side]->SetLink(AvatarPointLink(*body, animation.GetSkeletonInstance(), animation.GetAnimationSet(),
                                         SideKind(side, items[side])));
}

// Covered hair is not deleted, only taken out of its parent. Having no parent thus marks hidden
// hair, and Mount and Dismount test for it before linking the hair again.
void SVisAvatarParts::UpdateHair(CVisAnimationSystem& animation) {
    if (!hair) return;
    if (AvatarCoversHead(items[SIDE_HELMET]))
        hair->SetLink(nullptr);
    else if (!hair->GetParent())
        LinkRider(hair, animation);
}

// Brings the parts up to date after one slot changed. Slot 7 rebuilds everything but the mount;
// slots 1, 5 and 6 replace their own side; other slots do nothing.
void SVisAvatarParts::Redress(std::uint16_t slot, const SVisAvatarEquipment& equipment, CVisAvatar& figure,
                              CVisAnimationSystem& animation, std::vector<CDrwNode*>& weapons,
                              CDspMaterialDynamicData* colour, bool isFemale) {
    owner = &figure;
    const auto worn = [&](std::uint16_t at) {
        const auto it = equipment.find(at);
        return it == equipment.end() ? CResItemSlot() : it->second;
    };
    if (slot == 7) {
        // A new body brings a new skeleton instance: everything sharing or hanging on the old one is made
        // again.
        female = isFemale;
        // Items and armour hang on the body, so they go before it. Deleting the body first would
        // free them while slots and armour still point at them.
        for (int side = 0; side < SIDE_COUNT; ++side) RemoveSide(side, weapons);
        for (CDrwNode*& part : armour) AvatarDelete(part);
        armour.clear();
        AvatarDelete(hair);
        AvatarDelete(head);
        AvatarDelete(body);
        MakeBody(equipment, animation, colour, false);
        if (!IsSkinned()) return;
        // The three sides were emptied above and are refilled from the current equipment, not only
        // the slot that changed.
        for (std::uint16_t at : {std::uint16_t(1), std::uint16_t(5), std::uint16_t(6)}) {
            const int side = AvatarSlotSide(at);
            items[side] = worn(at);
            MakeSide(side, items[side], animation, colour, weapons);
        }
        UpdateHair(animation);
        return;
    }
    const int side = AvatarSlotSide(slot);
    if (side < 0) return;
    RemoveSide(side, weapons);
    items[side] = worn(slot);
    // With a rigid or missing body the item is remembered but gets no node.
    if (IsSkinned()) MakeSide(side, items[side], animation, colour, weapons);
    if (side == SIDE_HELMET) UpdateHair(animation);
}

// Seats the rider on the mount of an item. The id is stored in the data even when nothing can be
// shown; 0 stores it and stops there. An id without a record, a mount model or a set name leaves
// nodes and animation set as they are.
void SVisAvatarParts::Mount(IGdRPGData& data, CVisAnimationSystem& animation, std::uint32_t itemId,
                            bool flag) {
    CVisManager* manager = CVisManager::GetInstance();
    if (manager) manager->RemoveScriptEffects(CVisAvatar::kHumanAvatarTag);
    data.SetAvatarMount(itemId);
    if (!itemId) return;
    // The party-follow value is looked up quietly: an id without an equipment record shows no mount.
    const auto& records = CResMain::GetInstance().GetItemsEquipment();
    const auto record = records.find(itemId);
    const CResModelEntry* entry =
        record == records.end() ? nullptr : record->second.GetModelList().FindEntry(kAvatarMountKind, flag);
    const std::string set = CVisAvatar::GetMountTable().GetAnimationSet(itemId);
    if (!entry || set.empty()) return;
    CDrwResource* mesh = AvatarMesh(entry->name + ".drs");
    animation.LoadAnimationSet(set + ".ams");
    if (!mesh || !mesh->GetSkeleton()) return;

    if (mount) {
        CDrwNode* previous = mount;
        // Cleared before the relinking, because LinkRider reads it: the rider parts return to the
        // figure and survive the deletion of the old mount.
        mount = nullptr;
        for (CDrwNode* node : {body, head}) LinkRider(node, animation);
        if (hair && hair->GetParent()) LinkRider(hair, animation);
        AvatarDelete(previous);
    }
    // The mount is posed by the second instance, so the rider's own skeleton and the nodes sharing
    // it stay untouched.
    animation.CreateSecondSkeletonInstance(mesh->GetSkeleton());
    mount = new CDrwAnimatedMeshFileNodeBase(*mesh, animation.GetSecondSkeletonInstance(), owner->GetScene(),
                                             AvatarDefaultLink(*owner));
    AvatarDress(*mount, owner->GetPlayerColor());
    // With mount now set, the same call puts the rider on the mount's point.
    for (CDrwNode* node : {body, head}) LinkRider(node, animation);
    if (hair && hair->GetParent()) LinkRider(hair, animation);
    // The mount's set was loaded above and may name other points for the hands, so both are linked
    // anew.
    LinkSide(SIDE_RIGHT, animation);
    LinkSide(SIDE_LEFT, animation);
}

// Returns the rider to the figure and to the head's own animation set. Also works with no mount
// node present: the deletion then does nothing.
void SVisAvatarParts::Dismount(IGdRPGData& data, CVisAnimationSystem& animation) {
    CVisManager* manager = CVisManager::GetInstance();
    if (manager) manager->RemoveScriptEffects(CVisAvatar::kHumanAvatarTag);
    data.SetAvatarMount(0);
    // The rider leaves the mount before it goes: the mount would take its children along.
    CDrwNode* previous = mount;
    mount = nullptr;
    for (CDrwNode* node : {body, head}) LinkRider(node, animation);
    if (hair && hair->GetParent()) LinkRider(hair, animation);
    AvatarDelete(previous);
    if (const CResHead* record = AvatarHeadRecord(headId))
        animation.LoadAnimationSet(record->GetString() + ".ams");
    // Must follow the loading of the head's set, from which the hand points are read.
    LinkSide(SIDE_RIGHT, animation);
    LinkSide(SIDE_LEFT, animation);
}

// Shows the hand items for a display state: 0 shows both, 2 and 3 choose between the hands, any
// other value changes nothing. Where a hand is chosen, the figure's weapon kind follows it, so the
// next animation fits.
void SVisAvatarParts::ShowWeapons(CVisAvatar& figure, int state) {
    CDrwNode* left = slots[SIDE_LEFT];
    CDrwNode* right = slots[SIDE_RIGHT];
    switch (state) {
        case 0:
            AvatarShow(left, true);
            AvatarShow(right, true);
            break;
        case 2:
            // An off-hand item on the left replaces the right one and supplies the weapon kind.
            // With a shield or nothing there, the right hand is shown and the kind stays as it
            // was.
            if (AvatarIsOffHand(items[SIDE_LEFT])) {
                AvatarShow(right, false);
                figure.SetWeaponKind(ItemWeaponKind(items[SIDE_LEFT]));
                AvatarShow(left, true);
            } else {
                AvatarShow(right, true);
            }
            break;
        case 3:
            // Nothing to swap without a left item. A shield stays visible beside the right hand;
            // only an off-hand item is hidden. The kind comes from the right, and is 6 if that
            // side is empty.
            if (!left || !left->GetParent()) break;
            if (AvatarIsOffHand(items[SIDE_LEFT])) AvatarShow(left, false);
            figure.SetWeaponKind(ItemWeaponKind(items[SIDE_RIGHT]));
            AvatarShow(right, true);
            break;
        default:
            break;
    }
}

// ---- CVisAvatar ----

void CVisAvatar::SetMountTable(const CGdAttachmentAnimationSetTable* table) {
    g_AvatarMountTable = table;
}

const CGdAttachmentAnimationSetTable& CVisAvatar::GetMountTable() {
    return g_AvatarMountTable ? *g_AvatarMountTable : CGdAttachmentAnimationSetTable::Instance();
}

// Each character has its own equipment container, counted up from the avatar's. Empty slots are
// left out, so finding a key means something is worn there.
SVisAvatarEquipment CVisAvatar::ReadEquipment(const IGdRPGData& data, std::uint8_t character) {
    SVisAvatarEquipment equipment;
    for (std::uint16_t slot = 0; slot < kAvatarEquipmentSlots; ++slot) {
        const CResItemSlot item = data.GetInventoryItem(RPG_CONTAINER_AVATAR_EQUIPMENT + character, slot);
        if (!item.IsEmpty()) equipment.emplace(slot, item);
    }
    return equipment;
}

// Slot 6 wins over slot 5. The 6 returned when both are empty is the weapon kind for no weapon,
// not the slot number.
std::uint8_t CVisAvatar::WeaponKindOf(const SVisAvatarEquipment& equipment) {
    auto it = equipment.find(6);
    if (it == equipment.end()) it = equipment.find(5);
    return it == equipment.end() ? 6 : SVisAvatarParts::ItemWeaponKind(it->second);
}

CVisAvatar::CVisAvatar(IDrwScene* scene, CGdFigure* figure)
    : CVisFigureBase(scene, figure), m_Parts(std::make_unique<SVisAvatarParts>()) {
    if (!figure) return;
    m_IsAvatar = figure->GetTask() == CGdFigure::TASK_AVATAR;
    // A scaling of 0 counts as 1. Thus 0 gives 1.05 and 2 gives 2.1.
    SetScale(figure->GetScaling() != 0.0f ? figure->GetScaling() * 1.05f : 1.05f);
    if (!m_IsAvatar) {
        if (const auto* hero =
                dynamic_cast<const CGdAspectHeroFigure*>(figure->GetAspect(CGdAspect::TYPE_HERO_FIGURE)))
            m_HeroPosition = hero->GetHeroPosition();
    }
    m_OwnerId = figure->GetOwnerID();
    IGdRPGData* data = OwnerData();
    const bool female = (figure->GetFigureFlags() & CGdFigure::FLAG_UNIT_FLAG_1) != 0;
    // Kept as a member so that OnHeroChanged can compare it with later equipment.
    if (data) m_Dressed = ReadEquipment(*data, Character());
    CVisAnimationSystem& animation = GetAnimationSystem();
    m_Parts->Build(data ? data->GetCharacterHead(Character()) : 0, m_Dressed, *this, animation,
                   GetPlayerColor(), WeaponNodeList(), female);
    SetBody(m_Parts->body);
    SnapToEntity();
    // A non-zero follow target is the item id of a mount, so an avatar that was already riding
    // appears mounted from the start.
    if (m_IsAvatar && data && data->GetFollowTarget())
        m_Parts->Mount(*data, animation, data->GetFollowTarget(), female);
    ReadAnchor(true);

    SetWeaponKind(WeaponKindOf(m_Dressed));
    if (m_IsAvatar) {
        animation.CreateCharacterSoundSet(female ? kFemaleSoundSet : kMaleSoundSet);
    } else if (const CResUnitBase* unit = GetUnitRecord(*figure)) {
        animation.CreateCharacterSoundSet(unit->GetSoundSet());
    }
    // No fade, as nothing has played yet, and a random start so that figures created together do
    // not move in step.
    animation.PlayLoop(GetWeaponKind(), GetStance(), GetAnimationState(), 0.0f, false, true);

    if (data) {
        // The data is looked up again when it is left: the owner may have been given other data meanwhile.
        m_Listening.Hold([owner = m_OwnerId, listener = static_cast<CRPGDataListener*>(this)] {
            if (IGdRPGData* now = OwnerDataOf(owner)) now->RemoveListener(listener);
        });
        // Registered after the parts are built, since the change handlers work on them.
        data->AddListener(this, kListenerName);
    }
    SyncWithEntity();
}

namespace {
// One value for the whole program, with the avatar that switched it on last. Switching it off
// clears both, whichever avatar does so.
std::uint32_t g_AvatarFreeSteering = 0;
const CVisAvatar* g_AvatarFreeSteeringHolder = nullptr;
}  // namespace

void CVisAvatar::SetFreeSteering(bool on) {
    g_AvatarFreeSteering = on ? 1u : 0u;
    g_AvatarFreeSteeringHolder = on ? this : nullptr;
}

std::uint32_t CVisAvatar::GetFreeSteering() {
    return g_AvatarFreeSteering;
}

CVisAvatar::~CVisAvatar() {
    // Only the current holder clears the value, so the end of one avatar does not switch off
    // another's steering.
    if (g_AvatarFreeSteeringHolder == this) SetFreeSteering(false);
    // Listening ends before the parts go, so that no data event can reach deleted parts.
    m_Listening.Undo();
    m_Parts.reset();
}

// The condition for this class to dress a figure: a hero or avatar whose owner is a player with
// RPG data.
bool CVisAvatar::CanDress(const CGdFigure& figure) {
    if (figure.GetTask() != CGdFigure::TASK_HERO && figure.GetTask() != CGdFigure::TASK_AVATAR) return false;
    const CGdPlayerBase* owner = CGdPlayerBase::FindPlayer(figure.GetOwnerID());
    return owner && owner->GetRPGData();
}

IGdRPGData* CVisAvatar::OwnerData() const {
    return OwnerDataOf(m_OwnerId);
}

// Looked up by id on each call and not cached, because a player's data can be replaced. Null when
// the player or the data is missing.
IGdRPGData* CVisAvatar::OwnerDataOf(std::uint32_t owner) {
    const CGdPlayerBase* player = CGdPlayerBase::FindPlayer(owner);
    return player ? player->GetRPGData() : nullptr;
}

// The offset is taken whenever there is a set; the bone only on request, so a caller can keep the
// present joint.
void CVisAvatar::ReadAnchor(bool joint) {
    const CVisAnimationSet* set = GetAttachmentTable();
    if (!set) return;
    SetNotificationOffset(set->GetHealthBarOffset());
    if (joint) SetHealthBarJoint(set->GetHealthBarBone());
}

bool CVisAvatar::Update(CDspView& view) {
    const CVisManager* manager = CVisManager::GetInstance();
    const CVisMain* root = manager ? manager->GetRoot() : nullptr;
    const CGdPlayer* local = root ? root->GetLocalPlayer() : nullptr;
    if (m_IsAvatar && local && local->GetID() == m_OwnerId) HideOverlays(false);
    return CVisFigureBase::Update(view);
}

// Heroes and unmounted avatars only lose the health bar; a mounted avatar is also taken off its
// mount.
void CVisAvatar::OnDie(CGdFigure*, std::uint32_t) {
    RemoveHealthBar();
    if (!m_IsAvatar || !AvatarMountFlag()) return;
    if (IGdRPGData* data = OwnerData()) m_Parts->Dismount(*data, GetAnimationSystem());
}

// The hands are settled before the base class handles the job, so that it already finds the
// matching weapon kind. Job types 5 and 28 ask for state 3, all others for 2.
void CVisAvatar::OnJobChanged(CGdFigure* figure) {
    if (!AreWeaponsHidden()) {
        std::int32_t type = 0;
        RunningJob(&type);
        m_Parts->ShowWeapons(*this, type == 5 || type == 28 ? 3 : 2);
    }
    CVisFigureBase::OnJobChanged(figure);
}

void CVisAvatar::OnNotify(CGdFigure*, std::uint32_t, std::uint32_t flag) {
    if (flag) MakeNodeEffect(kSpawnEffect);
}

void CVisAvatar::OnLevelChanged(std::uint16_t) {
    MakeNodeEffect(kLevelUpEffect);
}

void CVisAvatar::OnAvatarChanged(std::uint32_t slot, std::uint32_t) {
    if (!m_IsAvatar) return;
    const IGdRPGData* data = OwnerData();
    if (!data) return;
    Redress(static_cast<std::uint16_t>(slot), *data);
}

// Heroes of the same owner share the event, so the position selects the one concerned.
void CVisAvatar::OnHeroChanged(std::uint16_t heroPosition) {
    if (m_IsAvatar || heroPosition != m_HeroPosition) return;
    const IGdRPGData* data = OwnerData();
    if (!data) return;
    // The event names the hero only: every slot whose item changed is re-dressed.
    const SVisAvatarEquipment now = ReadEquipment(*data, Character());
    // The changed slots are collected first because Redress overwrites m_Dressed; comparing while
    // redressing would find no difference after the first slot.
    std::vector<std::uint16_t> changed;
    for (std::uint16_t slot = 0; slot < kAvatarEquipmentSlots; ++slot) {
        const auto before = m_Dressed.find(slot);
        const auto after = now.find(slot);
        const bool had = before != m_Dressed.end();
        const bool has = after != now.end();
        // Changed means put on, taken off or exchanged. A sword replaced by an axe in slot 6 has
        // had and has both true, and only the item comparison catches it.
        if (had != has || (had && !(before->second == after->second))) changed.push_back(slot);
    }
    for (std::uint16_t slot : changed) Redress(slot, *data);
}

// Re-reads the whole equipment, but rebuilds only what the slot governs.
void CVisAvatar::Redress(std::uint16_t slot, const IGdRPGData& data) {
    const std::uint8_t character = Character();
    m_Dressed = ReadEquipment(data, character);
    m_Parts->Redress(slot, m_Dressed, *this, GetAnimationSystem(), WeaponNodeList(), GetPlayerColor(),
                     data.IsCharacterFemale(character));
    // Slot 7 replaces the body node, so the base class must be given the new pointer.
    SetBody(m_Parts->body);
    const std::uint8_t kind = WeaponKindOf(m_Dressed);
    // The animation depends on the weapon kind, so it is restarted only when that changed; other
    // equipment leaves the playback running.
    if (kind != GetWeaponKind()) {
        SetWeaponKind(kind);
        PlayJobAnimation(GetAnimationState(), CurrentJobType());
    }
    if (!AreWeaponsHidden()) m_Parts->ShowWeapons(*this, GetAnimationState() == 8 ? 3 : 2);
}

// Keeps mount changes at least kMountChangeFrames frames apart. The subtraction is unsigned:
// changed at 100 and now 103 gives 3, while a stored frame ahead of the clock wraps to a huge
// number and counts as long ago.
bool CVisAvatar::MountChangedRecently(const IGdRPGData& data) const {
    const CVisTime* clock = CVisTime::GetInstance();
    const std::uint64_t frame = clock ? clock->GetFrameCount() : 0;
    return frame - data.GetMountChangeFrame() < kMountChangeFrames;
}

// Restarts the loop of the current state, for when the animation set changed under it. The state
// stays the same, hence the fade from the state to itself.
void CVisAvatar::PlayLoopNow() {
    const CVisManager* manager = CVisManager::GetInstance();
    const std::int32_t state = GetAnimationState();
    GetAnimationSystem().PlayLoop(GetWeaponKind(), GetStance(), state,
                                  manager ? manager->GetCrossFadeDuration(state, state) : kAvatarDefaultFade,
                                  false, true);
}

void CVisAvatar::RefreshBounds() {
    // Placed again where it stands: the figure takes the height of the layer its flying bit names, and the
    // move it reports meets the mount-changed flag, which keeps the node where it was.
    if (CGdFigure* figure = GetFigure()) figure->UpdateBounds(figure->GetWorldPosition());
}

void CVisAvatar::OnFollowTargetSet(IGdRPGData& data, std::uint32_t itemId) {
    CGdFigure* figure = GetFigure();
    if (!m_IsAvatar || !figure) return;
    // Already mounted with a target set: nothing to do. The next check also refuses a change too
    // soon after the last one.
    if (data.GetFollowTarget() && AvatarMountFlag()) return;
    if (MountChangedRecently(data)) return;
    CVisAnimationSystem& animation = GetAnimationSystem();
    m_Parts->Mount(data, animation, itemId, false);
    // The flag must be set before RefreshBounds, which places the figure by it.
    figure->AddFlags(kAvatarFlying);
    ReadAnchor(GetAnimationState() == 12 || GetAnimationState() == 13);
    PlayLoopNow();
    AvatarMountFlag() = 1;
    // Also set before RefreshBounds, whose reported move is meant to find it.
    MountChangedFlag() = 1;
    RefreshBounds();
    // Poses the new skeleton at once instead of waiting for the next frame, without sound.
    animation.Update(GetWorldTransform().t, GetTravelledDistance(), false);
    const CVisTime* clock = CVisTime::GetInstance();
    data.SetMountChangeFrame(clock ? clock->GetFrameCount() : 0);
}

// The counterpart of OnFollowTargetSet. Removing the script effects and choosing the idle state
// happen in any case; the rest needs an avatar and enough frames since the last change.
void CVisAvatar::OnFollowTargetCleared(IGdRPGData& data) {
    if (CVisManager* manager = CVisManager::GetInstance()) manager->RemoveScriptEffects(kHumanAvatarTag);
    ChooseIdleState();
    CGdFigure* figure = GetFigure();
    if (!m_IsAvatar || !figure || MountChangedRecently(data)) return;
    CVisAnimationSystem& animation = GetAnimationSystem();
    m_Parts->Dismount(data, animation);
    figure->ClearFlags(kAvatarFlying);
    ReadAnchor(true);
    // A dead figure must not return to a loop: it plays state 12 over a single step, for example
    // from 500 to 501. Adding 1.0 computes the end as a double, so the unsigned step cannot wrap.
    if (figure->GetFigureFlags() & CGdFigure::FLAG_DEAD) {
        const std::uint32_t step = CurrentStep();
        const CVisManager* manager = CVisManager::GetInstance();
        animation.PlaySpan(
            GetWeaponKind(), GetStance(), 12, step, step + 1.0,
            manager ? manager->GetCrossFadeDuration(GetAnimationState(), 12) : kAvatarDefaultFade);
    } else {
        PlayLoopNow();
    }
    animation.Update(GetWorldTransform().t, GetTravelledDistance(), false);
    AvatarMountFlag() = 0;
    MountChangedFlag() = 1;
    // In state 2 the idle state is not chosen again and the bounds are not refreshed here.
    if (GetAnimationState() != 2) {
        ChooseIdleState();
        RefreshBounds();
    }
    ChooseGotoState();
    const CVisTime* clock = CVisTime::GetInstance();
    // Stamped last, so that MountChangedRecently holds off the next change in either direction.
    data.SetMountChangeFrame(clock ? clock->GetFrameCount() : 0);
}
