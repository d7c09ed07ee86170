/*
 * Turns events from the configuration, the id administration and the script host into changes of
 * the running visualisation. A configuration key is written into a fresh copy of the display's
 * options, which is then applied as a whole. Entity events find the entity's visual in the
 * visualisation manager's node map and hang an effect or a team colour on it; an entity without a
 * visual is passed over. Script calls reach figures by tag or reference, add and remove fog-of-war
 * revealers, and show or hide nodes. Cut scenes, dialogues and the configuration share the
 * process-wide overlay switches, so the last writer wins.
 */
#include <strings.h>

#include "DspBaseTextures.h"
#include "GdAspect.h"
#include "GdAspectCollision.h"
#include "GdAspectNPCTag.h"
#include "GdEntity.h"
#include "GdEntityPositioned.h"
#include "GdEntityQuery.h"
#include "GdEntityRef.h"
#include "GdIdAdministration.h"
#include "GdPlayer.h"
#include "GeoMesh.h"
#include "MtlDiffuseSpecularMaskedColorRuntimeData.h"
#include "ResMain.h"
#include "ResSpell.h"
#include "TrnFogOfWar.h"
#include "VisFOW.h"
#include "VisFxNode.h"
#include "VisMain.h"
#include "SkAnimation.h"
#include "VisBuilding.h"
#include "VisManager.h"
#include "VisNode.h"
#include "VisTerrain.h"
#include "VisSoundMain.h"

namespace {
// Sections and keys match without regard to case, so "optionfog" sets the same switch as
// "OptionFog".
bool Is(const std::string& key, const char* name) { return strcasecmp(key.c_str(), name) == 0; }

// Changes only the given bit: word 0x05 with bit 0x04 off becomes 0x01, and the other options in
// the word stay as they were.
void SetOptionBit(std::uint32_t& word, std::uint32_t bit, bool on) {
    word = on ? word | bit : word & ~bit;
}

// The variant selects one of the effect names in the spell's record; the handlers below ask for 2
// to 6, one for each kind of event. An empty name means there is no effect to start.
std::string VisEventSpellEffectName(std::uint32_t spellId, int variant) {
    return CResMain::GetInstance().SpellGet(spellId).GetEffectName(std::uint32_t(variant));
}

// A figure's effect with the skeleton and attachment points of its visual on both sides, with sound.
void VisEventPlayOnFigure(CVisNode& node, const std::string& file) {
    CVisFxNodeBase::Create(file, node.GetScene(), node, &node, &node, node.GetSkeleton(), node.GetSkeleton(),
                           new CVisFxNodeMasterHelper(node.GetAttachmentTable(), node.GetAttachmentTable()),
                           CMatVector3(), true);
}

// The record of the spell entity acting on the figure: from the figure's link to it, else its sub-category.
std::uint32_t VisEventSpellTypeOf(const CGdEntity& figure, const CGdEntity& spell) {
    // The first link with the spell entity's id decides; a figure without links falls straight
    // through to the sub-category.
    for (const CGdEntity::SSpellLink& link : figure.GetSpellLinks())
        if (link.spellId == spell.GetID()) return link.spellType;
    return spell.GetSubCategory();
}
}  // namespace

// Category, sub-category and id together form the key, so all three must equal the values the node
// is stored under. A null entity, a missing manager and an unknown entity all give null, which
// lets callers get by with one test. The manager keeps ownership of the node.
CVisNode* CVisMain::FindNode(const CGdEntity* entity) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!entity || !manager) return nullptr;
    const auto& nodes = manager->GetEntityNodes();
    const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
    return it == nodes.end() ? nullptr : it->second;
}

