#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BaseRegistration.h"
#include "RPGDataListener.h"
#include "ResItemSlot.h"
#include "VisFigureBase.h"

class CDrwResource;
class CGdAttachmentAnimationSetTable;
class CVisAvatar;

// The worn items of a character by equipment slot (0 to 8); empty slots are left out.
using SVisAvatarEquipment = std::map<std::uint16_t, CResItemSlot>;

// The model of an avatar or hero visual: the body on skeleton instance 1 with the armour parts, head and hair
// sharing that instance, the items of the three hand and helmet sides, and the mount while riding. Every node
// hangs under the owner (the visual); the record deletes its nodes. GUI thread only.
struct SVisAvatarParts {
    enum ESide { SIDE_LEFT = 0, SIDE_RIGHT = 1, SIDE_HELMET = 2, SIDE_COUNT = 3 };

    CDrwNode* mount = nullptr;
    CDrwNode* body = nullptr;
    CDrwNode* head = nullptr;
    // Kept while a helmet covers it, then unlinked.
    CDrwNode* hair = nullptr;
    CDrwNode* slots[SIDE_COUNT] = {};
    bool female = false;
    CVisAvatar* owner = nullptr;
    // What the parts were made of: the head record, the armour's parts (children of the body) and the item of
    // each side.
    std::uint16_t headId = 0;
    std::vector<CDrwNode*> armour;
    CResItemSlot items[SIDE_COUNT];

    SVisAvatarParts() = default;
    SVisAvatarParts(const SVisAvatarParts&) = delete;
    SVisAvatarParts& operator=(const SVisAvatarParts&) = delete;
    ~SVisAvatarParts();

    // The whole model (the head record's animation set becomes the system's).
    void Build(std::uint16_t headId, const SVisAvatarEquipment& equipment, CVisAvatar& owner,
               CVisAnimationSystem& animation, CDspMaterialDynamicData* colour,
               std::vector<CDrwNode*>& weapons, bool female);
    // The parts of one changed slot: 7 the body and armour, 1, 5 and 6 their side; others nothing.
    void Redress(std::uint16_t slot, const SVisAvatarEquipment& equipment, CVisAvatar& owner,
                 CVisAnimationSystem& animation, std::vector<CDrwNode*>& weapons,
                 CDspMaterialDynamicData* colour, bool female);
    // Stores the mount in the RPG data; with an item of the mount table and a kind-55 model of the flag, the
    // mount's set plays and the rider sits on its "AttachedBody".
    void Mount(IGdRPGData& data, CVisAnimationSystem& animation, std::uint32_t itemId, bool flag);
    void Dismount(IGdRPGData& data, CVisAnimationSystem& animation);
    // State 0 shows both hands; 2 and 3 choose between the left-hand item and the right-hand weapon.
    void ShowWeapons(CVisAvatar& figure, int state);

    // The attachment kind (and point) a side's items hang on: 9 the head, 10 a shield or 7 the left hand,
    // 8 the right hand.
    static int SideKind(int side, const CResItemSlot& item);
    // The first weapon entry's kind of an item (9 counted as 5); 6 without one.
    static std::uint8_t ItemWeaponKind(const CResItemSlot& item);

private:
    // Body, armour parts, head and hair (steps 2 to 6 of the build); the Didezu body only when building.
    void MakeBody(const SVisAvatarEquipment& equipment, CVisAnimationSystem& animation,
                  CDspMaterialDynamicData* colour, bool building);
    void MakeSide(int side, const CResItemSlot& item, CVisAnimationSystem& animation,
                  CDspMaterialDynamicData* colour, std::vector<CDrwNode*>& weapons);
    void RemoveSide(int side, std::vector<CDrwNode*>& weapons);
    // A body with a skeleton carries the other parts; a plain one stands alone.
    bool IsSkinned() const;
    // Body, head and hair follow the owner, or the mount's "AttachedBody" while riding.
    void LinkRider(CDrwNode* node, CVisAnimationSystem& animation) const;
    // A side's first node on its point of the current set (by default on the body without one).
    void LinkSide(int side, CVisAnimationSystem& animation) const;
    // The hair shows unless the helmet covers it.
    void UpdateHair(CVisAnimationSystem& animation);
};

