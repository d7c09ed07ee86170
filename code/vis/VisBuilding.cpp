/*
 * Builds the scene node of a building from its record's model list and keeps it in step with the
 * game object. The constructor creates the parts, effects and decal; Update then moves and
 * animates them at most once per clock frame, while the event handlers alter them on hits,
 * building progress, upgrades and destruction. Main and upgrade parts share m_Parts and are
 * matched to upgrade entries by slot id, with the construction site held apart. Flame locators
 * move between a free and an active list. A decal displaced by a new one is parked until an
 * upgrade finishes or is cancelled.
 */
#include "VisBuilding.h"

#include <algorithm>
#include <cmath>

#include "BaseStreamException.h"
#include "Config.h"
#include "DrwAnimatedMeshFileNode.h"
#include "GdAspectAttributes.h"
#include "GdAspectBuildingBuild.h"
#include "GdBuilding.h"
#include "GdIdAdministration.h"
#include "GdPlayer.h"
#include "GdTeamManager.h"
#include "IDrwScene.h"
#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"
#include "ResMain.h"
#include "ResRand.h"
#include "SceDAQ.h"
#include "SkAnimation.h"
#include "TrnDecalNodeStatic.h"
#include "VisBuildingSpawn.h"
#include "VisBuildingUpgrade.h"
#include "VisDonutDecal.h"
#include "VisFxNode.h"
#include "VisHealthBar.h"
#include "VisMain.h"
#include "VisManager.h"
#include "VisSound.h"
#include "VisTerrain.h"
#include "VisText.h"
#include "VisTime.h"

namespace {

// The constructor adds the node to this list and OnVisPositionChanged moves it there, so both must
// use the same value.
constexpr std::uint32_t kBuildingTreeList = 0;
constexpr const char* kBuildingListenerName = "CVisBuilding::CVisBuilding";

// Locator kinds of the animated parts of kinds 44 to 49.
constexpr std::uint32_t kAnimatedPartLocators[6] = {9, 12, 13, 14, 15, 16};
constexpr std::uint32_t kNightLightLocator = 17;
constexpr std::uint32_t kLocatorEffectLocator = 18;

const CGdPlayer* BuildingLocalPlayer() {
    const CVisManager* manager = CVisManager::GetInstance();
    const CVisMain* root = manager ? manager->GetRoot() : nullptr;
    return root ? root->GetLocalPlayer() : nullptr;
}

// Deletes a detached or linked effect node.
void DeleteBuildingEffect(CVisEffectNode* effect) {
    // Null is accepted, so the lists filled from MakeEffect can be passed on entry by entry.
    if (!effect) return;
    effect->SetLink(nullptr);
    delete effect;
}

// Takes the pointer by reference and clears it, so a second call does nothing and callers can test
// the member afterwards.
void DeleteDecalNode(CTrnDecalNodeStatic*& decal) {
    if (!decal) return;
    decal->SetLink(nullptr);
    delete decal;
    decal = nullptr;
}

bool IsEffectName(const std::string& name) { return CResModelList::GetExtension(name) == ".xml"; }

}  // namespace

// The colour comes from the owning player, or from the entity's team when no player owns it, and
// is chosen by the relation to the local player's team. Null means that the manager or the id
// administration is missing, or that the entity has neither owner nor team.
const CMtlDiffuseSpecularMaskedColorRuntimeData* VisEntityTeamColour(const CGdEntity& entity, const CGdPlayer* local,
                                                                     bool rts) {
    const CVisManager* manager = CVisManager::GetInstance();
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (!manager || !ids) return nullptr;
    const CGdTeamManager& teams = ids->GetTeamManager();
    // An owner id that does not lead to a player also gives null here and falls through to the
    // entity's own team.
    const auto* owner =
        entity.GetOwnerID() ? dynamic_cast<const CGdPlayerBase*>(ids->GetEntity(entity.GetOwnerID())) : nullptr;
    int colourIndex = 0;
    std::uint8_t number = 0;
    if (owner) {
        colourIndex = owner->GetColor();
        number = owner->GetTeam();
    } else {
        number = entity.GetTeam();
        if (number == 0) return nullptr;
        colourIndex = teams.FindTeam(teams.GetTeamName(number)).color;
    }
    // Without a local player the relation is asked for team 0.
    const int relation = teams.GetRelation(local ? local->GetTeam() : 0, number);
    return manager->GetTeamColorData(colourIndex, relation, rts);
}