// Each key reads the member of the value that fits its type: m_Bool for switches, m_Int for
// qualities, m_Float for distances and times. The change goes into the copied options first and
// reaches the display only through ApplyDisplayOptions at the end.
void CVisMain::OnConfigChanged(const std::string& section, const std::string& key, CConfigValue value) {
    // Defaults written back while the root is still being built reach here before the terrain exists.
    if (!m_Terrain) return;
    // One key changes one switch of the display's current block: whatever the editor's view switches set
    // since the root read its options stays.
    if (const CDspBaseMain* display = DspGetDisplay()) m_DisplayOptions = display->GetDisplayParameters();
    // Keys of other sections change nothing in here but still run through the apply and grass
    // steps below.
    if (Is(section, "VisMain")) {
        std::uint32_t& bits = m_DisplayOptions.features;
        const bool on = value.m_Bool != 0;
        if (Is(key, "OptionShadowMap"))
            SetOptionBit(bits, 0x04, on);
        else if (Is(key, "OptionShadowMapFilter")) m_DisplayOptions.shadowMapQuality = value.m_Int;
        else if (Is(key, "OptionLighting"))
            SetOptionBit(bits, 0x01, on);
        else if (Is(key, "OptionFog"))
            SetOptionBit(bits, 0x02, on);
        else if (Is(key, "OptionShadowObjects"))
            SetOptionBit(bits, 0x08, on);
        else if (Is(key, "OptionTextureSizeBias")) m_DisplayOptions.textureSizeBias = value.m_Float;
        else if (Is(key, "OptionWaterQuality")) m_DisplayOptions.waterQuality = value.m_Int;
        else if (Is(key, "OptionEnableAutoExposure"))
            SetOptionBit(bits, 0x80, on);
        else if (Is(key, "OptionEnableSkydome"))
            SetOptionBit(bits, 0x100, on);
        else if (Is(key, "OptionEnableGrass"))
            SetOptionBit(bits, 0x200, on);
        else if (Is(key, "OptionTerrainTextureAnisotropy")) {
            // The setter has to come before the refresh, so that the refresh works with the new
            // value.
            m_Terrain->SetTextureAnisotropy(value.m_Int);
            m_Terrain->RefreshTextures();
        } else if (Is(key, "ShowTerrainTransition")) {
            // Written as an integer or a switch, depending on who sets it.
            m_Terrain->SetShowTransitions(value.m_Int != 0 || value.m_Bool != 0 ? 1 : 0);
            m_Terrain->RefreshTextures();
        }
        else if (Is(key, "FilterMaxDistance")) m_FilterDistance = value.m_Float;
        else if (Is(key, "OptionRenderHealthbars")) GetOverlaySwitches().healthBars = on;
        else if (Is(key, "OptionRenderDonuts")) GetOverlaySwitches().donuts = on;
        else if (Is(key, "OptionRenderDigits")) GetOverlaySwitches().digits = on;
        else if (Is(key, "OptionRenderFigureDamageDigits")) GetOverlaySwitches().damageDigits = on;
        else if (Is(key, "OptionRenderBuildingDeliverDigits")) GetOverlaySwitches().deliverDigits = on;
        else if (Is(key, "OptionEnableFlatshades")) m_FlatShades = on ? 1 : 0;
        // Glow stays on whatever the value.
        else if (Is(key, "OptionEnableGlow"))
            SetOptionBit(bits, 0x20, true);
        else if (Is(key, "OptionFOWInterval")) {
            // Without a fog of war the interval is dropped; nothing here remembers it for later.
            if (m_FogOfWar) m_FogOfWar->SetUpdateInterval(value.m_Float);
        }
        else if (Is(key, "OptionGama")) {
            // Kept in the root even when there is no display to take it at the moment.
            m_Gamma = value.m_Float;
            if (CDspBaseMain* display = DspGetDisplay()) display->SetGamma(m_Gamma);
        }
    }
    // Bits set above have no effect until this call. The grass switch is handed to the terrain
    // separately, from bit 0x200 of the same options.
    ApplyDisplayOptions();
    m_Terrain->ShowGrass((m_DisplayOptions.features & 0x200) != 0);
    // Comes after ApplyDisplayOptions, so the new bias has been passed on before the textures are
    // loaded again.
    if (Is(key, "OptionTextureSizeBias")) {
        if (CDspBaseTextures* textures = DspGetTextures()) textures->ReloadAll();
    }
}

// --- id administration ---

void CVisMain::OnEntityCreate(CGdEntity* entity) { CreateEntityNode(entity); }

// Plays the spawn effect on a travelling figure; other categories and figures without a visual are
// ignored.
void CVisMain::OnPlayerTravel(CGdEntity* figure) {
    if (!figure || figure->GetCategory() != CGdEntity::CATEGORY_FIGURE) return;
    if (CVisNode* node = FindNode(figure)) VisEventPlayOnFigure(*node, "base/gfx/effects/Effect_Spawn_Unit.xml");
}