// The visual of a player's avatar (Task 3) or hero (Task 2): the model is made from the character's RPG data
// (body by the worn armour, head and hair of its head record, worn items) and follows that data's events:
// equipment changes re-dress it, a level-up shows an effect, and the avatar rides the party-follow item.
// Registered with the owner's RPG data; GUI thread only.
class CVisAvatar : public CVisFigureBase, public CRPGDataListener {
public:
    // An avatar or hero whose player has RPG data to dress it from. Without it (the players of a map opened in
    // the editor) the figure is shown from its unit record instead of as a bare body.
    static bool CanDress(const CGdFigure& figure);
    static constexpr const char* kListenerName = "CVisAvatar::CVisAvatar";
    static constexpr const char* kFemaleSoundSet = "./base/sound/figure_avatar_female.xml";
    static constexpr const char* kMaleSoundSet = "./base/sound/figure_avatar_male.xml";
    static constexpr const char* kSpawnEffect = "base\\gfx\\effects\\Effect_Spawn_Unit.xml";
    static constexpr const char* kLevelUpEffect = "base\\gfx\\effects\\Effect_Misc_Levelup.xml";
    static constexpr const char* kFemaleNakedBody =
        "base\\gfx\\figures\\hero\\figure_hero_female_body_naked.drs";
    static constexpr const char* kMaleNakedBody = "base\\gfx\\figures\\hero\\figure_hero_male_body_naked.drs";
    static constexpr const char* kDidezuBody = "addon2/gfx/figures/hero/figure_hero_female_body_Didezu.drs";
    static constexpr std::uint16_t kDidezuHead = 93;
    static constexpr const char* kHumanAvatarTag = "pl_HumanAvatar";
    static constexpr const char* kAttachedBodyPoint = "AttachedBody";
    static constexpr std::uint32_t kPartPass = 2;
    // Mount changes closer together than this (visualisation frames) are ignored.
    static constexpr std::uint64_t kMountChangeFrames = 10;

    CVisAvatar(IDrwScene* scene, CGdFigure* figure);
    ~CVisAvatar() override;

    // The overlays of the local player's avatar are always shown.
    bool Update(CDspView& view) override;
    void OnDie(CGdFigure* figure, std::uint32_t kind) override;
    void OnJobChanged(CGdFigure* figure) override;
    void OnNotify(CGdFigure* figure, std::uint32_t value, std::uint32_t flag) override;

    // CRPGDataListener: the level-up, equipment and party-follow events.
    void OnLevelChanged(std::uint16_t level) override;
    void OnAvatarChanged(std::uint32_t slot, std::uint32_t) override;
    void OnHeroChanged(std::uint16_t heroPosition) override;
    void OnFollowTargetSet(IGdRPGData& data, std::uint32_t itemId) override;
    void OnFollowTargetCleared(IGdRPGData& data) override;

    // The worn items of a character of the RPG data (0 the avatar, n hero n − 1).
    static SVisAvatarEquipment ReadEquipment(const IGdRPGData& data, std::uint8_t character);
    // The item in slot 6, else slot 5: its weapon kind (6 without).
    static std::uint8_t WeaponKindOf(const SVisAvatarEquipment& equipment);
    // The mount table the visuals read (not owned; null: the process's one).
    static void SetMountTable(const CGdAttachmentAnimationSetTable* table);
    static const CGdAttachmentAnimationSetTable& GetMountTable();

    // The process-wide free-steering switch that keyboard steering reads through the job visuals: while it is
    // set a steered figure goes exactly where it is sent, without collision tests. Off at start; an avatar's
    // visual sets and clears it, and the one that set it clears it when it goes.
    void SetFreeSteering(bool on);
    static std::uint32_t GetFreeSteering();

    const SVisAvatarParts& GetParts() const { return *m_Parts; }
    bool IsAvatar() const { return m_IsAvatar; }
    std::uint16_t GetHeroPosition() const { return m_HeroPosition; }
    std::uint32_t GetOwnerId() const { return m_OwnerId; }

private:
    friend struct SVisAvatarParts;

    // The owner player's RPG data; null without one.
    IGdRPGData* OwnerData() const;
    static IGdRPGData* OwnerDataOf(std::uint32_t owner);
    std::uint8_t Character() const { return m_IsAvatar ? 0 : static_cast<std::uint8_t>(m_HeroPosition + 1); }
    // A changed slot re-dressed: the weapon kind follows, the weapons are shown for the state.
    void Redress(std::uint16_t slot, const IGdRPGData& data);
    // The anchor offset (and the health-bar joint) from the current animation set.
    void ReadAnchor(bool joint);
    // The figure is placed again at its position: its height follows the flying flag.
    void RefreshBounds();
    bool MountChangedRecently(const IGdRPGData& data) const;
    void PlayLoopNow();

    std::unique_ptr<SVisAvatarParts> m_Parts;
    std::uint32_t m_OwnerId = 0;
    bool m_IsAvatar = false;
    std::uint16_t m_HeroPosition = 0;
    // What the hero's parts were made of: a hero's event names no slot.
    SVisAvatarEquipment m_Dressed;
    CBaseRegistration m_Listening;  // with the owner's RPG data
};