CVisBuilding::CVisBuilding(IDrwScene* scene, CGdBuilding* building, CVisTerrain* terrain)
    : CVisNotificationNode(scene, building), m_Building(building), m_Terrain(terrain) {
    RegisterListeners();

    const CGdPlayer* local = BuildingLocalPlayer();
    // The manager's records are only read when drawn.
    m_PlayerColor = const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(VisEntityTeamColour(*building, local, true));

    const CResMain& db = CResMain::GetInstance();
    // An RTS building keeps its own copy of the record and m_Record points into this object; other
    // buildings point at the database's record. The upgrade handlers read m_RecordCopy directly,
    // so they depend on the RTS branch having filled it.
    if (building->IsRTS()) {
        m_RecordCopy = db.BuildingGetRTS(building->GetType());
        m_Record = &m_RecordCopy;
        m_VisualKind = 3;
    } else {
        m_Record = &db.BuildingGetNPC(building->GetType());
        m_VisualKind = 2;
    }
    const CResModelList& models = m_Record->GetModelList();

    // CreateHealthBar reads this offset back as the place of the bar.
    SetNotificationOffset(m_Record->GetAnchorTransform().t);

    // Without a main model the building has no main part; the rest is built all the same.
    if (const CResModelEntry* main = models.FindEntryByExtension(1, "")) {
        AddModelPart(*main);
        // AddModelPart adds nothing when loading throws, so front() is reached only after the
        // check. This effect hangs on the main part's node, whereas the effects made in the loop
        // below hang on the building itself.
        if (!m_Parts.empty() && models.FindEntryByExtension(1, ".xml"))
            MakeEffect(main->name, m_Parts.front()->GetNode(), CMatVector3(), true);
    }

    // The transform is set before the tree box is taken, the same order as in
    // OnVisPositionChanged.
    SetTransform(building->GetTransform());
    if (scene) scene->GetDAQ().AddElement(m_TreeEntry, this, kBuildingTreeList, GetTreeBox());

    for (const CResModelEntry& entry : models.GetEntries()) {
        // Entries with the lowest flag bit set are not built here; OnDecalChanged skips them as
        // well.
        if (entry.flags & 1) continue;
        // The name is tested before the kind, so an effect entry of nearly any kind starts at
        // once. Kinds 51 and 42 are held back because they belong on locators, and 42 also waits
        // for the night.
        if (IsEffectName(entry.name) && entry.kind != 51 && entry.kind != 42) {
            MakeEffect(entry.name, *this, CMatVector3(), true);
        } else if (entry.kind == 2) {
            // The decal is made while this flag bit is set; OnDecalChanged removes it when the bit
            // is clear.
            if (building->GetFlags() & CGdBuilding::FLAG_DECAL_DISABLED) CreateDecal(entry.name);
        } else if (entry.kind >= 44 && entry.kind <= 49) {
            // The kind indexes the locator table: 46 gives index 2 and so locator kind 13. The
            // range test above keeps the index within 0 to 5. Without a team colour these parts
            // are left out.
            if (m_PlayerColor) AddLocatorParts(entry, kAnimatedPartLocators[entry.kind - 44]);
        } else if (entry.kind == 1 || entry.kind == 3 || entry.kind == 42) {
        } else if (entry.kind == 51) {
            // No list is passed, so these effects cannot be switched off individually later,
            // unlike the night lights.
            AddLocatorEffects(entry.name, kLocatorEffectLocator, nullptr);
        } else {
            AddModelPart(entry);
        }
    }

    // An empty name means the building has no construction site; the test below and
    // OnUpgradeStarted both rely on that.
    m_SiteModel = models.GetModelName(3);

    if (building->IsRTS()) {
        auto* aspect =
            dynamic_cast<CGdAspectBuildingUpgrade*>(building->GetAspect(CGdAspect::TYPE_BUILDING_UPGRADE));
        if (aspect) {
            m_UpgradeListening.Listen(*aspect, static_cast<CGdAspectBuildingUpgradeListener*>(this),
                                      kBuildingListenerName);
            // Upgrades that the building already has are replayed through the event handler, so a
            // visual made late gets the same parts. The main parts and m_SiteModel must exist by
            // now, because the handler searches the one and tests the other.
            const std::map<std::uint32_t, std::int32_t> upgrades = aspect->GetUpgrades();
            for (const auto& upgrade : upgrades) OnUpgradeStarted(aspect, upgrade.first);
        }
    }

    if (!building->IsBuilt()) {
        // While this is 0, Update lowers the building by the share of work still left.
        m_Complete = 0;
        if (!m_SiteModel.empty()) StartConstructionSite();
    }

    // A record without flame locators simply has no fire.
    const CResBuildingBase::CTransformList flames = m_Record->GetLocators(CResBuildingBase::LOCATOR_FLAME);
    // Locators beyond kMaxFlames are never used. The call below lights the flames of a building
    // that is already damaged when its visual is made.
    m_FlameLocatorCount = std::min<std::uint32_t>(static_cast<std::uint32_t>(flames.size()), kMaxFlames);
    m_FreeFlames.assign(flames.begin(), flames.begin() + m_FlameLocatorCount);
    UpdateFlames(building);

    // Comes after the parts are built because it colours only the children that exist at the time
    // of the call.
    if (m_PlayerColor) SetPlayerColor(m_PlayerColor);

    if (local) {
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        const bool teamKnown = ids && !ids->GetTeamManager().GetTeamName(local->GetTeam()).empty();
        // Fog can hide the buildings of others, not those of the local player or of a known shared
        // team. If the local team has no name, ownership alone decides. Without a local player the
        // flags stay off and Update never hides the building for fog.
        if (building->GetOwnerID() != local->GetID() && (!teamKnown || building->GetTeam() != local->GetTeam()))
            SetFlags(GetFlags() | FlagHideInFog | FlagTrueVisibility);
    }
}