// The previous team is not needed, because the colour is worked out anew from the entity as it is
// now and from the local player.
void CVisMain::OnTeamChange(CGdEntity* entity, std::uint32_t) {
    if (!entity) return;
    const std::uint32_t category = entity->GetCategory();
    if (category != CGdEntity::CATEGORY_FIGURE && category != CGdEntity::CATEGORY_BUILDING) return;
    CVisNode* node = FindNode(entity);
    if (!node) return;

    // Buildings always count as rts, figures only with unit category 2. A figure whose node lacks
    // IVisScriptFigure keeps false.
    bool rts = category == CGdEntity::CATEGORY_BUILDING;
    if (const auto* figure = dynamic_cast<const IVisScriptFigure*>(node); figure && !rts)
        rts = figure->GetUnitCategory() == 2;
    const CMtlDiffuseSpecularMaskedColorRuntimeData* colour = VisEntityTeamColour(*entity, GetLocalPlayer(), rts);
    // Without a colour for the entity the node keeps the one it has.
    if (!colour) return;
    // The manager's records are only read when drawn.
    node->SetPlayerColor(const_cast<CMtlDiffuseSpecularMaskedColorRuntimeData*>(colour));
}

// Only objects get the loot effect. They are given no skeletons and an empty helper, unlike the
// figures in VisEventPlayOnFigure.
void CVisMain::OnLootChanged(CGdEntity* entity) {
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_OBJECT) return;
    if (CVisNode* node = FindNode(entity))
        CVisFxNodeBase::Create("base\\gfx\\effects\\Effect_Loot_Unit.xml", node->GetScene(), *node, nullptr, nullptr,
                               nullptr, nullptr, new CVisFxNodeMasterHelper(), CMatVector3(), true);
}

// The source plays no part: the effect is tied to the target's id and node. FindNode turns a null
// target into a null node, so target->GetID() is reached only with a real entity.
void CVisMain::OnSpellEffect(CGdEntity*, CGdEntity* target, std::uint32_t spellId) {
    CVisNode* node = FindNode(target);
    if (!node) return;
    const std::string name = VisEventSpellEffectName(spellId, 3);
    if (!name.empty()) CVisFXNode::CreateLinkForEntity(target->GetID(), node, name, 0.0f);
}

// The link carries the source's id while the effect hangs on the target's node. The source
// therefore has to exist but needs no visual of its own.
void CVisMain::OnSpellEffectBuilding(CGdEntity* source, CGdEntity* target, std::uint32_t spellId) {
    CVisNode* to = FindNode(target);
    if (!source || !to) return;
    CVisFXNode::CreateLinkForEntity(source->GetID(), to, VisEventSpellEffectName(spellId, 2), 0.0f);
}

// Needs no entity or node, only the scene. The box reaches 1 unit from its centre along each axis.
void CVisMain::OnSpellEffectAtPosition(std::uint32_t spellId, const CMatVector3& position) {
    const std::string name = VisEventSpellEffectName(spellId, 5);
    if (!name.empty()) new CVisImpactFXNode(m_Scene.get(), name, CGeoAABox(-1, -1, -1, 1, 1, 1), position);
}

// The spell id is ignored, so every resisted spell shows the same effect.
void CVisMain::OnSpellEffectLink(CGdEntity*, CGdEntity* target, std::uint32_t) {
    // The target resisted.
    if (!target || target->GetCategory() != CGdEntity::CATEGORY_FIGURE) return;
    if (CVisNode* node = FindNode(target)) VisEventPlayOnFigure(*node, "base\\gfx\\effects\\Effect_Misc_Resist.xml");
}

// The spell arrives as an entity, so its record number has to be found through VisEventSpellTypeOf
// before the effect name can be looked up. A node that was found proves the figure is not null,
// which makes dereferencing it valid.
void CVisMain::OnSpellEffectFigure(CGdEntity* figure, CGdEntity* spell) {
    CVisNode* node = FindNode(figure);
    if (!node || !spell) return;
    const std::string name = VisEventSpellEffectName(VisEventSpellTypeOf(*figure, *spell), 4);
    if (!name.empty()) new CVisSpellBuffFXNode(spell, name, m_Scene.get(), *node);
}

// Works like OnSpellEffect with variant 6, on the one entity that the event names.
void CVisMain::OnSpellEvent19(CGdEntity* entity, std::uint32_t spellId) {
    CVisNode* node = FindNode(entity);
    if (!node) return;
    const std::string name = VisEventSpellEffectName(spellId, 6);
    if (!name.empty()) CVisFXNode::CreateLinkForEntity(entity->GetID(), node, name, 0.0f);
}

// --- script host ---

IVisScriptFigure* CVisMain::FindScriptFigure(const std::string& tag) {
    // Gives null when there is no id administration, the tag is unknown, the entity is no figure,
    // or its node does not implement IVisScriptFigure. The cast is dynamic because the interface
    // stands beside the node class, and it passes a null node through as null.
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    CGdEntity* entity = ids ? ids->GetEntityByTag(tag) : nullptr;
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_FIGURE) return nullptr;
    return dynamic_cast<IVisScriptFigure*>(FindNode(entity));
}

// Takes a reference where FindScriptFigure takes a tag, so the same checks are made here.
void CVisMain::PlayOneTimeAnim(const CGdEntityRef& ref, const std::string& animation, std::uint32_t value) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    CGdEntity* entity = ids ? ids->GetEntityByRef(ref) : nullptr;
    if (!entity || entity->GetCategory() != CGdEntity::CATEGORY_FIGURE) return;
    if (auto* figure = dynamic_cast<IVisScriptFigure*>(FindNode(entity))) figure->PlayOneTimeAnimation(animation, value);
}

void CVisMain::FigureFreeze(const std::string& tag) {
    if (IVisScriptFigure* figure = FindScriptFigure(tag)) figure->Freeze();
}

// Any value other than zero hides the weapons; zero shows them again.
void CVisMain::FigureHideWeapons(const std::string& tag, std::uint32_t hide) {
    if (IVisScriptFigure* figure = FindScriptFigure(tag)) figure->HideWeapons(hide != 0);
}

// The source tag only has to name an existing entity. What the target puts on is decided by
// DressAvatarMount, and an unknown target ends as a null figure.
void CVisMain::FigureCopyEquipment(const std::string& sourceTag, const std::string& targetTag) {
    const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
    if (!ids || !ids->GetEntityByTag(sourceTag)) return;
    CGdEntity* target = ids->GetEntityByTag(targetTag);
    if (auto* figure = dynamic_cast<IVisScriptFigure*>(FindNode(target))) figure->DressAvatarMount();
}

// The key is what FOWCover later uses to take the revealer away again. Nothing is stamped or
// revealed without a fog of war.
void CVisMain::FOWDiscover(std::int32_t key, const CMatVector2& position, float radius, float eyeHeight,
                           std::int32_t) {
    if (!m_FogOfWar) return;
    const float at[2] = {position.x, position.y};
    m_FogOfWar->AddRevealer(key, at, radius, eyeHeight);
    // Buildings in the uncovered area block the sight over it up to their height.
    CGdEntityQuery buildings(position, radius, std::uint64_t(1) << CGdEntity::CATEGORY_BUILDING);
    while (const CGdEntityPositioned* building = buildings.Next()) {
        // A building without a mesh collision aspect or a blocking shape has no outline to stamp
        // and is skipped.
        const auto* collision = dynamic_cast<const CGdAspectCollisionMesh*>(building->GetAspect(CGdAspect::TYPE_COLLISION));
        const CGeoMesh* shape = collision ? collision->GetBlockingShape() : nullptr;
        const CVisNode* node = FindNode(building);
        if (!shape || !node) continue;
        const CDrwVolumes& volumes = node->GetVolumes();
        // The Position volume is preferred and Draw is the fallback; a node with neither has no
        // known height and is skipped.
        const CDrwVolumes::EType kind = volumes.IsSet(CDrwVolumes::Position) ? CDrwVolumes::Position : CDrwVolumes::Draw;
        if (!volumes.IsSet(kind)) continue;
        const CGeoAABox& box = volumes.GetBBox(kind);
        // The height is the box's extent along y: a box from y 2 to y 9.5 blocks sight up to 7.5
        // units.
        GetTerrainFogOfWar()->StampOccluder(*shape, building->GetTransform(), box.max.y - box.min.y, 128);
    }
}

void CVisMain::FOWCover(std::int32_t key) {
    if (m_FogOfWar) m_FogOfWar->RemoveRevealers(key);
}

// Damage and delivery digits keep their settings; only the switches that CutSceneEnd restores are
// lowered.
void CVisMain::CutSceneBegin(const std::string&) {
    SVisOverlaySwitches& switches = GetOverlaySwitches();
    switches.healthBars = false;
    switches.donuts = false;
    switches.digits = false;
    switches.cutScene = true;
}