CVisBuilding::~CVisBuilding() {
    // Listeners go first, so that no building or upgrade event arrives while the parts are being
    // deleted.
    UnregisterListeners();
    m_TreeEntry.Undo();
    for (SFlame& flame : m_ActiveFlames) DeleteBuildingEffect(flame.effect);
    m_ActiveFlames.clear();
    for (std::unique_ptr<SAnimatedPart>& part : m_AnimatedParts) {
        part->node->SetLink(nullptr);
        delete part->node;
    }
    m_AnimatedParts.clear();
    for (CVisEffectNode* light : m_NightLights) DeleteBuildingEffect(light);
    m_NightLights.clear();
    delete m_ConstructionSite;
    m_ConstructionSite = nullptr;
    DeleteDecals();
    for (CVisBuildingUpgradeBase* part : m_Parts) delete part;
    m_Parts.clear();
}

void CVisBuilding::RegisterListeners() {
    // A second call while registered does nothing, so a building is not listened to twice.
    if (m_Listening || !m_Building) return;
    m_Listening.Listen(*m_Building, static_cast<CGdBuildingListener*>(this), kBuildingListenerName);
}

void CVisBuilding::UnregisterListeners() {
    m_UpgradeListening.Undo();
    m_Listening.Undo();
}

CVisEffectNode* CVisBuilding::MakeEffect(const std::string& name, CDrwNode& parent, const CMatVector3& offset,
                                         bool sound) {
    return CVisFxNodeBase::Create(name, GetScene(), parent, nullptr, nullptr, nullptr, nullptr,
                                  new CVisFxNodeMasterHelper(), offset, sound);
}

// Adds one permanent part, animated if the entry has a second name and static otherwise. A file
// that cannot be loaded drops only this part, so callers cannot assume that m_Parts has grown.
void CVisBuilding::AddModelPart(const CResModelEntry& entry) {
    CVisBuildingUpgradeBase* part = nullptr;
    try {
        if (!entry.secondName.empty())
            part = new CVisAnimatedBuildingUpgrade(this, entry.name, entry.secondName, 0, 0, 2);
        else
            part = new CVisStaticBuildingUpgrade(this, entry.name, 0u, 0u, 2);
    } catch (const CBaseStreamException&) {
        return;
    }
    // Upgrades find the part they replace or remove by this id.
    part->SetSlotId(static_cast<std::int32_t>(entry.word));
    m_Parts.push_back(part);
}