// The switches come back from the configuration and not from a saved copy, so an option changed
// during the cut scene takes effect here. The fallbacks equal the defaults of SVisOverlaySwitches.
void CVisMain::CutSceneEnd() {
    CConfig& config = CConfig::GetInstance();
    SVisOverlaySwitches& switches = GetOverlaySwitches();
    switches.healthBars = config.GetBool("VisMain", "OptionRenderHealthbars", true);
    switches.donuts = config.GetBool("VisMain", "OptionRenderDonuts", true);
    switches.digits = config.GetBool("VisMain", "OptionRenderDigits", false);
    switches.cutScene = false;
    // The map's music waited for this cut scene.
    if (m_Sound) m_Sound->ResetMusicPlugins();
}

// A non-zero flag starts a free effect at the place where the tagged entity stands now, and the
// manager is not told of it. With zero the effect is filed with the manager under the tag, where
// StopEffect can remove it.
void CVisMain::StartEffect(const std::string& tag, const std::string& effect, std::uint32_t flag) {
    if (flag) {
        const CGdIdAdministration* ids = CGdIdAdministration::GetInstancePointer();
        // An unknown tag and an entity without a position both end as null here, and then no
        // effect starts.
        const auto* placed = dynamic_cast<const CGdEntityPositioned*>(ids ? ids->GetEntityByTag(tag) : nullptr);
        if (placed)
            new CVisPositionedFXNode(m_Scene.get(), effect, CGeoAABox(-5, -5, -5, 5, 5, 5), placed->GetWorldPosition(),
                                     0.0f, false);
        return;
    }
    if (!effect.empty()) {
        if (CVisManager* manager = CVisManager::GetInstance()) manager->AddScriptEffect(tag, effect);
    }
}

void CVisMain::StopEffect(const std::string& tag) {
    if (CVisManager* manager = CVisManager::GetInstance()) manager->RemoveScriptEffects(tag);
}

// Unlike a cut scene, a dialogue leaves health bars and donuts alone and does not raise cutScene.
void CVisMain::DialogStarted(const std::string&, const std::string&) { GetOverlaySwitches().digits = false; }

void CVisMain::DialogRequestEnd(const std::string&, const std::string&) { GetOverlaySwitches().digits = true; }

// Decides anew for each figure node whether it is shown. A non-zero flag also keeps tagged figures
// with Task 3 or unit category 1, whatever their tag says.
void CVisMain::FigureRenderOnly(const std::vector<std::string>& tags, std::uint32_t flag) {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return;
    auto& nodes = manager->GetEntityNodes();
    // The map is ordered by category first, so the figures form one unbroken run starting at the
    // lowest possible figure key; the loop stops at the first node of another category.
    for (auto it = nodes.lower_bound({CGdEntity::CATEGORY_FIGURE, 0, 0});
         it != nodes.end() && std::get<0>(it->first) == CGdEntity::CATEGORY_FIGURE; ++it) {
        const CGdEntity* figure = it->second->GetEntity();
        const auto* npcTag = figure ? dynamic_cast<const CGdAspectNPCTag*>(figure->GetAspect(CGdAspect::TYPE_NPC_TAG)) : nullptr;
        // A figure without an NPC tag is hidden.
        bool shown = false;
        if (npcTag) {
            // One matching tag is enough, and case does not matter: "guard" in the list keeps a
            // figure tagged "Guard". An empty list matches nobody.
            for (const std::string& tag : tags) shown = shown || strcasecmp(tag.c_str(), npcTag->GetNPCTag().c_str()) == 0;
            const auto* facts = dynamic_cast<const IVisScriptFigure*>(it->second);
            if (flag && facts) shown = shown || facts->GetFigureTask() == 3 || facts->GetUnitCategory() == 1;
        }
        // Written for shown and hidden figures alike, so a second call replaces the first
        // selection and does not narrow it.
        it->second->SetVisible(shown);
    }
}

// Makes every entity node visible, whatever its category, so no record of what FigureRenderOnly
// hid has to be kept.
void CVisMain::FigureRenderOnlyUnhide() {
    CVisManager* manager = CVisManager::GetInstance();
    if (!manager) return;
    for (auto& [key, node] : manager->GetEntityNodes()) node->SetVisible(true);
}