// Places one copy of the mesh on each locator of the given kind, each with its own animation leaf.
// Without the mesh nothing is added.
void CVisBuilding::AddLocatorParts(const CResModelEntry& entry, std::uint32_t locatorKind) {
    CVisManager* manager = CVisManager::GetInstance();
    const CDrwResource* mesh = manager ? manager->GetMesh(entry.name + ".drs") : nullptr;
    if (!mesh) return;
    for (const CMatMatrix43& locator : m_Record->GetLocators(locatorKind)) {
        auto part = std::make_unique<SAnimatedPart>();
        part->node = new CDrwAnimatedMeshFileNode(*mesh, GetScene(), std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
        part->node->SetTransform(locator);
        part->animation = manager->GetAnimation(entry.secondName + ".ska");
        // A missing animation still leaves the part in place; it is drawn without playing
        // anything.
        part->leaf.kind = part->animation ? CSkAnimNode::Sample : CSkAnimNode::None;
        part->leaf.animationA = part->animation;
        part->leaf.parameter = 0.0f;
        // The skeleton keeps the address of the leaf. Each part is allocated on its own, so that
        // address stays valid when m_AnimatedParts grows.
        if (CSkSkeletonInstance* instance = part->node->GetSkeletonInstance()) instance->SetAnimationTree(&part->leaf);
        if (m_PlayerColor) part->node->SetDynamicData(m_PlayerColor);
        m_AnimatedParts.push_back(std::move(part));
    }
}

// The list in keep is optional; pass one when the effects have to be removed again before the
// building goes.
void CVisBuilding::AddLocatorEffects(const std::string& name, std::uint32_t locatorKind,
                                     std::vector<CVisEffectNode*>* keep) {
    for (const CMatMatrix43& locator : m_Record->GetLocators(locatorKind)) {
        CVisEffectNode* effect = MakeEffect(name, *this, locator.t, true);
        if (keep) keep->push_back(effect);
    }
}

void CVisBuilding::StartConstructionSite() {
    // The old site is deleted and the pointer cleared before the new one is made, so a failed load
    // leaves null rather than a dangling pointer.
    delete m_ConstructionSite;
    m_ConstructionSite = nullptr;
    try {
        m_ConstructionSite = new CVisStaticBuildingUpgrade(this, m_SiteModel, 1.0f, 1);
    } catch (const CBaseStreamException&) {
        return;
    }
    // The dust hangs on the site's node and so follows it when Update holds the site at ground
    // level.
    CVisEffectNode* dust = MakeEffect(kDustEffect, m_ConstructionSite->GetNode(), CMatVector3(), true);
    SFxContext& context = dust->GetOwnContext();
    context.startTime = context.endTime = context.currentTime = 0.0f;
}

// Only starts the fade; m_ConstructionSite stays set until RemoveUpgradePart is called with it or
// a new site replaces it.
void CVisBuilding::FadeOutConstructionSite() {
    if (!m_ConstructionSite) return;
    m_ConstructionSite->FadeOut();
    m_ConstructionSite->StartFade(1.0f, 0);
}

void CVisBuilding::SetPlayerColor(CDspMaterialDynamicData* colour) {
    m_PlayerColor = colour;
    // Only direct children are visited, and the health bar is coloured separately below.
    for (CDrwNode* child : GetChildren()) child->SetDynamicData(colour);
    if (GetOverlays() && GetOverlays()->healthBar) GetOverlays()->healthBar->SetDynamicData(colour);
}

std::unique_ptr<CVisHealthBar> CVisBuilding::CreateHealthBar() {
    // A destroyed or dead building gets no bar. The percentage becomes a fraction for the bar: 75
    // gives 0.75.
    if (!m_Building || !m_Building->IsAlive()) return nullptr;
    const CMatVector3 anchor = GetNotificationOffset();
    return std::make_unique<CVisHealthBar>(*this, static_cast<float>(m_Building->GetHealthPercent()) * 0.01f,
                                           anchor.x, anchor.y, anchor.z);
}

// Matches the number of burning flames to the damage, then sets the strength of all of them. With
// 8 locators and 40 percent health the damage is 0.6, and 4.8 rounds down to 4 flames.
void CVisBuilding::UpdateFlames(CGdBuilding* building) {
    if (!building) return;
    const std::uint8_t health = building->GetHealthPercent();
    if (health >= 100) return;
    const float damage = 1.0f - static_cast<float>(health) * 0.01f;
    auto wanted = static_cast<std::int64_t>(std::floor(static_cast<float>(m_FlameLocatorCount) * damage));
    // Slight damage still shows one flame: at 97 percent with 8 locators the product is about 0.24
    // and rounds down to 0, which is raised to 1. At 99 percent it stays 0.
    if (damage > 0.02f) wanted = std::max<std::int64_t>(wanted, 1);
    // The signed difference picks the loop. With 4 wanted and 6 burning it is -2, so the first
    // loop is skipped and the second puts out two flames.
    const std::int64_t delta = wanted - static_cast<std::int64_t>(m_ActiveFlameCount);

    // The minimum of one also applies to a building without flame locators; there the empty free
    // list ends the loop and keeps the modulo below from dividing by zero.
    for (std::int64_t i = 0; i < delta && !m_FreeFlames.empty(); ++i) {
        const std::size_t pick = static_cast<std::size_t>(ResRand()) % m_FreeFlames.size();
        const CMatMatrix43 locator = m_FreeFlames[pick];
        CVisEffectNode* effect = MakeEffect(kFireEffect, *this, locator.t, false);
        SFxContext& context = effect->GetOwnContext();
        context.startTime = context.endTime = context.currentTime = 0.0f;
        m_ActiveFlames.push_back({locator, effect});
        // Only the flame lit when none burns gets the sound. It is then at index 0 of
        // m_ActiveFlames, which the removal loop relies on.
        if (m_ActiveFlameCount == 0) IVisSound::Get().PlayEffectSound(kEffectGroup, *effect, *effect);
        m_FreeFlames.erase(m_FreeFlames.begin() + static_cast<std::ptrdiff_t>(pick));
        ++m_ActiveFlameCount;
    }
    for (std::int64_t i = 0; i < -delta && !m_ActiveFlames.empty(); ++i) {
        // The first flame carries the sound: it goes last.
        const std::size_t count = m_ActiveFlames.size();
        // With three flames burning this picks index 1 or 2; index 0 is picked only when it is the
        // last one left.
        const std::size_t index = count == 1 ? 0 : 1 + static_cast<std::size_t>(ResRand()) % (count - 1);
        // The locator goes back to the free list before its entry is erased, so a later flame can
        // use the place again.
        m_FreeFlames.push_back(m_ActiveFlames[index].transform);
        DeleteBuildingEffect(m_ActiveFlames[index].effect);
        m_ActiveFlames.erase(m_ActiveFlames.begin() + static_cast<std::ptrdiff_t>(index));
        --m_ActiveFlameCount;
    }

    // Existing flames are updated too, and none falls below a quarter: damage 0.1 gives 0.25,
    // damage 0.6 gives 0.6.
    const float strength = std::max(damage, 0.25f);
    for (SFlame& flame : m_ActiveFlames) {
        flame.effect->GetOwnContext().size = strength;
        flame.effect->GetOwnContext().power = strength;
    }
}

// Takes the part out of its member before deleting it, so no later search can find a dead pointer.
// A part that this building does not hold is ignored and not deleted.
void CVisBuilding::RemoveUpgradePart(CVisBuildingUpgradeBase* part) {
    if (part && part == m_ConstructionSite) {
        m_ConstructionSite = nullptr;
        delete part;
        return;
    }
    auto it = std::find(m_Parts.begin(), m_Parts.end(), part);
    if (it == m_Parts.end()) return;
    m_Parts.erase(it);
    delete part;
}

// Compares addresses only and never reads the part, so it can be asked about a pointer whose part
// may already be gone.
bool CVisBuilding::HoldsPart(const CVisBuildingUpgradeBase* part) const {
    return part && (part == m_ConstructionSite || std::find(m_Parts.begin(), m_Parts.end(), part) != m_Parts.end());
}

// Changes only the visible bit; Update goes on advancing the hidden parts, so they reappear at the
// current point of their cycle.
void CVisBuilding::HideAnimatedParts(int hide) {
    for (std::unique_ptr<SAnimatedPart>& part : m_AnimatedParts) {
        const std::uint32_t flags = part->node->GetFlags();
        part->node->SetFlags(hide ? flags & ~CDrwNode::FlagVisible : flags | CDrwNode::FlagVisible);
    }
}

// The current decal is unlinked and parked rather than deleted, so that OnUpgradeCancelled can
// bring it back. Only one is parked: an older one is deleted first. If the mesh or the terrain is
// missing, the old decal is still parked and m_Decal stays null.
void CVisBuilding::CreateDecal(const std::string& name) {
    if (m_Decal) {
        m_Decal->SetLink(nullptr);
        DeleteDecalNode(m_PendingDecal);
        m_PendingDecal = m_Decal;
        m_Decal = nullptr;
    }
    CVisManager* manager = CVisManager::GetInstance();
    const CDrwResource* mesh = manager ? manager->GetMesh(name + ".drs") : nullptr;
    if (!mesh || !m_Terrain) return;
    m_Decal = new CTrnDecalNodeStatic(&m_Terrain->GetMain(), *mesh, GetScene(),
                                      std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
}

void CVisBuilding::DeleteDecals() {
    DeleteDecalNode(m_Decal);
    DeleteDecalNode(m_PendingDecal);
}

bool CVisBuilding::Update(CDspView& view) {
    const CVisTime* clock = CVisTime::GetInstance();
    // Without a clock each call counts as a new frame, so the check below does not stop it.
    const std::uint64_t frame = clock ? clock->GetFrameCount() : GetLastUpdateFrame() + 1;
    if (GetLastUpdateFrame() == frame && clock) return true;
    const double now = CVisTime::SecondsOrZero();

    if (!m_Complete && m_Building) {
        CMatMatrix43 transform = GetLocalTransform();
        // The position is read from the building each time, so the drop below is not added to the
        // drop of the frame before.
        transform.t = m_Building->GetWorldPosition();
        const auto* build =
            dynamic_cast<const CGdAspectBuildingBuild*>(m_Building->GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
        // A total of zero would divide by zero; the building then stands at its full height.
        if (build && build->GetTotal() != 0) {
            // The share of work left sets the depth: 30 of 120 steps left gives 0.25, so a
            // building 8 units high stands 2 units below its place.
            const float left = static_cast<float>(build->GetRemaining()) / static_cast<float>(build->GetTotal());
            const float drop = m_Building->GetBoundingBoxMaxY() * left;
            transform.t.y -= drop;
            // The site and the ring stay on the ground while the building rises.
            CMatMatrix43 up;
            up.t.y = drop;
            if (m_ConstructionSite) m_ConstructionSite->GetNode().SetTransform(up);
            if (GetOverlays() && GetOverlays()->donut) GetOverlays()->donut->SetTransform(up);
        }
        SetTransform(transform);
    } else if (m_Sinking && m_Building && m_SinkRamp) {
        // The ramp advances by the time since the last sinking step, which OnDestruction starts
        // off.
        m_SinkRamp->Advance(static_cast<float>(now - m_LastSinkTime));
        m_LastSinkTime = now;
        CMatMatrix43 transform = GetLocalTransform();
        transform.t = m_Building->GetWorldPosition();
        transform.t.y -= m_Building->GetBoundingBoxMaxY() * m_SinkRamp->current;
        SetTransform(transform);
    }

    for (std::unique_ptr<SAnimatedPart>& part : m_AnimatedParts) {
        const float duration = part->animation ? part->animation->GetDuration() : 0.0f;
        if (duration > 0.0f) {
            // The whole cycles are cut off while the value is still a double, which keeps the
            // phase exact after a long running time. At 7.5 seconds and a duration of 2 the result
            // is 0.75.
            const double cycles = now / duration;
            part->leaf.parameter = static_cast<float>(cycles - std::floor(cycles));
        }
        part->node->Update(view);
    }

    // The clock gives the day as a fraction, so 0.5 is 12 o'clock. Without a clock the hour is 0
    // and counts as night. The list of lights serves as the current state, so a request is
    // repeated until the lights match the hour.
    const float hour = (clock ? clock->GetTime() : 0.0f) * 24.0f;
    if (!m_NightLights.empty() && hour > 4.0f && hour < 20.0f)
        UpdateNightLights(false);
    else if (m_NightLights.empty() && (hour <= 4.0f || hour >= 20.0f))
        UpdateNightLights(true);

    if (GetOverlays() && GetOverlays()->healthBar && m_Building) {
        const auto* health =
            dynamic_cast<const CGdAspectAttributesBase*>(m_Building->GetAspect(CGdAspect::TYPE_HEALTH));
        if (health) {
            // A building with a build aspect is measured against its record health times its
            // level: with 500 at level 3, a current health of 750 fills half the bar.
            const float maximum = m_Building->GetAspect(CGdAspect::TYPE_BUILDING_BUILD)
                                      ? m_Record->GetHealth() * static_cast<float>(m_Building->GetLevel())
                                      : health->GetMaximum();
            if (maximum != 0.0f) GetOverlays()->healthBar->SetFill(health->GetCurrent() / maximum);
        }
    }

    CVisNotificationNode::Update(view);
    // Hidden while fog hides it (only when it takes part in the fog).
    SetVisible(!(IsFogged() && (GetFlags() & FlagHideInFog)));
    SetLastUpdateFrame(frame);
    return true;
}

// Acts on about one call in 200 and otherwise returns with nothing changed; Update simply asks
// again in a later frame.
void CVisBuilding::UpdateNightLights(bool on) {
    // One building at a time switches, over many frames.
    if (ResRand() % 200 != 0) return;
    if (!on) {
        for (CVisEffectNode* light : m_NightLights) DeleteBuildingEffect(light);
        m_NightLights.clear();
        return;
    }
    if (!m_Building || !m_Building->IsRTS()) return;
    // An effect entry of kind 42 is preferred; failing that, the first entry of that kind is taken
    // whatever its extension.
    const CResModelEntry* entry = m_Record->GetModelList().FindEntryByExtension(42, ".xml");
    if (!entry) {
        for (const CResModelEntry& any : m_Record->GetModelList().GetEntries())
            if (any.kind == 42) {
                entry = &any;
                break;
            }
    }
    if (entry) AddLocatorEffects(entry->name, kNightLightLocator, &m_NightLights);
}

// ---- building events ----

void CVisBuilding::OnVisPositionChanged(CGdEntityPositioned* entity, const CMatVector3&) {
    SetTransform(entity->GetTransform());
    // A negative index means that the node is not in the tree, and only listed elements may be
    // moved.
    if (IDrwScene* scene = GetScene(); scene && scene->GetDAQ().FindCellIndex(this) >= 0)
        scene->GetDAQ().MoveElement(this, kBuildingTreeList, GetTreeBox());
}

void CVisBuilding::OnDestruction(CGdBuilding* building, std::uint32_t steps) {
    m_LastSinkTime = CVisTime::SecondsOrZero();
    m_Sinking = 1;
    // The division is between integers, so 57 steps give 5 seconds of sinking.
    const float duration = static_cast<float>(steps / 10);
    m_SinkRamp = std::make_unique<SVisRamp>();
    m_SinkRamp->Set(0.0f, 1.0f, duration);
    RemoveHealthBar();
    RemoveDonut();
    const CMatVector3 position = building->GetWorldPosition();
    // The dust stands at a world position and not under this node, so it does not sink with the
    // building.
    new CVisPositionedFXNode(GetScene(), kDustEffect, CGeoAABox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), position,
                             duration, true);
    IVisSound::Get().Play3d(kDestroyedSound, kEffectGroup, position, SVisSound3d{80.0f, 4.0f, 1, 1.0f, 1.0f, 2});
}

void CVisBuilding::OnBuildingDestroyed(CGdBuilding* building) {
    // In the editor a deletion goes through the undo list: nothing may appear behind its back.
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (building->GetType() == kSpawnBuildingType && !(ids && ids->GetState() == CGdIdAdministration::STATE_EDITOR))
        IVisBuildingSpawn::Get().SpawnOnDeletion(*building);
    // The order matters: listeners are undone while the building still exists, then the manager
    // forgets this node, and only then is it deleted. No member may be touched after the last
    // line.
    UnregisterListeners();
    m_Building = nullptr;
    CVisManager::EraseEntityNode(*building, this);
    delete this;
}

void CVisBuilding::OnHit(CGdBuilding* building, std::uint32_t, std::uint32_t kind, CGdDamageList& damage,
                         std::uint32_t action) {
    IVisSound& sound = IVisSound::Get();
    const CMatVector3 position = building->GetWorldPosition();
    // The striking attack's second kind byte names its weapon sound set (0 for spells and scripts).
    if (sound.IsInHearingRange(position) && (kind == 1 || kind == 2 || kind == 4))
        sound.PlayWeaponSound(position, damage.SubType, action);
    // The flames follow each hit, even when it is too far away to be heard.
    UpdateFlames(building);
}

void CVisBuilding::OnBuildEvent(CGdBuilding* building) { UpdateFlames(building); }

void CVisBuilding::OnDelivery(CGdBuilding*, std::uint32_t, std::uint32_t amount, std::uint32_t figure) {
    const CGdPlayer* local = BuildingLocalPlayer();
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    const CGdEntity* deliverer = ids ? ids->GetEntity(figure) : nullptr;
    // Digits appear only for goods brought by one of the local player's own entities; an id that
    // leads to nothing shows none. The option below is off by default.
    if (!local || !deliverer || deliverer->GetOwnerID() != local->GetID()) return;
    if (!CConfig::GetInstance().GetBool("VisMain", "OptionRenderBuildingDeliverDigits", false)) return;
    const std::wstring text = std::to_wstring(amount);
    new CVisDigit(*this, text, "Large", CMatVector3(), 0xFF00FF00u, false);
}

void CVisBuilding::OnConstructionComplete(CGdBuilding* building) {
    m_Complete = 1;
    // Update stops correcting the height once m_Complete is set, so what is left of the drop has
    // to be removed here.
    CMatMatrix43 transform = GetLocalTransform();
    transform.t = building->GetWorldPosition();
    SetTransform(transform);
    FadeOutConstructionSite();
}

void CVisBuilding::OnDecalChanged(CGdBuilding* building) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (!ids || ids->GetState() != CGdIdAdministration::STATE_EDITOR) return;
    for (const CResModelEntry& entry : m_Record->GetModelList().GetEntries()) {
        if (entry.kind != 2 || (entry.flags & 1)) continue;
        if (building->GetFlags() & CGdBuilding::FLAG_DECAL_DISABLED)
            CreateDecal(entry.name);
        else
            DeleteDecals();
    }
}

// ---- upgrade events ----

void CVisBuilding::OnUpgradeStarted(CGdAspectBuildingUpgrade* aspect, std::uint32_t upgradeId) {
    // Also called by the constructor for upgrades that already exist. The site appears, and the
    // animated parts are hidden, only while the upgrade is running; in other states just the parts
    // are exchanged.
    const CResBuildingUpgrade upgrade = m_RecordCopy.GetUpgrade(static_cast<std::uint16_t>(upgradeId));
    const std::uint32_t start = aspect->GetStartStep();
    const std::uint32_t end = aspect->GetEndStep();
    if (aspect->GetUpgradeState(upgradeId) == CGdAspectBuildingUpgrade::STATUS_RUNNING && !m_SiteModel.empty()) {
        StartConstructionSite();
        HideAnimatedParts(1);
    }
    // The work model list names the parts that give way. For each entry the first part with the
    // same slot id fades out over the span of the upgrade.
    for (const CResModelEntry& replaced : upgrade.GetWorkModelList().GetEntries()) {
        for (CVisBuildingUpgradeBase* part : m_Parts) {
            if (part->GetSlotId() != static_cast<std::int32_t>(replaced.word)) continue;
            part->FadeOut();
            part->SetTimeWindow(start, end, replaced.flags);
            break;
        }
    }
    // The new parts come after the loop above, because they carry slot ids too and could otherwise
    // be taken for parts to fade out.
    AddUpgradeParts(upgrade, aspect);
    UpdateWorldTransform();
}

// Without an aspect the time span is 0 to 0. A decal entry parks the present decal, effect entries
// without a second name are passed over, and a part that fails to load does not stop the rest.
void CVisBuilding::AddUpgradeParts(const CResBuildingUpgrade& upgrade, CGdAspectBuildingUpgrade* aspect) {
    const std::uint32_t start = aspect ? aspect->GetStartStep() : 0;
    const std::uint32_t end = aspect ? aspect->GetEndStep() : 0;
    for (const CResModelEntry& entry : upgrade.GetModelList().GetEntries()) {
        if (entry.kind == 2) {
            CreateDecal(entry.name);
            continue;
        }
        CVisBuildingUpgradeBase* part = nullptr;
        try {
            if (!entry.secondName.empty())
                part = new CVisAnimatedBuildingUpgrade(this, entry.name, entry.secondName, start, end, entry.flags);
            else if (IsEffectName(entry.name))
                continue;
            else
                part = new CVisStaticBuildingUpgrade(this, entry.name, start, end, entry.flags);
        } catch (const CBaseStreamException&) {
            continue;
        }
        part->SetSlotId(static_cast<std::int32_t>(entry.word));
        part->FadeIn();
        m_Parts.push_back(part);
    }
}

void CVisBuilding::OnUpgradeFinished(CGdAspectBuildingUpgrade*) {
    FadeOutConstructionSite();
    const CGdPlayer* local = BuildingLocalPlayer();
    if (local && m_Building && m_Building->GetOwnerID() == local->GetID())
        IVisSound::Get().Play2d(kUpgradeReadySound, kInterfaceGroup, 1);
    HideAnimatedParts(0);
    // The replaced decal is given up here; from now on a cancellation has nothing to restore.
    DeleteDecalNode(m_PendingDecal);
}

// Turns the exchange around: parts on their way out come back and new ones fade out. Parts in
// other states keep their direction, though the fade is restarted for them too.
void CVisBuilding::OnUpgradeCancelled(CGdAspectBuildingUpgrade*) {
    for (CVisBuildingUpgradeBase* part : m_Parts) {
        if (part->GetState() == CVisFadeNode::StateFadingOut)
            part->FadeIn();
        else if (part->GetState() == CVisFadeNode::StateFadingIn)
            part->FadeOut();
        part->RestartFade(1.0f, part->GetMode());
    }
    // The new decal is deleted before the parked one takes its place. Without a parked decal the
    // current one stays.
    if (m_PendingDecal) {
        DeleteDecalNode(m_Decal);
        m_Decal = m_PendingDecal;
        m_PendingDecal = nullptr;
        // CreateDecal took the link away when it parked the decal, so it needs a new one to follow
        // the building again.
        m_Decal->SetLink(std::make_unique<CDrwNodeLinkDefault>(this, CMatVector3()));
    }
    FadeOutConstructionSite();
    HideAnimatedParts(0);
}

void CVisBuilding::OnUpgradeRemoved(CGdAspectBuildingUpgrade*, std::uint32_t upgradeId) {
    // Only RTS buildings have a filled m_RecordCopy to look the upgrade up in.
    if (!m_Building || !m_Building->IsRTS()) return;
    const CResBuildingUpgrade upgrade = m_RecordCopy.GetUpgrade(static_cast<std::uint16_t>(upgradeId));
    // One part per call.
    for (const CResModelEntry& entry : upgrade.GetModelList().GetEntries()) {
        auto it = std::find_if(m_Parts.begin(), m_Parts.end(), [&](const CVisBuildingUpgradeBase* part) {
            return part->GetSlotId() == static_cast<std::int32_t>(entry.word);
        });
        // An entry whose part is not held is passed over, and the search goes on with the next
        // entry.
        if (it == m_Parts.end()) continue;
        CVisBuildingUpgradeBase* part = *it;
        m_Parts.erase(it);
        delete part;
        return;
    }
}
